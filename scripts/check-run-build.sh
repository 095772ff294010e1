#!/usr/bin/env bash
# ./run.sh builds the target player_run: it must make every program a user
# runs after it (the player and the tools the README shows). Reads the build
# graph of the build folder given (Ninja: the commands player_run runs) and
# fails naming each program it does not link.
set -euo pipefail
ninja=$1 build=$2
shift 2
commands=$("$ninja" -C "$build" -t commands player_run)
status=0
for program in "$@"; do
  if ! grep -q -- "-o bin/$program " <<<"$commands"; then
    echo "player_run does not build bin/$program"
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# Installs what is missing, builds in the optimised build what a user runs
# (the player, the shipped plug-ins, the run directory and the tools
# tolv-render, tolv-play and tolv-demo-render) and starts the player in its
# run directory. ./run.sh SONG starts it playing SONG (dropped on the
# window once it is up: TOLV_DROP).
set -euo pipefail
cd "$(dirname "$0")"
usage="usage: ./run.sh [SONG]"
# Help asked for is an answer; too many arguments are a mistake.
if [ $# -eq 1 ] && { [ "$1" = "--help" ] || [ "$1" = "-h" ]; }; then
  echo "$usage"
  exit 0
fi
if [ $# -gt 1 ]; then
  echo "$usage" >&2
  exit 2
fi
song=""
if [ $# -eq 1 ]; then
  [ -f "$1" ] || { echo "run.sh: no such file: $1" >&2; exit 2; }
  song=$(realpath "$1")
fi
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target player_run
cd build/default/run
if [ -n "$song" ]; then
  export TOLV_DROP="$song"
fi
exec ../bin/tolv

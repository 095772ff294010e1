#!/usr/bin/env bash
# cmake --preset PRESET, once more where CMake dropped the old cache: a
# build folder made with another compiler than the preset names is
# configured anew without the preset's other variables, which the second run
# sets.
set -euo pipefail
cd "$(dirname "$0")/.."
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
cmake --preset "$1" >"$log" 2>&1 || status=$?
cat "$log"
if grep -q 'require your cache to be deleted' "$log"; then
  exec cmake --preset "$1"
fi
exit $status

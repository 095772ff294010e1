#!/usr/bin/env bash
# Installs what is missing, builds the optimised build and plays.
# Until the player program exists this renders one SONG to OUT.wav (default
# song.wav) with the render tool; an existing OUT is kept unless --force.
set -euo pipefail
cd "$(dirname "$0")"
usage() {
  echo "usage: ./run.sh [--force] SONG [OUT.wav]" >&2
  exit 2
}
force=()
if [ "${1:-}" = "--force" ]; then
  force=(--force)
  shift
fi
[ $# -ge 1 ] && [ $# -le 2 ] || usage
if [ $# -eq 2 ] && [[ "${2,,}" != *.wav ]]; then
  echo "run.sh: one song at a time until the player exists; the second argument is the WAVE file to write (OUT.wav)" >&2
  exit 2
fi
song=$(realpath "$1")
out=$(realpath -m "${2:-song.wav}")
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
cd build/default/run
exec ../bin/tolv-render "${force[@]}" "$song" "$out"

#!/usr/bin/env bash
# Installs what is missing, builds the optimised build and plays.
# Until the player program exists this renders SONG to OUT.wav (default
# song.wav) with the render tool.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
if [ $# -lt 1 ]; then
  echo "usage: ./run.sh SONG [OUT.wav]" >&2
  exit 2
fi
song=$(realpath "$1")
out=$(realpath -m "${2:-song.wav}")
cd build/default/run
exec ../bin/tolv-render "$song" "$out"

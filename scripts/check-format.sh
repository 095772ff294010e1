#!/usr/bin/env bash
# Every tracked C and C++ file is formatted with the repository's
# .clang-format (clang-format 14, Debian's). Prints the files that differ
# and the one command that formats them; fails when there are any.
# With --fix, formats them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed (package clang-format)" >&2; exit 1; }
files=()
while IFS= read -r -d '' f; do files+=("$f"); done < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
# One run over every file; a file that differs is named in the warnings.
differ=()
while IFS= read -r f; do differ+=("$f"); done < <(
  printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P 4 clang-format --dry-run 2>&1 |
    sed -n 's/^\(.*\):[0-9][0-9]*:[0-9][0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#differ[@]} -eq 0 ]; then
  echo "format: ${#files[@]} files as .clang-format has them"
  exit 0
fi
if [ "${1:-}" = --fix ]; then
  clang-format -i "${differ[@]}"
  printf 'format: formatted %s\n' "${differ[@]}"
  exit 0
fi
echo "format: these files differ from .clang-format:" >&2
printf '  %s\n' "${differ[@]}" >&2
echo "format them with: scripts/check-format.sh --fix   (or: clang-format -i ${differ[*]})" >&2
exit 1

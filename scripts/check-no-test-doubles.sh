#!/usr/bin/env bash
# The programs, the plug-in libraries and the static libraries they are
# linked from hold no test double: no symbol, defined or needed, of a class
# named Fake... (the tests' stand-ins live in the test-support libraries,
# which only test programs link). Prints each such symbol with its file and
# fails when there is one.
#   scripts/check-no-test-doubles.sh FILE...
set -euo pipefail
check() {
  local file=$1 found
  if [ ! -f "$file" ]; then
    echo "missing: $file"
    return 1
  fi
  # An archive prints a "member.o:" line before each member's symbols; the
  # sanitizers' runtime, linked into the programs of those builds, has a
  # FakeStack of its own.
  if found=$(nm -C "$file" 2>/dev/null | grep -v ':$' | grep -vE '__(asan|lsan|tsan|ubsan|sanitizer)::' |
    grep -E '(^|[^A-Za-z0-9_])Fake[A-Z]'); then
    printf '%s holds test doubles:\n%s\n' "$file" "$(echo "$found" | sort -u | head -20)"
    return 1
  fi
}
export -f check
# One file per run, as many at a time as there are cores: reading the
# symbols of the larger programs takes most of the time.
if printf '%s\0' "$@" | xargs -0 -n 1 -P "$(nproc)" bash -c 'check "$1"' _; then
  echo "production: no test double in $# programs and libraries"
else
  exit 1
fi

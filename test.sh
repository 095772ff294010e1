#!/usr/bin/env bash
# Installs what is missing; checks that the C and C++ files are formatted
# (scripts/check-format.sh --fix formats them); builds the sanitizer build
# and runs every test (the replays of what the fuzzers found among them);
# builds in the thread sanitizer build only the programs of the tests of
# threads and runs those;
# builds in the optimised build (the one ./run.sh and ./bench.sh make) only
# what the checks whose result depends on the build's flags need (label
# "flags": the plug-ins' symbols, the layers, the render tool with its
# static runtime) and runs those; then fuzzes every target within one shared
# budget (FUZZ_SECONDS, default 60). Prints the time of each stage at the end.
set -euo pipefail
cd "$(dirname "$0")"
stages=()
# stage NAME COMMAND...: runs the command; the time of every stage run is
# printed at the end, also when a stage fails.
stage() {
  local name=$1 began=$SECONDS
  shift
  "$@"
  stages+=("$(printf '%-14s %5d s' "$name" $((SECONDS - began)))")
}
report() {
  local s
  for s in "${stages[@]}"; do echo "test.sh: $s"; done
}
trap report EXIT
stage deps scripts/deps.sh
stage format scripts/check-format.sh
stage asan-build eval 'cmake --preset asan && cmake --build --preset asan'
stage asan-tests scripts/ctest.sh asan
stage tsan-build eval 'cmake --preset tsan && cmake --build --preset tsan --target thread_tests'
stage tsan-tests scripts/ctest.sh tsan
stage flags-build eval 'cmake --preset default && cmake --build --preset default --target flag_checks'
stage flags-tests ctest --preset flags
stage fuzz scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
trap - EXIT
report
echo "test.sh: passed in $SECONDS s"

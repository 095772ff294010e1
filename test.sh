#!/usr/bin/env bash
# Installs what is missing; checks that the C and C++ files are formatted
# (scripts/check-format.sh --fix formats them); builds the sanitizer build
# (every test, the replays of what the fuzzers found among them, and the
# fuzz targets: its code carries the fuzzers' coverage), in the thread
# sanitizer build only the programs of the tests of threads, and in the
# optimised build (the one ./run.sh and ./bench.sh make) only what the checks
# whose result depends on the build's flags need (label "flags": the
# plug-ins' symbols, the layers, the render tool with its static runtime).
# Then it runs the sanitizer build's tests while the fuzzers run beside them
# within one shared budget (FUZZ_SECONDS, default 30, all cores: the tests
# mostly wait on starting and ending processes, the fuzzers on the
# processor), then the tests of threads and the flag checks.
# The fuzzers' output follows the tests'. Prints the time of each stage at
# the end.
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
fuzz_pid=
finish() {
  [ -n "$fuzz_pid" ] && kill -- "-$fuzz_pid" 2>/dev/null
  report
}
trap finish EXIT
stage deps scripts/deps.sh
stage format scripts/check-format.sh
stage asan-build eval 'scripts/configure.sh asan && cmake --build --preset asan'
stage tsan-build eval 'scripts/configure.sh tsan && cmake --build --preset tsan --target thread_tests'
stage flags-build eval 'scripts/configure.sh default && cmake --build --preset default --target flag_checks'
# The fuzzers run in a process group of their own (killed if a stage beside
# them fails), their output kept until the tests are done.
fuzz_log=build/asan/fuzz/test.log
fuzz_time=build/asan/fuzz/test.time
set -m
(
  began=$(date +%s)
  status=0
  scripts/fuzz.sh --run "${FUZZ_SECONDS:-30}" || status=$?
  echo $(($(date +%s) - began)) >"$fuzz_time"
  exit $status
) >"$fuzz_log" 2>&1 &
fuzz_pid=$!
set +m
stage asan-tests scripts/ctest.sh asan
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
fuzz_pid=
cat "$fuzz_log"
stages+=("$(printf '%-14s %5d s' fuzz "$(cat "$fuzz_time")")")
[ "$fuzz_status" -eq 0 ] || exit "$fuzz_status"
stage tsan-tests scripts/ctest.sh tsan
stage flags-tests ctest --preset flags
trap - EXIT
report
echo "test.sh: passed in $SECONDS s"

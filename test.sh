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
# budget (FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")"
start=$(date +%s)
scripts/deps.sh
scripts/check-format.sh
cmake --preset asan
cmake --build --preset asan
scripts/ctest.sh asan
cmake --preset tsan
cmake --build --preset tsan --target thread_tests
scripts/ctest.sh tsan
cmake --preset default
cmake --build --preset default --target flag_checks
ctest --preset flags
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
echo "test.sh: passed in $(( $(date +%s) - start )) s"

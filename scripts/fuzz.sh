#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS seconds
# on its seed corpus; any finding fails. Skipped when clang's fuzzer
# runtime is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long){return 0;}' \
     | clang++ -x c++ -fsanitize=fuzzer - -o /tmp/tolv-fuzz-probe 2>/dev/null; then
  echo "fuzz: clang's fuzzer runtime is not available, skipped"
  exit 0
fi
ls fuzz/fuzz_*.cpp >/dev/null 2>&1 || { echo "fuzz: no targets"; exit 0; }
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
out=build/fuzz/runs
rm -rf "$out"; mkdir -p "$out"
run_one() {
  local name=$1 seconds=$2 out=$3
  local corpus=$out/$name.corpus
  mkdir -p "$corpus"
  if [ -f "fuzz/${name#fuzz_}.seeds" ]; then
    while read -r dir; do
      [ -n "$dir" ] && [ -d "$dir" ] && cp -r "$dir"/. "$corpus"/ 2>/dev/null || true
    done < "fuzz/${name#fuzz_}.seeds"
  fi
  if build/fuzz/fuzz/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$out/$name-" "$corpus" >"$out/$name.log" 2>&1; then
    echo "fuzz: $name clean"
  else
    echo "fuzz: $name FOUND A FAULT"; tail -40 "$out/$name.log"; return 1
  fi
}
export -f run_one
ls build/fuzz/fuzz/ | grep '^fuzz_' | xargs -P 4 -I{} bash -c 'run_one {} '"$seconds $out"

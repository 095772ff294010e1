#!/usr/bin/env bash
# Builds the libFuzzer targets in the asan preset (clang; the target
# fuzz_targets: only they and what they link) and runs them on their seed
# corpora within one shared time budget:
#
#   scripts/fuzz.sh [TOTAL]         (seconds of wall time for all targets; default 30)
#   scripts/fuzz.sh --build         (only builds them)
#   scripts/fuzz.sh --run [TOTAL]   (only runs them, as built)
#   FUZZ_JOBS=N                     (targets run at a time; default: the cores)
#
# Each target gets TOTAL x JOBS / TARGETS seconds (at least MIN, default 5), so
# the run takes about TOTAL seconds however many targets there are. Any
# finding fails the run: a crash, a sanitizer report, a leak, an input slower
# than 10 s or one that takes 2 GB. The input is copied to
# fuzz/regressions/<target>/, which the sanitizer build's tests replay: commit
# it with the fix. Without clang's fuzzer runtime the asan preset does not
# configure (scripts/deps.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=1 run=1
case "${1:-}" in
  --build) run=0; shift ;;
  --run) build=0; shift ;;
esac
total=${1:-30}
jobs=${FUZZ_JOBS:-$(nproc)}
min=${MIN:-5}
shopt -s nullglob
sources=(fuzz/fuzz_*.cpp)
[ ${#sources[@]} -gt 0 ] || { echo "fuzz: no targets"; exit 0; }
if [ $build -eq 1 ]; then
  scripts/configure.sh asan >/dev/null
  cmake --build --preset asan --target fuzz_targets
fi
[ $run -eq 1 ] || exit 0
names=()
for src in "${sources[@]}"; do names+=("$(basename "$src" .cpp)"); done
per=$(( total * jobs / ${#names[@]} ))
[ "$per" -ge "$min" ] || per=$min
echo "fuzz: ${#names[@]} targets, $jobs at a time, $per s each"
out=build/asan/fuzz/runs
rm -rf "$out"; mkdir -p "$out"

run_one() {
  local name=$1 seconds=$2 out=$3
  local short=${name#fuzz_}
  local corpus=$out/$name.corpus
  mkdir -p "$corpus"
  # The seeds of the target's own format, then everything found before.
  if [ -f "fuzz/$short.seeds" ]; then
    while read -r dir; do
      case "$dir" in ''|'#'*) continue ;; esac
      [ -d "$dir" ] && cp -r "$dir"/. "$corpus"/ 2>/dev/null || true
    done < "fuzz/$short.seeds"
  fi
  [ -d "fuzz/regressions/$short" ] && cp -r "fuzz/regressions/$short"/. "$corpus"/
  chmod -R u+w "$corpus"
  if UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     build/asan/fuzz/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$out/$name-" "$corpus" >"$out/$name.log" 2>&1; then
    echo "fuzz: $name clean"
    return 0
  fi
  echo "fuzz: $name FOUND A FAULT"
  tail -40 "$out/$name.log"
  local kept=0
  for artifact in "$out/$name"-*; do
    [ -f "$artifact" ] || continue
    mkdir -p "fuzz/regressions/$short"
    cp "$artifact" "fuzz/regressions/$short/${artifact##*/$name-}"
    echo "fuzz: kept fuzz/regressions/$short/${artifact##*/$name-}"
    kept=1
  done
  [ "$kept" = 1 ] || echo "fuzz: $name failed without an input (see $out/$name.log)"
  return 1
}
export -f run_one
status=0
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$per" "$out" || status=1
[ $status -eq 0 ] && echo "fuzz: every target clean"
exit $status

#!/usr/bin/env bash
# Benchmarks. Renders every tracker module of the song corpus with
# tolv-render and with Debian's openmpt123 (16-bit, 44100 Hz, no dither),
# pairing --filter 1 with --wavemix 0 and --filter 2 with --wavemix 1, the
# two programs taking turns REPS times per file, and prints per file the
# speed of each (audio seconds per wall second, median of the runs), their
# ratio, the peak memory of both and the share of tolv-render's samples
# that the clip to 16 bits cut. Then runs the micro-benchmarks.
#
#   ./bench.sh [SONG...]        (default: ../shared/corpus/{mod,s3m,xm,it}/*)
#   REPS=5 ./bench.sh           (runs per program and pairing; default 5)
#   MICRO=0 ./bench.sh          (skip the Google Benchmark programs)
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
reps=${REPS:-5}

scripts/deps.sh >/dev/null
command -v openmpt123 >/dev/null || { echo "bench: openmpt123 is not installed" >&2; exit 1; }
cmake --preset default >/dev/null
cmake --build --preset default --target tolv-render tolv_run_dir >/dev/null
render=$root/build/default/bin/tolv-render

if [ $# -gt 0 ]; then
  songs=("$@")
else
  shopt -s nullglob nocaseglob
  songs=(../shared/corpus/mod/*.mod ../shared/corpus/s3m/*.s3m ../shared/corpus/xm/*.xm
         ../shared/corpus/it/*.it)
  shopt -u nocaseglob
fi
# MIDI files are measured against timidity with freepats (below).
midi_songs=()
tracker_songs=()
for song in "${songs[@]}"; do
  case "${song,,}" in *.mid) midi_songs+=("$song") ;; *) tracker_songs+=("$song") ;; esac
done
[ $# -gt 0 ] || { shopt -s nullglob; midi_songs=(../shared/corpus/mid/*.mid); }
songs=("${tracker_songs[@]}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# run_timed MEMFILE CMD...: prints the wall seconds; the peak RSS (KB) goes to
# MEMFILE, the command's standard output to $work/stdout.
run_timed() {
  local mem=$1; shift
  local t0 t1
  t0=$(now)
  /usr/bin/time -f "%M" -o "$mem" "$@" >"$work/stdout" 2>/dev/null || return 1
  t1=$(now)
  echo "$t0 $t1" | awk '{printf "%.6f", $2 - $1}'
}
audio_seconds() {  # of a 16-bit stereo 44100 Hz WAVE file
  local bytes
  bytes=$(stat -c %s "$1")
  awk -v b="$bytes" 'BEGIN {printf "%.3f", (b - 44) / 4 / 44100}'
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# The clipped share (percent) tolv-render printed in its last run.
clipped_share() { sed -n 's/^clipped=[0-9]* share=\([0-9.]*\)%$/\1/p' "$work/stdout"; }

printf "%-30s %-14s %8s %9s %9s %7s %9s %9s %7s\n" file pairing audio_s tolv_x openmpt_x ratio tolv_MB openmpt_MB clip_%
for song in "${songs[@]}"; do
  name=$(basename "$song")
  cp "$song" "$work/$name"
  if ! "$render" --seconds 1 "$work/$name" >/dev/null 2>&1; then
    printf "%-30s skipped: tolv-render cannot load it\n" "$name"
    continue
  fi
  for pairing in "1 0" "2 1"; do
    set -- $pairing
    filter=$1 mix=$2
    : >"$work/t.tolv"; : >"$work/t.mpt"; : >"$work/m.tolv"; : >"$work/m.mpt"; clip=
    for ((r = 0; r < reps; r++)); do
      t=$(run_timed "$work/mem" "$render" --wavemix "$mix" "$work/$name" "$work/tolv.wav") || { t=; }
      [ -n "$t" ] && { echo "$t" >>"$work/t.tolv"; cat "$work/mem" >>"$work/m.tolv"; clip=$(clipped_share); }
      t=$(run_timed "$work/mem" openmpt123 --render --force --no-float --samplerate 44100 \
            --dither 0 --filter "$filter" "$work/$name") || { t=; }
      [ -n "$t" ] && { echo "$t" >>"$work/t.mpt"; cat "$work/mem" >>"$work/m.mpt"; }
    done
    if [ ! -s "$work/t.tolv" ] || [ ! -s "$work/t.mpt" ]; then
      printf "%-30s %-14s failed\n" "$name" "f$filter/w$mix"
      continue
    fi
    a_tolv=$(audio_seconds "$work/tolv.wav")
    a_mpt=$(audio_seconds "$work/$name.wav")
    t_tolv=$(median <"$work/t.tolv")
    t_mpt=$(median <"$work/t.mpt")
    m_tolv=$(sort -g "$work/m.tolv" | tail -1)
    m_mpt=$(sort -g "$work/m.mpt" | tail -1)
    awk -v n="$name" -v p="filter$filter/wavemix$mix" -v at="$a_tolv" -v am="$a_mpt" \
        -v tt="$t_tolv" -v tm="$t_mpt" -v mt="$m_tolv" -v mm="$m_mpt" -v c="${clip:-?}" 'BEGIN {
      st = at / (tt > 0 ? tt : 1e-6); sm = am / (tm > 0 ? tm : 1e-6)
      printf "%-30s %-14s %8.1f %8.1fx %8.1fx %6.2fx %9.1f %9.1f %7s\n", n, p, at, st, sm, st / sm, mt / 1024, mm / 1024, c
    }'
    rm -f "$work/$name.wav" "$work/tolv.wav"
  done
  rm -f "$work/$name"
done
echo "ratio = tolv-render speed / openmpt123 speed (goal: at least 2x, with no more peak memory);"
echo "clip_% = share of tolv-render's 16-bit samples at full scale"

# The MIDI corpus: tolv-render in the run directory (its timidity.cfg sources
# freepats) against timidity -Ow with freepats, both 16-bit stereo 44100 Hz.
if [ ${#midi_songs[@]} -gt 0 ] && command -v timidity >/dev/null && [ -f /etc/timidity/freepats.cfg ]; then
  printf "%-30s %8s %9s %10s %7s %9s %10s %7s\n" file audio_s tolv_x timidity_x ratio tolv_MB timidity_MB clip_%
  for song in "${midi_songs[@]}"; do
    name=$(basename "$song")
    : >"$work/t.tolv"; : >"$work/t.tim"; : >"$work/m.tolv"; : >"$work/m.tim"; clip=
    for ((r = 0; r < reps; r++)); do
      t=$(cd build/default/run && run_timed "$work/mem" "$render" "$(realpath "$root/$song" 2>/dev/null || realpath "$song")" "$work/tolv.wav") || { t=; }
      [ -n "$t" ] && { echo "$t" >>"$work/t.tolv"; cat "$work/mem" >>"$work/m.tolv"; clip=$(clipped_share); }
      t=$(run_timed "$work/mem" timidity -Ow -s 44100 -c /etc/timidity/freepats.cfg \
            -o "$work/tim.wav" "$song") || { t=; }
      [ -n "$t" ] && { echo "$t" >>"$work/t.tim"; cat "$work/mem" >>"$work/m.tim"; }
    done
    if [ ! -s "$work/t.tolv" ] || [ ! -s "$work/t.tim" ]; then
      printf "%-30s failed\n" "$name"
      continue
    fi
    awk -v n="$name" -v at="$(audio_seconds "$work/tolv.wav")" -v am="$(audio_seconds "$work/tim.wav")" \
        -v tt="$(median <"$work/t.tolv")" -v tm="$(median <"$work/t.tim")" \
        -v mt="$(sort -g "$work/m.tolv" | tail -1)" -v mm="$(sort -g "$work/m.tim" | tail -1)" -v c="${clip:-?}" 'BEGIN {
      st = at / (tt > 0 ? tt : 1e-6); sm = am / (tm > 0 ? tm : 1e-6)
      printf "%-30s %8.1f %8.1fx %9.1fx %6.2fx %9.1f %10.1f %7s\n", n, at, st, sm, st / sm, mt / 1024, mm / 1024, c
    }'
    rm -f "$work/tolv.wav" "$work/tim.wav"
  done
  echo "ratio = tolv-render speed / timidity speed (goal: at least 3x)"
fi

if [ "${MICRO:-1}" != 0 ]; then
  cmake --build --preset default >/dev/null
  shopt -s nullglob
  for b in build/default/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2
  done
fi

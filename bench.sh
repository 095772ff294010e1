#!/usr/bin/env bash
# Benchmarks. Renders every tracker module of the song corpus with
# tolv-render and with Debian's openmpt123 (16-bit, 44100 Hz, no dither),
# pairing --filter 1 with --wavemix 0 and --filter 2 with --wavemix 1, the
# two programs taking turns REPS times per file, and prints per file the
# speed of each (audio seconds per wall second, median of the runs), their
# ratio and the peak memory of both. Then runs the micro-benchmarks.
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
# run_timed MEMFILE CMD...: prints the wall seconds; the peak RSS (KB) goes to MEMFILE.
run_timed() {
  local mem=$1; shift
  local t0 t1
  t0=$(now)
  /usr/bin/time -f "%M" -o "$mem" "$@" >/dev/null 2>&1 || return 1
  t1=$(now)
  echo "$t0 $t1" | awk '{printf "%.6f", $2 - $1}'
}
audio_seconds() {  # of a 16-bit stereo 44100 Hz WAVE file
  local bytes
  bytes=$(stat -c %s "$1")
  awk -v b="$bytes" 'BEGIN {printf "%.3f", (b - 44) / 4 / 44100}'
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf "%-30s %-14s %8s %9s %9s %7s %9s %9s\n" file pairing audio_s tolv_x openmpt_x ratio tolv_MB openmpt_MB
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
    : >"$work/t.tolv"; : >"$work/t.mpt"; : >"$work/m.tolv"; : >"$work/m.mpt"
    for ((r = 0; r < reps; r++)); do
      rm -f "$work/tolv.wav"  # tolv-render keeps an existing output file
      t=$(run_timed "$work/mem" "$render" --wavemix "$mix" "$work/$name" "$work/tolv.wav") || { t=; }
      [ -n "$t" ] && { echo "$t" >>"$work/t.tolv"; cat "$work/mem" >>"$work/m.tolv"; }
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
        -v tt="$t_tolv" -v tm="$t_mpt" -v mt="$m_tolv" -v mm="$m_mpt" 'BEGIN {
      st = at / (tt > 0 ? tt : 1e-6); sm = am / (tm > 0 ? tm : 1e-6)
      printf "%-30s %-14s %8.1f %8.1fx %8.1fx %6.2fx %9.1f %9.1f\n", n, p, at, st, sm, st / sm, mt / 1024, mm / 1024
    }'
    rm -f "$work/$name.wav" "$work/tolv.wav"
  done
  rm -f "$work/$name"
done
echo "ratio = tolv-render speed / openmpt123 speed (goal: at least 2x, with no more peak memory)"

# The MIDI corpus: tolv-render in the run directory (its timidity.cfg sources
# freepats) against timidity -Ow with freepats, both 16-bit stereo 44100 Hz.
if [ ${#midi_songs[@]} -gt 0 ] && command -v timidity >/dev/null && [ -f /etc/timidity/freepats.cfg ]; then
  printf "%-30s %8s %9s %10s %7s %9s %10s\n" file audio_s tolv_x timidity_x ratio tolv_MB timidity_MB
  for song in "${midi_songs[@]}"; do
    name=$(basename "$song")
    : >"$work/t.tolv"; : >"$work/t.tim"; : >"$work/m.tolv"; : >"$work/m.tim"
    for ((r = 0; r < reps; r++)); do
      rm -f "$work/tolv.wav"
      t=$(cd build/default/run && run_timed "$work/mem" "$render" "$(realpath "$root/$song" 2>/dev/null || realpath "$song")" "$work/tolv.wav") || { t=; }
      [ -n "$t" ] && { echo "$t" >>"$work/t.tolv"; cat "$work/mem" >>"$work/m.tolv"; }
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
        -v mt="$(sort -g "$work/m.tolv" | tail -1)" -v mm="$(sort -g "$work/m.tim" | tail -1)" 'BEGIN {
      st = at / (tt > 0 ? tt : 1e-6); sm = am / (tm > 0 ? tm : 1e-6)
      printf "%-30s %8.1f %8.1fx %9.1fx %6.2fx %9.1f %10.1f\n", n, at, st, sm, st / sm, mt / 1024, mm / 1024
    }'
    rm -f "$work/tolv.wav" "$work/tim.wav"
  done
  echo "ratio = tolv-render speed / timidity speed (goal: at least 3x)"
fi

# The CYM loader and the YM2151 synth: a 60 s log with all eight channels
# sounding four-operator notes, rendered by tolv-render (goal: at least 20x
# real time).
cym_bench() {
  local log=$work/bench8.cym
  perl -e '
    my $b = "";
    sub w { $b .= pack("CC", @_) }
    for my $ch (0 .. 7) {
      w(0x20 + $ch, 0xC0 | ($ch % 8));
      for my $op (0 .. 3) {
        my $r = $op * 8 + $ch;
        w(0x40 + $r, 0x01 + $op); w(0x60 + $r, $op == 3 ? 16 : 30 + 4 * $op); w(0x80 + $r, 0x1C);
        w(0xA0 + $r, 0x08); w(0xC0 + $r, 0x04); w(0xE0 + $r, 0x47);
      }
    }
    for my $step (0 .. 239) {            # 240 steps of 15 ticks: 3600 ticks, 60 s
      for my $ch (0 .. 7) {
        my $kc = (3 + ($step + $ch) % 4) << 4 | (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14)[($step * 5 + $ch * 3) % 12];
        w(0x08, $ch); w(0x28 + $ch, $kc); w(0x08, 0x78 | $ch);
      }
      $b .= "\0" x 15;
    }
    print $b;' >"$log"
  local line
  line=$(cd build/default/run && "$render" "$log" "$work/cym.wav" | tail -1) || { echo "cym: tolv-render failed"; return; }
  echo "cym: 60 s, eight channels through ym2151.hsp: $line (goal: speed at least 20x)"
}
cmake --build --preset default --target opmlog ym2151 >/dev/null
cym_bench

if [ "${MICRO:-1}" != 0 ]; then
  cmake --build --preset default >/dev/null
  shopt -s nullglob
  for b in build/default/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2
  done
fi

#!/usr/bin/env bash
# Benchmarks: what a user pays, the CPU time (user + system) of the whole
# process, tolv-render against Debian's openmpt123 (tracker modules,
# 16-bit, 44100 Hz, no dither, --quiet; --filter 1 against --wavemix 0 and
# --filter 2 against --wavemix 1) and timidity with freepats alone and
# without its reverb and chorus (MIDI; bench/timidity-freepats.sh), and
# Debian's libgme through bench/gme_render.cpp (SPC songs, SPC_SECONDS of
# each). The programs take turns REPS times per file and pairing; the table
# gives the
# medians, the speed ratio (audio seconds per CPU second of tolv-render over
# those of the other program) and the peak memory of both, split into songs
# shorter than SHORT seconds (start-up dominated) and longer ones. Then the
# player's main loop and the micro-benchmarks run.
#
#   ./bench.sh [SONG...]   (default: the corpus ../shared/corpus/{mod,s3m,xm,it,mid,spc}/*,
#                           the long songs that bench/make_songs.cpp writes and
#                           the SPC seed fuzz/seeds/spc/program.spc)
#   REPS=5                 runs per program and pairing (default 5)
#   SHORT=20               the split, in seconds of audio (default 20)
#   SPC_SECONDS=60         the length rendered of each SPC song (they play for ever)
#   MICRO=0                skip the Google Benchmark programs
#   REALTIME=0             skip the real-time playback under load
#   PLAYER=0               skip the player's main-loop frames (headless and Xvfb)
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
reps=${REPS:-5}
short=${SHORT:-20}

# ---- Build ------------------------------------------------------------------
scripts/deps.sh >/dev/null
command -v openmpt123 >/dev/null || { echo "bench: openmpt123 is not installed" >&2; exit 1; }
cmake --preset default >/dev/null
cmake --build --preset default --target player_run tolv-render tolv-play tolv_run_dir tolv-cputime tolv-make-songs >/dev/null
# Built only where libgme is found: without it the SPC table is left out.
cmake --build --preset default --target tolv-gme-render >/dev/null 2>&1 || true
bin=$root/build/default/bin
render=$bin/tolv-render
cputime=$bin/tolv-cputime

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- Songs ------------------------------------------------------------------
if [ $# -gt 0 ]; then
  songs=("$@")
else
  generated=$root/build/default/bench-songs
  mkdir -p "$generated"
  "$bin/tolv-make-songs" "$generated" >/dev/null
  shopt -s nullglob nocaseglob
  songs=(../shared/corpus/mod/*.mod ../shared/corpus/s3m/*.s3m ../shared/corpus/xm/*.xm
         ../shared/corpus/it/*.it "$generated"/*.mod "$generated"/*.s3m "$generated"/*.xm "$generated"/*.it
         ../shared/corpus/mid/*.mid ../shared/corpus/spc/*.spc "$generated"/*.spc fuzz/seeds/spc/program.spc)
  shopt -u nocaseglob
fi
midi_songs=()
spc_songs=()
tracker_songs=()
for song in "${songs[@]}"; do
  case "${song,,}" in
    *.mid) midi_songs+=("$(realpath "$song")") ;;
    *.spc | *.sp[0-9]) spc_songs+=("$(realpath "$song")") ;;
    *) tracker_songs+=("$song") ;;
  esac
done

# ---- Measuring --------------------------------------------------------------
# run_cpu PREFIX CMD...: runs CMD once; appends its CPU seconds to PREFIX.cpu
# and its peak resident set (KB) to PREFIX.mem, and keeps its standard
# output in PREFIX.out. When run_in names a command, the meter runs under it
# (run_in=WRAPPER run_cpu ...), so that the wrapper's own work is not counted.
run_cpu() {
  local prefix=$1; shift
  local cpu mem
  ${run_in:+"$run_in"} "$cputime" -o "$work/stat" "$@" >"$prefix.out" 2>/dev/null || return 1
  read -r cpu mem <"$work/stat"
  echo "$cpu" >>"$prefix.cpu"
  echo "$mem" >>"$prefix.mem"
}
audio_seconds() {  # of a 16-bit stereo 44100 Hz WAVE file
  awk -v b="$(stat -c %s "$1")" 'BEGIN {printf "%.3f", (b - 44) / 4 / 44100}'
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# clip_share FILE: the share=P% that tolv-render printed, as P.
clip_share() { sed -n 's/^clipped=[0-9]* share=\([0-9.]*\)%$/\1/p' "$1" | tail -1; }
peak_mb() { sort -g "$1" | tail -1 | awk '{printf "%.1f", $1 / 1024}'; }
# row FILE NAME PAIRING AUDIO_A CPU_A FILE_A AUDIO_B CPU_B FILE_B CLIP [GOAL]:
# one table row (ratio = audio per CPU second of A over that of B; CLIP the
# share of tolv-render's samples that the clip to 16 bits cut), appended to
# FILE; with GOAL, "below" beside a ratio under it.
row() {
  awk -v n="$2" -v p="$3" -v aa="$4" -v ta="$5" -v ma="$6" -v ab="$7" -v tb="$8" -v mb="$9" -v c="${10}" \
    -v g="${11:-}" 'BEGIN {
    sa = aa / (ta > 0 ? ta : 1e-6); sb = ab / (tb > 0 ? tb : 1e-6)
    printf "%-30s %-9s %8.1f %9.3f %9.3f %7.2fx %8.1f %8.1f %7s%s\n", n, p, aa, ta, tb, sa / sb, ma, mb, c,
      g != "" && sa / sb < g ? "  below" : ""
  }' >>"$1"
}
# table FILE TITLE OTHER [GOAL]: prints the rows of FILE with the median
# ratio per pairing, and GOAL beside the title and each median.
table() {
  [ -s "$1" ] || return 0
  local goal=${4:+"  (goal: $4)"}
  echo "== $2$goal"
  printf "%-30s %-9s %8s %9s %9s %8s %8s %8s %7s%s\n" file pairing audio_s tolv_cpu "${3}_cpu" ratio tolv_MB \
    "${3}_MB" clip_% "${4:+  goal}"
  cat "$1"
  local pairing
  for pairing in $(awk '{print $2}' "$1" | sort -u); do
    awk -v p="$pairing" '$2 == p {print $6 + 0}' "$1" | median |
      awk -v p="$pairing" -v n="$(awk -v p="$pairing" '$2 == p' "$1" | wc -l)" \
        '{printf "median ratio %s: %.2fx over %d songs", p, $1, n}'
    echo "$goal"
  done
}

# pair_song ROWS PAIRING SONG RUN_TOLV RUN_OTHER: runs RUN_TOLV SONG (which
# meters tolv-render into $work/tolv, writing $work/tolv.wav) and RUN_OTHER
# SONG (the other program into $work/other, writing $work/other.wav) by turns
# REPS times and adds the song's row of medians to ROWS.
pair_song() {
  local rows=$1 pairing=$2 song=$3 r
  rm -f "$work"/tolv.cpu "$work"/tolv.mem "$work"/other.cpu "$work"/other.mem
  for ((r = 0; r < reps; r++)); do
    rm -f "$work/tolv.wav" "$work/other.wav"
    "$4" "$song" || true
    "$5" "$song" || true
  done
  if [ ! -s "$work/tolv.cpu" ] || [ ! -s "$work/other.cpu" ]; then
    printf "%-30s failed\n" "$(basename "$song")"
    return 0
  fi
  row "$rows" "$(basename "$song")" "$pairing" "$(audio_seconds "$work/tolv.wav")" \
    "$(median <"$work/tolv.cpu")" "$(peak_mb "$work/tolv.mem")" "$(audio_seconds "$work/other.wav")" \
    "$(median <"$work/other.cpu")" "$(peak_mb "$work/other.mem")" "$(clip_share "$work/tolv.out")"
  rm -f "$work/tolv.wav" "$work/other.wav"
}

# ---- Tracker modules against openmpt123 -------------------------------------
: >"$work/short.rows"; : >"$work/long.rows"
for song in "${tracker_songs[@]}"; do
  name=$(basename "$song")
  cp "$song" "$work/$name"
  if ! "$render" --seconds 1 "$work/$name" >/dev/null 2>&1; then
    printf "%-30s skipped: tolv-render cannot load it\n" "$name"
    continue
  fi
  for pairing in "1 0" "2 1"; do
    read -r filter mix <<<"$pairing"
    rm -f "$work"/tolv.cpu "$work"/tolv.mem "$work"/mpt.cpu "$work"/mpt.mem
    for ((r = 0; r < reps; r++)); do
      rm -f "$work/tolv.wav"  # tolv-render keeps an existing output file
      run_cpu "$work/tolv" "$render" --wavemix "$mix" "$work/$name" "$work/tolv.wav" || true
      run_cpu "$work/mpt" openmpt123 --quiet --render --force --no-float --samplerate 44100 \
        --dither 0 --filter "$filter" "$work/$name" || true
    done
    if [ ! -s "$work/tolv.cpu" ] || [ ! -s "$work/mpt.cpu" ]; then
      printf "%-30s %-9s failed\n" "$name" "f$filter/w$mix"
      continue
    fi
    audio=$(audio_seconds "$work/tolv.wav")
    group=long goal=4
    awk -v a="$audio" -v s="$short" 'BEGIN {exit !(a < s)}' && group=short goal=
    row "$work/$group.rows" "$name" "f$filter/w$mix" "$audio" "$(median <"$work/tolv.cpu")" \
      "$(peak_mb "$work/tolv.mem")" "$(audio_seconds "$work/$name.wav")" "$(median <"$work/mpt.cpu")" \
      "$(peak_mb "$work/mpt.mem")" "$(clip_share "$work/tolv.out")" $goal
    rm -f "$work/$name.wav" "$work/tolv.wav"
  done
  rm -f "$work/$name"
done
table "$work/short.rows" "tracker songs shorter than $short s (start-up dominated)" openmpt
table "$work/long.rows" "tracker songs of $short s or longer" openmpt "≥ 4× openmpt123"
echo "ratio = audio seconds per CPU second, tolv-render over openmpt123 (goal on the long songs: ≥ 4× openmpt123 in both pairings, no more peak memory)"

# ---- Standard MIDI files against timidity -----------------------------------
# tolv-render in the run directory (its timidity.cfg sources freepats)
# against timidity -Ow, both 16-bit stereo 44100 Hz, like for like: timidity
# with freepats alone (Debian's default timidity.cfg, read before any -c
# file, hidden where the bench runs as root) and without its reverb and
# chorus, which tolv-render does not have and which cost timidity about half
# its time. The meter measures timidity alone, inside the mount namespace.
if [ ${#midi_songs[@]} -gt 0 ] && command -v timidity >/dev/null && [ -f /etc/timidity/freepats.cfg ]; then
  : >"$work/midi.rows"
  hidden=yes
  "$root/bench/timidity-freepats.sh" --check || hidden=no
  midi_tolv() { (cd build/default/run && run_cpu "$work/tolv" "$render" "$1" "$work/tolv.wav"); }
  midi_other() {
    run_in=$root/bench/timidity-freepats.sh run_cpu "$work/other" timidity -Ow -s 44100 \
      -EFreverb=d -EFchorus=d -c /etc/timidity/freepats.cfg -o "$work/other.wav" "$1"
  }
  for song in "${midi_songs[@]}"; do pair_song "$work/midi.rows" midi "$song" midi_tolv midi_other; done
  table "$work/midi.rows" "Standard MIDI files (goal: ≥ 6× timidity)" timidity
  echo "ratio = audio seconds per CPU second, tolv-render over timidity -EFreverb=d -EFchorus=d" \
    "with freepats (default timidity.cfg hidden: $hidden) (goal: ≥ 6× timidity)"
fi

# ---- SPC songs against libgme ------------------------------------------------
# tolv-render --seconds SPC_SECONDS against tolv-gme-render (Debian's libgme,
# bench/gme_render.cpp: track 0, silence not skipped, no fade), each writing
# a 16-bit stereo 44100 Hz WAVE file of that length.
spc_seconds=${SPC_SECONDS:-60}
if [ ${#spc_songs[@]} -gt 0 ] && [ -x "$bin/tolv-gme-render" ]; then
  : >"$work/spc.rows"
  spc_tolv() { run_cpu "$work/tolv" "$render" --seconds "$spc_seconds" "$1" "$work/tolv.wav"; }
  spc_other() { run_cpu "$work/other" "$bin/tolv-gme-render" "$1" "$spc_seconds" "$work/other.wav"; }
  for song in "${spc_songs[@]}"; do pair_song "$work/spc.rows" spc "$song" spc_tolv spc_other; done
  table "$work/spc.rows" "SPC songs, $spc_seconds s of each" libgme
  echo "ratio = audio seconds per CPU second, tolv-render over libgme (tolv-gme-render) (goal: ≥ 1.0× libgme)"
elif [ ${#spc_songs[@]} -gt 0 ]; then
  echo "spc: tolv-gme-render was not built (libgme-dev is missing)"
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

# Real-time playback under load: tolv-play plays 60 s of the slowest corpus
# song through the player at real-time pace on the headless backend while
# stress-ng keeps every core busy (goal: 0 underruns); min_lead_ms is the
# least sound the output still had queued when a buffer came back.
realtime_bench() {
  local song=$root/../shared/corpus/it/pingus-4.it cores line audio stress
  [ -f "$song" ] || { echo "realtime: $song is missing"; return; }
  command -v stress-ng >/dev/null || { echo "realtime: stress-ng is not installed"; return; }
  cores=$(nproc)
  stress-ng --cpu "$cores" --timeout 90s >/dev/null 2>&1 &
  stress=$!
  sleep 2
  line=$(cd build/default/run && TOLV_PLATFORM=headless TOLV_AUDIO_PACE=realtime \
           ../bin/tolv-play --seconds 60 "$song" 2>"$work/play.err" | tail -1) || line="tolv-play failed"
  kill "$stress" 2>/dev/null || true
  wait "$stress" 2>/dev/null || true
  audio=$(grep '^audio:' "$work/play.err" | tail -1)
  echo "realtime: pingus-4.it 60 s under stress-ng --cpu $cores: $line; $audio (goal: underruns=0)"
}
if [ "${REALTIME:-1}" != 0 ]; then
  realtime_bench
fi

# ---- The player's main loop -------------------------------------------------
# Frames a second and the window thread's CPU time of tolv with the shipped
# start-up skin (its demo plug-ins: the whole build), alone and with a song
# playing, headless and under Xvfb (bench/player_frames.sh). PLAYER=0 skips it.
if [ "${PLAYER:-1}" != 0 ]; then
  cmake --build --preset default >/dev/null
  bench/player_frames.sh build/default/bin build/default/run
fi

# ---- Micro-benchmarks -------------------------------------------------------
if [ "${MICRO:-1}" != 0 ]; then
  cmake --build --preset default >/dev/null
  shopt -s nullglob
  for b in build/default/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    # Repetitions in random order: the host's speed drifts over minutes,
    # which would otherwise favour whichever form ran at a fast moment.
    "$b" --benchmark_min_time=0.1 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
      --benchmark_report_aggregates_only=true
  done
fi

#!/usr/bin/env bash
# The player's main loop: frames a second, time a frame and the window
# thread's CPU time (TOLV_FRAME_REPORT), with the shipped start-up skin
# alone and with a song playing, on the headless backend (memory screen,
# unpaced: the frame time is what drawing and presenting cost) and on SDL2
# under Xvfb (the window's shared-memory surface, paced to the display's
# 60 Hz; goal: at least 60 frames a second with the window thread at most
# 4% of one core, printed beside each Xvfb row of the window), and the song
# once more in the full screen (F12: the whole desktop, no GL; the 640 x 480
# picture 1:1 on the default 1024 x 768, twice the size on 1280 x 960 and up).
#
#   bench/player_frames.sh BIN_DIR RUN_DIR [SONG]
#   (SECONDS_PER_RUN=10: seconds a run under Xvfb; HEADLESS_FRAMES=600: frames a headless run;
#    XVFB_SCREEN=1024x768: the desktop's size)
set -euo pipefail
bin=$(realpath "$1")
run_dir=$(realpath "$2")
song=${3:-$(cd "$(dirname "$0")/.." && pwd)/../shared/corpus/it/pingus-4.it}
seconds=${SECONDS_PER_RUN:-10}
frames=${HEADLESS_FRAMES:-600}
desktop=${XVFB_SCREEN:-1024x768}

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$run_dir"/. "$work"
mkdir -m 700 "$work/xdg"
cd "$work"

# line BACKEND CASE REPORT [NOTE]: one row of the table.
line() {
  sed 's/[a-z_]*=//g' "$3" | awk -v b="$1" -v c="$2" -v note="${4:-}" '{
    fps = $1 / ($2 > 0 ? $2 : 1e-9); ms = $2 * 1000 / ($1 > 0 ? $1 : 1); cpu_ms = $3 * 1000 / ($1 > 0 ? $1 : 1)
    printf "%-9s %-12s %7d %8.2f %9.1f %9.2f %12.2f %9.1f%s\n", b, c, $1, $2, fps, ms, cpu_ms, 100 * $3 / ($2 > 0 ? $2 : 1e-9), note
  }'
}

echo "== player main loop (song: $(basename "$song"))"
printf "%-9s %-12s %7s %8s %9s %9s %12s %9s\n" backend case frames wall_s frames/s frame_ms cpu_ms/frame window_%
env="XDG_RUNTIME_DIR=$work/xdg"

# ---- Headless ---------------------------------------------------------------
headless() {  # CASE SCRIPT
  printf '%s' "$2" >script.txt
  rm -f report.txt
  if env $env TOLV_PLATFORM=headless TOLV_SCRIPT=script.txt TOLV_AUDIO_OUT="$work/out.wav" \
      TOLV_FRAME_REPORT="$work/report.txt" timeout 300 "$bin/tolv" >/dev/null 2>"$work/err.txt" &&
      [ -s report.txt ]; then
    line headless "$1" report.txt
  else
    echo "headless  $1: tolv failed: $(tail -1 err.txt)"
  fi
}
headless start-up "frames $frames
close
"
headless song "drop $song
wait-audio 1
frames $frames
close
"

# ---- SDL2 under Xvfb --------------------------------------------------------
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "xvfb: Xvfb or xdotool is not installed"
  exit 0
fi
exec 3>"$work/display.txt"
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${desktop}x24" >/dev/null 2>"$work/xvfb.txt" &
xvfb=$!
exec 3>&-
for _ in $(seq 1 200); do [ -s display.txt ] && break; sleep 0.05; done
[ -s display.txt ] || { echo "xvfb: the server did not start"; exit 0; }
export DISPLAY=:$(head -1 display.txt)

x11() {  # CASE [SONG [full]]
  rm -f report.txt
  xdotool mousemove 1000 700
  env $env TOLV_PLATFORM=sdl SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
    TOLV_DROP="${2:-}" TOLV_FRAME_REPORT="$work/report.txt" "$bin/tolv" >/dev/null 2>"$work/err.txt" &
  local player=$! window=""
  for _ in $(seq 1 200); do
    window=$(xdotool search --onlyvisible --name "halvoran tol player" 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
    echo "xvfb      $1: no window: $(tail -1 err.txt)"
    return
  fi
  xdotool windowfocus --sync "$window"
  local goal="   goal: ≤ 4 % of a core"
  if [ "${3:-}" = full ]; then
    xdotool key F12
    goal="   desktop $desktop"
  fi
  sleep "$seconds"
  xdotool key Escape
  wait "$player" || true
  if [ -s report.txt ]; then line xvfb "$1" report.txt "$goal"; else echo "xvfb      $1: no report"; fi
}
x11 start-up
x11 song "$song"
x11 full-screen "$song" full
echo "goal under Xvfb: frames/s >= 60 and window_% <= 4 (window thread CPU time over wall time); load: $(uptime | sed 's/.*load average/load average/')"

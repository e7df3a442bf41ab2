#!/usr/bin/env bash
# What the app's window costs in CPU, next to ffplay showing the same clip at the same size, on a
# virtual X display with a window manager; the two run in turn within each round so both see the
# same machine. Figures are process CPU-seconds per second over a fixed stretch, from /proc.
#
#   bench/app/window_vs_ffplay.sh [rounds] [build-dir] [display]     (defaults: 3, build, :97)
#
# Per round:
#   playing     the app at 2 pixels per point with a 1280x720 30 fps clip playing in the first
#               card (640x360 pixels), against `ffplay -x 640 -y 360` on the same clip
#   minimised   the app with its window minimised while the clip plays on
#   paused      the app with the clip paused in the card (its controls hidden again)
#   exit        seconds from closing the app's window (through the window manager) to the end of
#               its process
#
# The sample feed server serves the clip (made on the first run into BUILD/bench/media-720p30);
# no ads and no rating prompt come in the way. Needs Xvfb, openbox, xdotool and ffplay (Debian's
# xvfb, openbox, xdotool and ffmpeg packages): installed with apt-get when missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-3}
build=${2:-build}
display=${3:-:97}
stretch=8  # seconds each figure is measured over

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v openbox >/dev/null || missing+=(openbox)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v ffplay >/dev/null || missing+=(ffmpeg)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "installing ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

cmake --build "$build" --target clipvora feedserver >&2
media="$PWD/$build/bench/media-720p30"
mkdir -p "$media"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "starting the sample feed (the first run makes the clip)" >&2
source scripts/lib/feedserver.sh
start_feedserver "$build" "$media" "$work/feed.log" --clip 1280x720@30
pids+=("$feedserver_pid")
clip=$(ls "$media"/clip-0-1280x720-*-30fps-*.mp4)

# Tall enough for the window at 2 pixels per point with its title bar.
Xvfb "$display" -screen 0 1280x1280x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

export SDL_AUDIODRIVER=dummy
base="http://127.0.0.1:$feedserver_port"

# CPU-seconds the process has used so far.
cpu_seconds() { sed 's/.*) //' "/proc/$1/stat" | awk -v hz="$(getconf CLK_TCK)" '{ printf "%.4f", ($12 + $13) / hz }'; }
# The process's CPU-seconds per second over the stretch.
cpu_per_second() {
  local before after
  before=$(cpu_seconds "$1")
  sleep "$stretch"
  after=$(cpu_seconds "$1")
  awk -v a="$before" -v b="$after" -v s="$stretch" 'BEGIN { printf "%.4f", (b - a) / s }'
}

app_round() {
  CLIPVORA_HOME="$work/home" CLIPVORA_KEYCHAIN_DIR="$work/keychain" CLIPVORA_FEED_HOST="$base" \
    CLIPVORA_ANALYTICS_ENDPOINT="$base/online_params.json" CLIPVORA_AD_ENDPOINT= CLIPVORA_REACHABILITY_PROBE= \
    "$build/clipvora" --scale 2 >"$work/app.log" 2>&1 &
  local app=$! window
  pids+=("$app")
  window=$(xdotool search --sync --name '^Clipvora$' | head -1)
  sleep 3  # the first rows and their covers
  xdotool mousemove --window "$window" 320 296 click 1  # the first card's play button
  sleep 3  # ready, faded in
  playing=$(cpu_per_second "$app")
  xdotool windowminimize --sync "$window"
  sleep 1
  minimised=$(cpu_per_second "$app")
  xdotool windowmap --sync "$window"
  sleep 1
  xdotool mousemove --window "$window" 320 200 click 1  # shows the controls
  sleep 0.5
  xdotool mousemove --window "$window" 320 296 click 1  # their pause button
  sleep 7  # the controls hide again
  paused=$(cpu_per_second "$app")
  local start end
  start=$(date +%s%N)
  xdotool key alt+F4  # the window manager's close, as a user closes the window
  (sleep 10 && kill "$app" 2>/dev/null) &  # a close that went missing ends the round all the same
  local guard=$!
  wait "$app" 2>/dev/null || true
  end=$(date +%s%N)
  kill "$guard" 2>/dev/null || true
  exit_s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
}

ffplay_round() {
  ffplay -hide_banner -loglevel error -nostats -x 640 -y 360 -loop 0 "$clip" >/dev/null 2>&1 &
  local player=$!
  pids+=("$player")
  sleep 3
  anchor=$(cpu_per_second "$player")
  kill "$player"
  wait "$player" 2>/dev/null || true
}

rows=$(mktemp)
printf "%5s %12s %12s %7s %12s %12s %8s\n" round "app playing" "ffplay" ratio minimised paused exit
for round in $(seq "$rounds"); do
  app_round
  ffplay_round
  echo "$round $playing $anchor $minimised $paused $exit_s" >>"$rows"
  awk '{ printf "%5d %12.4f %12.4f %7.3f %12.4f %12.4f %7.3fs\n", $1, $2, $3, $2 / $3, $4, $5, $6 }' <<<"$(tail -1 "$rows")"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk "{ print $1 }" "$rows" | median; }
printf "%5s %12.4f %12.4f %7.3f %12.4f %12.4f %7.3fs\n" median \
  "$(column '$2')" "$(column '$3')" "$(column '$2 / $3')" "$(column '$4')" "$(column '$5')" "$(column '$6')"
echo "(CPU-seconds per second, exit in seconds; load average: $(cut -d' ' -f1-3 /proc/loadavg))"
rm -f "$rows"

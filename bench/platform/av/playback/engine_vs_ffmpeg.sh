#!/usr/bin/env bash
# The media engine's figures next to the ffmpeg command-line tool's on the same clips, the two run
# in turn within each round so both see the same machine; prints every pair and the medians.
#
#   bench/platform/av/playback/engine_vs_ffmpeg.sh [rounds] [build-dir]     (defaults: 5, build)
#
# Per round:
#   decode and convert  process CPU per second of 720p30 video while the engine plays the clip
#                       (pictures taken at a display's pace), against the CPU of
#                       `ffmpeg -threads 1 -i clip -pix_fmt rgba -f null -` per second of the clip
#   first picture       from the tap (player made) to the first picture, over loopback from the
#                       sample feed server, against the whole of `ffmpeg -i url -frames:v 1 -f null -`
#   play and draw       process CPU per second of video while also drawing every new picture at
#                       1280x720 (no anchor)
#   paused              share of a core the process uses while the player is paused (no anchor)
#
# Needs the ffmpeg tool (Debian's ffmpeg package): installed with apt-get when missing.
set -euo pipefail
cd "$(dirname "$0")/../../../.."
rounds=${1:-5}
build=${2:-build}

if ! command -v ffmpeg >/dev/null || ! command -v ffprobe >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "installing ffmpeg" >&2
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends ffmpeg >&2
fi
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian's time package)" >&2; exit 1; }

cmake --build "$build" --target av_bench feedserver >&2
media="$PWD/$build/bench/media"
mkdir -p "$media"
export CLIPVORA_BENCH_MEDIA="$media"
bench="$build/bench/av_bench"

# One counter (or the time) of one benchmark, from Google Benchmark's JSON.
figure() {
  "$bench" --benchmark_filter="^$1(/|\$)" --benchmark_format=json 2>/dev/null |
    sed -n "s/^ *\"$2\": \([-0-9.e+]*\),*$/\1/p" | head -1
}

# The clips are made by the benchmark itself on its first run.
figure BM_TapToFirstFrameLoopback real_time >/dev/null
clip="$media/hd720p30.mp4"
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$clip")

log=$(mktemp)
source scripts/lib/feedserver.sh
trap 'stop_feedserver; rm -f "$log" "${rows:-}"' EXIT
start_feedserver "$build" "$media" "$log"
url="http://127.0.0.1:$feedserver_port/media/feed360p.mp4"

ffmpeg_cpu_per_second() {
  /usr/bin/time -f "%U %S" ffmpeg -nostdin -loglevel error -threads 1 -i "$clip" -pix_fmt rgba -f null - 2>&1 |
    tail -1 | awk -v s="$seconds" '{ printf "%.5f", ($1 + $2) / s }'
}
ffmpeg_first_picture_ms() {
  local start end
  start=$(date +%s%N)
  ffmpeg -nostdin -loglevel error -i "$url" -frames:v 1 -f null - >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) / 1e6 }'
}

rows=$(mktemp)
printf "%5s %12s %12s %7s %12s %12s %7s %12s %9s\n" round "engine cpu/s" "ffmpeg cpu/s" ratio \
  "engine 1st" "ffmpeg 1st" ratio "draw cpu/s" paused
for round in $(seq "$rounds"); do
  engine_cpu=$(figure BM_PlayAndConvert720p30 cpu_per_video_s)
  anchor_cpu=$(ffmpeg_cpu_per_second)
  engine_first=$(CLIPVORA_BENCH_URL="$url" figure BM_TapToFirstFrameLoopback real_time)
  anchor_first=$(ffmpeg_first_picture_ms)
  draw_cpu=$(figure BM_PlayAndDraw720p30 cpu_per_video_s)
  paused=$(figure BM_Paused720p30 core_fraction)
  echo "$round $engine_cpu $anchor_cpu $engine_first $anchor_first $draw_cpu $paused" >>"$rows"
  awk '{ printf "%5d %12.4f %12.4f %7.3f %10.1fms %10.1fms %7.3f %12.4f %8.2f%%\n",
         $1, $2, $3, $2 / $3, $4, $5, $4 / $5, $6, $7 * 100 }' <<<"$(tail -1 "$rows")"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk "{ print $1 }" "$rows" | median; }
printf "%5s %12.4f %12.4f %7.3f %10.1fms %10.1fms %7.3f %12.4f %8.2f%%\n" median \
  "$(column '$2')" "$(column '$3')" "$(column '$2 / $3')" "$(column '$4')" "$(column '$5')" "$(column '$4 / $5')" \
  "$(column '$6')" "$(column '$7 * 100')"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -f "$rows"

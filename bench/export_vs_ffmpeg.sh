#!/usr/bin/env bash
# Times the utility library's export and merge against the ffmpeg tool doing the same work, each
# as a whole process, the two in turn, and prints each side's median wall time and the median of
# the per-round ratios (library / ffmpeg).
#   bench/export_vs_ffmpeg.sh [ROUNDS]     rounds per case, default 5; builds export_run in build/
# The clips (60 s of 1080p, 10 s of 720p) are made once by the project's clip generator into
# build/bench-media. The machine may be shared: the load average is printed before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}

if ! command -v ffmpeg >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends ffmpeg
fi
if [ ! -d build ]; then
  source scripts/lib/build.sh
  cmake -S . -B build -G Ninja "${plain_build_options[@]}"
fi
cmake --build build --target export_run >/dev/null
run=build/bench/export_run
media=build/bench-media
mkdir -p "$media"
[ -f "$media/1080p.mp4" ] || "$run" make "$media/1080p.mp4" 60 1920 1080
[ -f "$media/720p.mp4" ] || "$run" make "$media/720p.mp4" 10 1280 720

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

timing_dir=$out
source bench/lib/timing.sh

# compare NAME OURS THEIRS: the two commands in turn, after one warm-up each.
compare() {
  local name=$1 ours=$2 theirs=$3 a b ratios="" as="" bs=""
  rm -rf "$out/work" && mkdir -p "$out/work"
  seconds $ours >/dev/null
  seconds $theirs >/dev/null
  for _ in $(seq "$rounds"); do
    a=$(seconds $ours)
    b=$(seconds $theirs)
    as+="$a"$'\n'
    bs+="$b"$'\n'
    ratios+=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')$'\n'
  done
  printf '%-22s library %7.3f s   ffmpeg %7.3f s   ratio %.3f\n' "$name" \
    "$(printf '%s' "$as" | median)" "$(printf '%s' "$bs" | median)" "$(printf '%s' "$ratios" | median)"
}

w=$out/work
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores, $rounds rounds"
compare "passthrough 1080p 60s" \
  "$run save $media/1080p.mp4 $w Passthrough" \
  "ffmpeg -v error -y -i $media/1080p.mp4 -c copy $w/ffmpeg.mov"
compare "merge 1080p 60s" \
  "$run merge $media/1080p.mp4 $media/1080p.mp4 $w/merged.mov Passthrough 60" \
  "ffmpeg -v error -y -i $media/1080p.mp4 -i $media/1080p.mp4 -map 0:v -map 1:a -c copy -t 60 $w/ffmpeg.mov"
compare "960x540 from 720p 10s" \
  "$run save $media/720p.mp4 $w 960x540" \
  "ffmpeg -v error -y -i $media/720p.mp4 -vf scale=960:540 -c:v libx264 -preset veryfast -crf 21 -c:a aac -b:a 64k $w/ffmpeg.mov"
compare "highest from 720p 10s" \
  "$run save $media/720p.mp4 $w HighestQuality" \
  "ffmpeg -v error -y -i $media/720p.mp4 -c:v libx264 -preset fast -crf 18 -c:a aac -b:a 96k $w/ffmpeg.mov"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# Times the app's launch in a window up to its first frame with rows of the feed (launch_run)
# against a bare process that loads the same libraries and ends at once (launch_run --bare), each
# as a whole process, the two in turn within each round against the sample feed on loopback;
# prints every pair, the medians and the median of the per-round ratios (launch / bare).
#   bench/launch_vs_bare.sh [ROUNDS]     rounds, default 15; builds launch_run in build/
# Needs a display ($DISPLAY, e.g. Xvfb with a window manager). One launch before the rounds is
# not counted; every launch uses the same fresh home, as later launches of an installed app do.
# The machine may be shared: the load average is printed before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
[ -n "${DISPLAY:-}" ] || { echo "needs a display (DISPLAY)" >&2; exit 1; }
# A desktop session names its message bus, which SDL asks at start; without one, D-Bus forks a
# launcher at every start instead, which no user's launch pays. So the rounds get a bus of their
# own where none is named.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  exec dbus-run-session -- "$0" "$@"
fi
if [ ! -d build ]; then
  source scripts/lib/build.sh
  cmake -S . -B build -G Ninja "${plain_build_options[@]}"
fi
cmake --build build --target launch_run feedserver >/dev/null
run=build/bench/launch_run

work=$(mktemp -d)
log="$work/feedserver.log"
source scripts/lib/feedserver.sh
trap 'stop_feedserver; rm -rf "$work"' EXIT
start_feedserver build build/feedserver-media "$log"
base="http://127.0.0.1:$feedserver_port"
export CLIPVORA_HOME="$work/home" CLIPVORA_KEYCHAIN_DIR="$work/keychain"
export CLIPVORA_FEED_HOST="$base" CLIPVORA_AD_ENDPOINT="$base/ads"
export CLIPVORA_ANALYTICS_ENDPOINT="$base/online_params.json" CLIPVORA_REACHABILITY_PROBE="$base/probe"

timing_dir=$work
source bench/lib/timing.sh

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores, $rounds rounds, session bus ${DBUS_SESSION_BUS_ADDRESS:+named}${DBUS_SESSION_BUS_ADDRESS:-none}"
seconds "$run" >/dev/null
seconds "$run" --bare >/dev/null
launches="" bares="" ratios=""
printf "%5s %9s %9s %7s\n" round launch bare ratio
for round in $(seq "$rounds"); do
  a=$(seconds "$run")
  b=$(seconds "$run" --bare)
  launches+="$a"$'\n'
  bares+="$b"$'\n'
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')
  ratios+="$ratio"$'\n'
  printf "%5d %8.3fs %8.3fs %7.3f\n" "$round" "$a" "$b" "$ratio"
done
printf "median: launch %.3f s   bare %.3f s   ratio %.3f\n" \
  "$(printf '%s' "$launches" | median)" "$(printf '%s' "$bares" | median)" "$(printf '%s' "$ratios" | median)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

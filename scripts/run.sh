#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the app against the sample feed on loopback.
# With a display the feed shows in a window; without one the app runs offscreen for a while and
# writes PNG snapshots (into $CLIPVORA_SNAPSHOT_DIR, default build/snapshots). Extra arguments go
# to the app (clipvora --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build

log=$(mktemp)
# The first start generates the sample clips into build/feedserver-media (about 20 s on two cores);
# later starts find them there.
echo "starting the sample feed"
source scripts/lib/feedserver.sh
trap 'kill "${feedserver_pid:-}" 2>/dev/null; wait "${feedserver_pid:-}" 2>/dev/null; rm -f "$log"' EXIT
start_feedserver build build/feedserver-media "$log"

base="http://127.0.0.1:$feedserver_port"
export CLIPVORA_FEED_HOST="$base"
export CLIPVORA_AD_ENDPOINT="$base/ads"
export CLIPVORA_ANALYTICS_ENDPOINT="$base/online_params.json"
export CLIPVORA_REACHABILITY_PROBE="$base/probe"
export CLIPVORA_SNAPSHOT_DIR="${CLIPVORA_SNAPSHOT_DIR:-build/snapshots}"
echo "sample feed on $base"
build/clipvora "$@"

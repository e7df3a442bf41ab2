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
build/tools/feedserver/feedserver --port 0 --media build/feedserver-media >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log"' EXIT
port=
for _ in $(seq 600); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$log")
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "the sample feed server did not start" >&2; exit 1; }

base="http://127.0.0.1:$port"
export CLIPVORA_FEED_HOST="$base"
export CLIPVORA_AD_ENDPOINT="$base/ads"
export CLIPVORA_ANALYTICS_ENDPOINT="$base/online_params.json"
export CLIPVORA_REACHABILITY_PROBE="$base/probe"
export CLIPVORA_SNAPSHOT_DIR="${CLIPVORA_SNAPSHOT_DIR:-build/snapshots}"
echo "sample feed on $base"
build/clipvora "$@"

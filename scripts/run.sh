#!/usr/bin/env bash
# Installs what is missing, builds the app, its bundle and the sample feed server, and runs the app
# against the sample feed on loopback. With a display the feed shows in a window; without one the
# app runs offscreen for a while and writes PNG snapshots (into $CLIPVORA_SNAPSHOT_DIR, default
# build/snapshots). Extra arguments go to the app (clipvora --help lists them). The exit status is
# the app's; a TERM, HUP or INT to this script reaches the app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Configured as scripts/test.sh configures it, so the tests build on what is built here.
source scripts/lib/build.sh
cmake -S . -B build -G Ninja "${plain_build_options[@]}"
cmake --build build --target clipvora feedserver
exec bash scripts/lib/app-with-feed.sh build build/feedserver-media "$@"

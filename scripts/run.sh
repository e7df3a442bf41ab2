#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the app against the sample feed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build
if [ ! -x build/clipvora ]; then
  echo "The app is not built yet: only the libraries and their tests exist so far."
  exit 0
fi
exec build/clipvora "$@"

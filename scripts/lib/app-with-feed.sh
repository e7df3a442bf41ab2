#!/usr/bin/env bash
# Runs a built app against the sample feed server on loopback (scripts/run.sh, once it has built
# both):
#   scripts/lib/app-with-feed.sh BUILD_DIR MEDIA_DIR [app arguments...]
# The server makes its clips in MEDIA_DIR on its first start and serves none when it is empty.
# A TERM, HUP or INT reaches the app, which is waited for; the server stops once the app has
# ended, and the script ends with the app's exit status. Killed outright, the script takes both
# with it. Nothing is written to the temporary folder.
set -uo pipefail
build=$1
media=$2
shift 2
source "$(dirname "$0")/feedserver.sh"

app_pid=
log=
signalled=

# Runs at every end: after the app's, after a failure, after a signal.
clean_up() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  stop_feedserver
  [ -z "$log" ] || rm -f "$log"
}
trap clean_up EXIT

# A signal goes on to the app. A command started in the background ignores INT, so the app is
# asked to end by TERM then. Before the app runs, the signal ends the script.
on_signal() {
  local name=$1 number=$2
  signalled=1
  if [ -z "$app_pid" ]; then
    exit $((128 + number))
  fi
  [ "$name" != INT ] || name=TERM
  kill -s "$name" "$app_pid" 2>/dev/null
}
trap 'on_signal TERM 15' TERM
trap 'on_signal HUP 1' HUP
trap 'on_signal INT 2' INT

# The first start generates the sample clips into the media folder (about 20 s on two cores);
# later starts find them there.
echo "starting the sample feed"
log=$(mktemp "$build/feedserver-XXXXXX.log") || exit 1
start_feedserver "$build" "$media" "$log" || exit 1
# Only the start is read from the log; the server writes on into the file without a name, so even
# a run killed outright leaves no log behind.
rm -f "$log"
log=

base="http://127.0.0.1:$feedserver_port"
export CLIPVORA_FEED_HOST="$base"
export CLIPVORA_AD_ENDPOINT="$base/ads"
export CLIPVORA_ANALYTICS_ENDPOINT="$base/online_params.json"
export CLIPVORA_REACHABILITY_PROBE="$base/probe"
export CLIPVORA_SNAPSHOT_DIR="${CLIPVORA_SNAPSHOT_DIR:-$build/snapshots}"
echo "sample feed on $base"

# In the background, so that a signal to this script is handled at once rather than when the
# app ends. A wait that a signal cut short is waited again; one that finds the app's status
# already taken (127) keeps the status the last wait gave. Like the server, the app is ended
# with this script when the script is killed outright.
setpriv --pdeathsig TERM -- "$build/clipvora" "$@" &
app_pid=$!
status=127
while :; do
  signalled=
  wait "$app_pid"
  result=$?
  [ "$result" -ne 127 ] || break
  status=$result
  [ -n "$signalled" ] || break
done
exit "$status"

# Sourced by scripts that need the sample feed server (tools/feedserver) on loopback.
#
# start_feedserver BUILD_DIR MEDIA_DIR LOG [OPTION...]: starts it on a free port in the background,
# with the options given, its output in LOG, and waits until it listens; sets feedserver_pid and
# feedserver_port. Fails (printing the log) when the server does not come up. The server ends
# with the shell that started it, also when that is killed outright and cleans up nothing.
start_feedserver() {
  local build=$1 media=$2 log=$3
  setpriv --pdeathsig TERM -- "$build/tools/feedserver/feedserver" --port 0 --media "$media" "${@:4}" >"$log" 2>&1 &
  feedserver_pid=$!
  feedserver_port=
  for _ in $(seq 600); do
    feedserver_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$log")
    [ -n "$feedserver_port" ] && return 0
    kill -0 "$feedserver_pid" 2>/dev/null || { cat "$log" >&2; return 1; }
    sleep 0.1
  done
  echo "the sample feed server did not start" >&2
  return 1
}

# stop_feedserver: stops the server started above and waits for its end. It never fails, so a
# clean-up goes on to its end also when the server has already gone.
stop_feedserver() {
  if [ -n "${feedserver_pid:-}" ]; then
    kill "$feedserver_pid" 2>/dev/null || true
    wait "$feedserver_pid" 2>/dev/null || true
  fi
  feedserver_pid=
}

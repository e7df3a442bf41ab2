# Sourced by the bench scripts that time whole processes.
#
# seconds CMD [ARG...]: wall seconds of one run of the command, its output thrown away; a failed
# run prints its standard error (kept in $timing_dir/stderr) and stops the script.
# median: the median of the numbers on standard input, one a line.
seconds() {
  local start=$EPOCHREALTIME
  if ! "$@" >/dev/null 2>"$timing_dir/stderr"; then
    echo "failed: $*" >&2
    cat "$timing_dir/stderr" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

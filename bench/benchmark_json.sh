# shellcheck shell=bash disable=SC2154  # script comes from the caller
# One run of a benchmark program with JSON output, for the scripts that
# compare runs (sourced, not run; the caller sets `script`, its name for
# messages).
#
# benchmark_json NAME ERRORS CMD...: runs CMD with --benchmark_format=json
# added, its messages kept in the file ERRORS, and prints the JSON. Stops
# the script when the program fails or reports an error (called in a
# command substitution, it fails that, which stops a script run with -e).
benchmark_json() {
  local name=$1 errors=$2 out
  shift 2
  if ! out=$("$@" --benchmark_format=json 2>"$errors"); then
    echo "$script: $name failed:" >&2
    tail -n 5 "$errors" >&2
    exit 1
  fi
  if echo "$out" | grep -q '"error_occurred": true'; then
    echo "$script: $name reported an error:" >&2
    echo "$out" | grep '"error_message"' >&2
    exit 1
  fi
  printf '%s\n' "$out"
}

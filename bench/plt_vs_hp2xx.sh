#!/usr/bin/env bash
# The HP-GL import beside hp2xx on the same file: a plot file of a million
# points (fixed seed; a pen-up to each stroke's start, then 50 pen-down
# points), Trelvic's whole import into the document against hp2xx turning
# it into EPS (hp2xx -q -m eps). REPS pairs (default 5) in alternating order
# in this one run, so the figure that counts is the median ratio. Target:
# Trelvic / hp2xx at most 0.5. Not a test; it never fails a build, but it
# stops with an error when hp2xx fails or writes no EPS.
#
#   bench/plt_vs_hp2xx.sh [build folder]     (default: build; REPS=n, PIN=cpus)
set -euo pipefail

script=plt_vs_hp2xx
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/compare.sh
. "$here/compare.sh" "${1:-}" plt_import_bench hp2xx "hp2xx"
plt=$work/design.plt

awk -v points=1000000 'BEGIN {
  srand(12345)
  printf "IN;SP1;"
  for (i = 0; i < points; i += 50) {
    printf "PU%d,%d;PD", int(rand() * 80000), int(rand() * 80000)
    for (k = 0; k < 50 && i + k < points; k++)
      printf (k ? ",%d,%d" : "%d,%d"), int(rand() * 80000), int(rand() * 80000)
    print ";"
  }
  print "PU0,0;SP0;"
}' > "$plt"

printf 'file: %d bytes, 1000000 points\n' "$(stat -c %s "$plt")"
run_anchor() {
  anchor "hp2xx -m eps" "$work/design.eps" hp2xx -q -m eps -f "$work/design.eps" "$plt"
  grep -q '^%!PS-Adobe' "$work/design.eps" || { echo "$script: hp2xx wrote no EPS" >&2; exit 1; }
}
run_ours() {
  ours "the HP-GL import" TRV_BENCH_PLT="$plt" -- "$bench" --benchmark_filter='^BM_ImportFile(/|$)' --benchmark_min_time=0.01
}
pairs "trelvic import" "hp2xx -m eps" "<= 0.5"

#!/usr/bin/env bash
# The PostScript import beside Ghostscript on the same file: an 11 MB EPS of
# 20,000 closed curved shapes (fixed seed), imported by Trelvic's importer
# (worker, interpreter, document) and measured by Ghostscript's bounding-box
# pass (gs -sDEVICE=bbox). REPS pairs (default 5) in alternating order in
# this one run, so the figure that counts is the median ratio. Target:
# Trelvic / gs at most 0.7. Not a test; it never fails a build, but it stops
# with an error when Ghostscript fails or finds no bounding box.
#
#   bench/eps_vs_gs.sh [build folder]     (default: build; REPS=n, PIN=cpus)
set -euo pipefail

script=eps_vs_gs
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/compare.sh
. "$here/compare.sh" "${1:-}" eps_import_bench gs "Ghostscript (gs)"
file=$work/design.eps

# 20,000 shapes, each a CMYK colour and nine curves around a centre.
awk -v shapes=20000 'BEGIN {
  srand(12345)
  print "%!PS-Adobe-3.0 EPSF-3.0"
  print "%%BoundingBox: 0 0 5670 2835"
  print "%%EndComments"
  print "%%BeginProlog"
  print "/m /moveto load def /c /curveto load def /f /fill load def /k /setcmykcolor load def"
  print "%%EndProlog"
  print "%%BeginSetup"
  print "%%EndSetup"
  pi2 = 6.283185307179586
  for (i = 0; i < shapes; i++) {
    cx = 20 + rand() * 5630; cy = 20 + rand() * 2795; r = 5 + rand() * 15
    printf "%.4f %.4f %.4f %.4f k\n", rand(), rand(), rand(), 0
    printf "%.4f %.4f m\n", cx + r, cy
    for (p = 0; p < 9; p++) {
      a0 = pi2 * p / 9; a1 = pi2 * (p + 1) / 9; rr = r * (0.8 + 0.4 * rand())
      printf "%.4f %.4f %.4f %.4f %.4f %.4f c\n", cx + rr * cos(a0 + 0.2), cy + rr * sin(a0 + 0.2),
             cx + rr * cos(a1 - 0.2), cy + rr * sin(a1 - 0.2), cx + r * cos(a1), cy + r * sin(a1)
    }
    print "f"
  }
  print "%%Trailer"
  print "%%EOF"
}' > "$file"

printf 'file: %d bytes, 20000 curved shapes\n' "$(stat -c %s "$file")"
run_anchor() {
  anchor "gs -sDEVICE=bbox" - gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox "$file"
  grep -q '%%BoundingBox: [0-9]' "$A_LOG" || { echo "$script: Ghostscript found no bounding box" >&2; cat "$A_LOG" >&2; exit 1; }
}
run_ours() {
  ours "the EPS import" TRV_BENCH_EPS="$file" -- "$bench" --benchmark_filter='^BM_ImportFile(/|$)' --benchmark_min_time=0.01
}
pairs "trelvic import" "gs bbox" "<= 0.7"

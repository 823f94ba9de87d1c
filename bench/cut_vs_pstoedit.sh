#!/usr/bin/env bash
# The whole cut beside pstoedit on the same design: 20,000 curved shapes
# (fixed seed) cut to an HP-GL plot file by the cut benchmark (counting pass,
# cut routine, driver, file), and the same design exported as EPS by the
# document and turned into HP-GL by pstoedit (Ghostscript reads it, pstoedit
# flattens the curves and writes PU/PD). REPS pairs (default 5) in
# alternating order in this one run, so the figure that counts is the median
# ratio. Not a test; it never fails a build, but it stops with an error when
# pstoedit fails or writes no HP-GL.
#
#   bench/cut_vs_pstoedit.sh [build folder]     (default: build; REPS=n, PIN=cpus)
set -euo pipefail

script=cut_vs_pstoedit
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/compare.sh
. "$here/compare.sh" "${1:-}" cut_bench pstoedit "pstoedit"
exported=$work/exported.eps
file=$work/design.eps

# The design as EPS, written by the cut benchmark's document.
ours "the cut benchmark" TRV_BENCH_EPS_OUT="$exported" -- "$bench" --benchmark_filter='^BM_CutToPlotFile(/|$)'
[ -s "$exported" ] || { echo "$script: the benchmark wrote no EPS" >&2; exit 1; }
cut_length=$(json_field cut_length_m)

# The export carries the Illustrator painting operators with an empty
# prolog, in millimetres: give them PostScript meanings and scale to points.
awk '
  { print }
  /^%%BeginProlog/ {
    print "/Lb { 10 { pop } repeat } bind def /Ln { pop } bind def"
    print "/k { setcmykcolor } bind def /K { setcmykcolor } bind def"
    print "/m { moveto } bind def /l { lineto } bind def /c { curveto } bind def"
    print "/f { closepath fill } bind def /s { closepath stroke } bind def"
    print "/*u { } def /*U { } def /annotatepage { } def"
  }
  /^%%BeginSetup/ { print "72 25.4 div dup scale" }
' "$exported" > "$file"

printf 'design: 20000 curved shapes, %.1f m of cut, EPS %d bytes\n' "$cut_length" "$(stat -c %s "$file")"
run_anchor() {
  anchor "pstoedit -f hpgl" "$work/pstoedit.hpgl" pstoedit -q -f hpgl "$file" "$work/pstoedit.hpgl"
  grep -q 'PD' "$work/pstoedit.hpgl" || { echo "$script: pstoedit wrote no pen-down move" >&2; exit 1; }
}
run_ours() {
  ours "the cut" -- "$bench" --benchmark_filter='^BM_CutToPlotFile(/|$)'
}
pairs "trelvic cut" "pstoedit" "none"
printf 'last cut: %.0f moves, %.0f bytes (%.2f bytes per mm of cut); counting pass %.1f ms, cut %.1f ms; pstoedit %d bytes\n' \
  "$(json_field moves)" "$(json_field bytes)" "$(json_field bytes_per_mm)" "$(json_field counting_ms)" \
  "$(json_field cutting_ms)" "$(stat -c %s "$work/pstoedit.hpgl")"

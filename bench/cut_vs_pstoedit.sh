#!/usr/bin/env bash
# The whole cut beside pstoedit on the same design: 20,000 curved shapes
# (fixed seed) cut to an HP-GL plot file by the cut benchmark (counting pass,
# cut routine, driver, file), and the same design exported as EPS by the
# document and turned into HP-GL by pstoedit (Ghostscript reads it, pstoedit
# flattens the curves and writes PU/PD). Both in this one run, so the figure
# that counts is the ratio. Not a test; it never fails a build.
#
#   bench/cut_vs_pstoedit.sh [build folder]     (default: build)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bench=$build/bench/cut_bench
[ -x "$bench" ] || { echo "cut_vs_pstoedit: $bench not built (cmake --build $build --target cut_bench)" >&2; exit 1; }
command -v pstoedit >/dev/null || { echo "cut_vs_pstoedit: pstoedit is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exported=$work/exported.eps
file=$work/design.eps

# Trelvic: the cut benchmark, which also writes the design as EPS.
json=$(TRV_BENCH_EPS_OUT="$exported" "$bench" --benchmark_filter='^BM_CutToPlotFile' --benchmark_format=json 2>/dev/null)
field() { echo "$json" | awk -F: -v key="\"$1\"" '$1 ~ key {gsub(/[ ,]/, "", $2); print $2; exit}'; }
ours_ms=$(field real_time)
ours=$(awk -v ms="$ours_ms" 'BEGIN { print ms / 1000 }')
[ -s "$exported" ] || { echo "cut_vs_pstoedit: the benchmark wrote no EPS" >&2; exit 1; }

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

# pstoedit: the best of three runs, wall clock.
best=""
for _ in 1 2 3; do
  start=$(date +%s.%N)
  pstoedit -q -f hpgl "$file" "$work/pstoedit.hpgl" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
done
[ -s "$work/pstoedit.hpgl" ] || { echo "cut_vs_pstoedit: pstoedit wrote nothing" >&2; exit 1; }

printf 'design: 20000 curved shapes, %.1f m of cut, EPS %d bytes\n' "$(field cut_length_m)" "$(stat -c %s "$file")"
printf 'trelvic cut:        %.3f s, %.0f moves, %.0f bytes (%.2f bytes per mm of cut)\n' \
  "$ours" "$(field moves)" "$(field bytes)" "$(field bytes_per_mm)"
printf 'pstoedit -f hpgl:   %.3f s, %d bytes\n' "$best" "$(stat -c %s "$work/pstoedit.hpgl")"
printf 'ratio trelvic / pstoedit: %.2f\n' "$(awk -v a="$ours" -v b="$best" 'BEGIN { print a / b }')"

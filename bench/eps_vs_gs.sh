#!/usr/bin/env bash
# The PostScript import beside Ghostscript on the same file: an 11 MB EPS of
# 20,000 closed curved shapes (fixed seed), imported by Trelvic's importer
# (worker, interpreter, document) and measured by Ghostscript's bounding-box
# pass (gs -sDEVICE=bbox), both in this one run, so the figure that counts is
# the ratio. Not a test; it never fails a build.
#
#   bench/eps_vs_gs.sh [build folder]     (default: build)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bench=$build/bench/eps_import_bench
[ -x "$bench" ] || { echo "eps_vs_gs: $bench not built (cmake --build $build --target eps_import_bench)" >&2; exit 1; }
command -v gs >/dev/null || { echo "eps_vs_gs: Ghostscript (gs) is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
size=$(stat -c %s "$file")

# Ghostscript: the best of three runs, wall clock.
best_gs=""
for _ in 1 2 3; do
  start=$(date +%s.%N)
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox "$file" >/dev/null 2>&1
  end=$(date +%s.%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  if [ -z "$best_gs" ] || awk -v t="$t" -v b="$best_gs" 'BEGIN { exit !(t < b) }'; then best_gs=$t; fi
done

# Trelvic: the import benchmark on the same file (real time, best of three).
json=$(TRV_BENCH_EPS="$file" "$bench" --benchmark_filter='^BM_ImportFile' --benchmark_repetitions=3 \
       --benchmark_min_time=0.01 --benchmark_format=json 2>/dev/null)
ours_ms=$(echo "$json" | awk -F: '/"run_type": "iteration"/ {it=1} it && /"real_time"/ {gsub(/[ ,]/, "", $2); print $2; it=0}' \
          | sort -g | head -1)
peak=$(echo "$json" | awk -F: '/process_peak_rss_MiB/ {gsub(/[ ,]/, "", $2); print $2; exit}')
ours=$(awk -v ms="$ours_ms" 'BEGIN { print ms / 1000 }')

printf 'file: %d bytes, 20000 curved shapes\n' "$size"
printf 'trelvic import:      %.3f s (peak memory %.1f MiB)\n' "$ours" "$peak"
printf 'ghostscript bbox:    %.3f s\n' "$best_gs"
printf 'ratio trelvic / gs:  %.2f\n' "$(awk -v a="$ours" -v b="$best_gs" 'BEGIN { print a / b }')"

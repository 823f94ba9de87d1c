#!/usr/bin/env bash
# The SVG and HP-GL imports beside the reference tools on the same files, in
# one run, so the figures that count are the ratios:
#  - a 10 MB SVG of 20,000 closed curved shapes (fixed seed): Trelvic's whole
#    import into the document against rsvg-convert drawing it at 90 dpi;
#  - an HP-GL file of a million points: Trelvic's import against hp2xx
#    reading it (when hp2xx is installed).
# Targets: the SVG under half a second, the plot file under a second.
# Not a test; it never fails a build.
#
#   bench/svg_vs_rsvg.sh [build folder]     (default: build)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
svg_bench=$build/bench/svg_import_bench
plt_bench=$build/bench/plt_import_bench
for b in "$svg_bench" "$plt_bench"; do
  [ -x "$b" ] || { echo "svg_vs_rsvg: $b not built (cmake --build $build --target $(basename "$b"))" >&2; exit 1; }
done
command -v rsvg-convert >/dev/null || { echo "svg_vs_rsvg: rsvg-convert (librsvg2-bin) is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
svg=$work/design.svg
plt=$work/design.plt

# 20,000 shapes, each a fill and nine curves around a centre, on a 2 x 1 m sheet.
awk -v shapes=20000 'BEGIN {
  srand(12345)
  print "<?xml version=\"1.0\"?>"
  print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000mm\" height=\"1000mm\" viewBox=\"0 0 2000 1000\">"
  step = 6.283185307179586 / 9
  for (i = 0; i < shapes; i++) {
    x = 20 + rand() * 1960; y = 20 + rand() * 960; r = 2 + rand() * 8
    d = sprintf("M%.4f %.4f", x + r, y)
    for (p = 1; p <= 9; p++) {
      a = step * p; s = r * (0.8 + 0.4 * rand())
      d = d sprintf(" C%.4f %.4f %.4f %.4f %.4f %.4f", x + s * cos(a - step + 0.2), y + s * sin(a - step + 0.2),
                    x + s * cos(a - 0.2), y + s * sin(a - 0.2), x + r * cos(a), y + r * sin(a))
    }
    printf "<path fill=\"#%06x\" d=\"%sZ\"/>\n", int(rand() * 16777215), d
  }
  print "</svg>"
}' > "$svg"

# A million points: a pen-up to each stroke's start, then 50 pen-down points.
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

# Best of three runs of a command, wall clock, in seconds.
best_of_three() {
  local best="" start end t
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}

# Trelvic: BM_ImportFile of a benchmark program on a file (best of three).
ours() {
  local bench=$1 var=$2 file=$3 json ms
  json=$(env "$var=$file" "$bench" --benchmark_filter='^BM_ImportFile$' --benchmark_repetitions=3 \
         --benchmark_min_time=0.01 --benchmark_format=json 2>/dev/null)
  ms=$(echo "$json" | awk -F: '/"run_type": "iteration"/ {it=1} it && /"real_time"/ {gsub(/[ ,]/, "", $2); print $2; it=0}' \
       | sort -g | head -1)
  awk -v ms="$ms" 'BEGIN { print ms / 1000 }'
}

svg_ours=$(ours "$svg_bench" TRV_BENCH_SVG "$svg")
svg_rsvg=$(best_of_three rsvg-convert --dpi-x 90 --dpi-y 90 -f png -o "$work/design.png" "$svg")
plt_ours=$(ours "$plt_bench" TRV_BENCH_PLT "$plt")

printf 'svg file: %d bytes, 20000 curved shapes\n' "$(stat -c %s "$svg")"
printf '  trelvic import:       %.3f s (target < 0.5 s)\n' "$svg_ours"
printf '  rsvg-convert (90 dpi): %.3f s\n' "$svg_rsvg"
printf '  ratio trelvic / rsvg: %.2f\n' "$(awk -v a="$svg_ours" -v b="$svg_rsvg" 'BEGIN { print a / b }')"
printf 'plot file: %d bytes, 1000000 points\n' "$(stat -c %s "$plt")"
printf '  trelvic import:       %.3f s (target < 1 s)\n' "$plt_ours"
if command -v hp2xx >/dev/null; then
  plt_hp2xx=$(best_of_three hp2xx -q -m pre -f "$work/design.eps" "$plt")
  printf '  hp2xx (to EPS):       %.3f s\n' "$plt_hp2xx"
  printf '  ratio trelvic / hp2xx: %.2f\n' "$(awk -v a="$plt_ours" -v b="$plt_hp2xx" 'BEGIN { print a / b }')"
fi

#!/usr/bin/env bash
# The SVG import beside rsvg-convert on the same file: a 10 MB SVG of
# 20,000 closed curved shapes (fixed seed), Trelvic's whole import into the
# document against rsvg-convert drawing it to a PNG at 90 dpi. REPS pairs
# (default 5) in alternating order in this one run, so the figure that
# counts is the median ratio. Target: Trelvic / rsvg-convert at most 0.05.
# Not a test; it never fails a build, but it stops with an error when
# rsvg-convert fails or writes no picture.
#
#   bench/svg_vs_rsvg.sh [build folder]     (default: build; REPS=n, PIN=cpus)
set -euo pipefail

script=svg_vs_rsvg
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/compare.sh
. "$here/compare.sh" "${1:-}" svg_import_bench rsvg-convert "rsvg-convert (librsvg2-bin)"
svg=$work/design.svg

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

printf 'file: %d bytes, 20000 curved shapes\n' "$(stat -c %s "$svg")"
run_anchor() {
  anchor "rsvg-convert" "$work/design.png" rsvg-convert --dpi-x 90 --dpi-y 90 -f png -o "$work/design.png" "$svg"
}
run_ours() {
  ours "the SVG import" TRV_BENCH_SVG="$svg" -- "$bench" --benchmark_filter='^BM_ImportFile(/|$)' --benchmark_min_time=0.01
}
pairs "trelvic import" "rsvg-convert" "<= 0.05"

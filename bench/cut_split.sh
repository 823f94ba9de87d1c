#!/usr/bin/env bash
# The cut's counting pass beside the cut it saves work for, and the cut
# dialog's live preview split into its run and its paint, each in this build
# and, when a second build folder is given, beside that build (another
# commit's), in one run with the load printed:
#  - cut_bench's 20,000 curved shapes cut to a plot file: the counting pass
#    and the cut (targets: counting + cut at most 0.6 x the other build's,
#    and the counting pass no dearer than the cut);
#  - cut_dialog_bench's change to a painted preview of 10,000 paths: the
#    preview's run on the worker and the canvas's paint (the same proportion
#    as the cut's). Needs a display; without one it runs under xvfb-run.
# REPS pairs (default 5), the two builds in alternating order so that both
# see the same load; the figures that count are the medians of the pairs'
# ratios. Not a test: it never fails a build, but it stops with an error
# when a benchmark fails.
#
#   bench/cut_split.sh [build folder] [other build folder]
#       (default: build and none; REPS=n)
set -euo pipefail

script=cut_split
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/benchmark_json.sh
. "$here/benchmark_json.sh"
build=${1:-$here/../build}
base=${2:-}
reps=${REPS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for b in "$build" ${base:+"$base"}; do
  for p in cut_bench cut_dialog_bench; do
    [ -x "$b/bench/$p" ] || { echo "$script: $b/bench/$p not built (cmake --build $b --target $p)" >&2; exit 1; }
  done
done
display=()
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "$script: no display and no xvfb-run" >&2; exit 1; }
  display=(xvfb-run -a -s "-screen 0 1600x1200x24")
fi

load() { cut -d' ' -f1-3 /proc/loadavg; }

# field JSON KEY: the first numeric value of KEY.
field() {
  echo "$1" | awk -F: -v key="\"$2\"" '$1 ~ key {gsub(/[ ,]/, "", $2); print $2; exit}'
}

# One build's figures, ms: counting, cut, preview run, preview paint.
measure() {
  local b=$1 cut dialog
  cut=$(benchmark_json "$b's cut_bench" "$work/err" "$b/bench/cut_bench" --benchmark_filter='^BM_CutToPlotFile(/|$)')
  dialog=$(benchmark_json "$b's cut_dialog_bench" "$work/err" "${display[@]}" "$b/bench/cut_dialog_bench" \
    --benchmark_filter='^BM_ChangeToPaintedPreview/paths:10000(/|$)')
  echo "$(field "$cut" counting_ms) $(field "$cut" cutting_ms) $(field "$dialog" run_ms) $(field "$dialog" paint_ms)"
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a + b }'; }

before=$(load)
counting=() cutting=() run_ms=() paint=() own=() total=() preview=()
for ((i = 1; i <= reps; i++)); do
  if [ -n "$base" ] && ((i % 2 == 0)); then
    measure "$base" >"$work/base"
    read -r bc bk br bp <"$work/base"
  fi
  measure "$build" >"$work/this"
  read -r c k r p <"$work/this"
  if [ -n "$base" ] && ((i % 2 == 1)); then
    measure "$base" >"$work/base"
    read -r bc bk br bp <"$work/base"
  fi
  counting+=("$c") cutting+=("$k") run_ms+=("$r") paint+=("$p") own+=("$(ratio "$c" "$k")")
  printf '  run %d: counting %.1f ms, cut %.1f ms (counting / cut %.3f); preview run %.1f ms, paint %.1f ms' \
    "$i" "$c" "$k" "${own[-1]}" "$r" "$p"
  if [ -n "$base" ]; then
    total+=("$(ratio "$(sum "$c" "$k")" "$(sum "$bc" "$bk")")")
    preview+=("$(ratio "$(sum "$r" "$p")" "$(sum "$br" "$bp")")")
    printf '; other build: counting %.1f ms, cut %.1f ms, preview run %.1f ms, paint %.1f ms' "$bc" "$bk" "$br" "$bp"
  fi
  printf '\n'
done
printf 'this build: counting %s ms, cut %s ms; preview of 10000 paths: run %s ms, paint %s ms (medians)\n' \
  "$(median "${counting[@]}")" "$(median "${cutting[@]}")" "$(median "${run_ms[@]}")" "$(median "${paint[@]}")"
printf 'counting / cut: %s (target at most 1)\n' "$(median "${own[@]}")"
if [ -n "$base" ]; then
  printf '(counting + cut) / other build'"'"'s: %s (target at most 0.6)\n' "$(median "${total[@]}")"
  printf '(preview run + paint) / other build'"'"'s: %s (target at most 0.6)\n' "$(median "${preview[@]}")"
fi
printf 'load %s before, %s after; %d runs\n' "$before" "$(load)" "$reps"

#!/usr/bin/env bash
# Every seed of every fuzz target against its target's time bound, under the
# fuzz build (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer;
# `cmake --preset fuzz && cmake --build build-fuzz --target trv_fuzzers`).
# Each libFuzzer program is started once per seed file of its corpus (given
# a file, it runs that input once) and timed by the wall clock, start-up
# included. The bound is the harness's own (a `kTimeBound` in its source)
# or, where it has none, the libFuzzer -timeout the README runs targets with.
#
# Prints the load before and after, then per target the slowest seed: its
# wall time, the time libFuzzer reports for the input alone, the bound and
# the ratio wall time / bound (target: below 0.25 for every seed); every
# seed at or over a quarter of its bound is listed after the table. Not a
# test and never run by ./test.sh: it never fails a build, but it stops
# with an error when a seed crashes or its program is missing.
#
#   bench/fuzz_seeds.sh [fuzz build folder]
#       (default: build-fuzz; RUNS=n runs per seed, the median counts,
#        default 1; TIMEOUT=s the -timeout bound, default 30)
set -euo pipefail

script=fuzz_seeds
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-fuzz}" && pwd)
runs=${RUNS:-1}
default_bound=${TIMEOUT:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shopt -s nullglob
manifests=("$build"/fuzz/fuzz_*.seeds)
[ ${#manifests[@]} -gt 0 ] || {
  echo "$script: no fuzz targets in $build/fuzz (cmake --preset fuzz && cmake --build $build --target trv_fuzzers)" >&2
  exit 1
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
now_ns() { date +%s%N; }
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# bound SOURCE: "seconds kind" of the harness.
bound() {
  local line value unit
  line=$(grep -Eo 'kTimeBound *= *std::chrono::(seconds|milliseconds)\([0-9]+\)' "$1" | head -n 1 || true)
  if [ -z "$line" ]; then
    echo "$default_bound -timeout"
    return
  fi
  value=$(echo "$line" | grep -Eo '[0-9]+\)$' | tr -d ')')
  unit=$(echo "$line" | grep -Eo 'seconds|milliseconds')
  if [ "$unit" = milliseconds ]; then
    awk -v v="$value" 'BEGIN { printf "%g harness\n", v / 1000 }'
  else
    echo "$value harness"
  fi
}

# run PROGRAM SEED BOUND: sets wall (s) and input (ms) of the seed's median
# run.
run() {
  local program=$1 seed=$2 cap walls=() inputs=() start end ms i
  # A seed far over its bound ends after twice the bound and a minute.
  cap=$(awk -v b="$3" 'BEGIN { printf "%d", 2 * b + 60 }')
  for ((i = 0; i < runs; i++)); do
    start=$(now_ns)
    if ! timeout "$cap" "$program" -rss_limit_mb=4096 "$seed" >"$work/out" 2>&1; then
      echo "$script: $(basename "$program") failed on $seed:" >&2
      tail -n 15 "$work/out" >&2
      exit 1
    fi
    end=$(now_ns)
    walls+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')")
    ms=$(sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p' "$work/out" | tail -n 1)
    inputs+=("${ms:-0}")
  done
  wall=$(median "${walls[@]}")
  input=$(median "${inputs[@]}")
}

echo "fuzz seeds under $build (runs per seed: $runs)"
echo "load before: $(load)"
printf '%-22s %5s  %-34s %8s %9s %8s  %6s\n' target seeds "slowest seed" "wall s" "input ms" "bound s" ratio
over=()
for manifest in "${manifests[@]}"; do
  name=$(basename "$manifest" .seeds)
  program=$build/fuzz/$name
  [ -x "$program" ] || { echo "$script: $program not built (cmake --build $build --target trv_fuzzers)" >&2; exit 1; }
  source=$(sed -n 's/^source //p' "$manifest")
  corpus=$(sed -n 's/^corpus //p' "$manifest")
  read -r limit kind <<<"$(bound "$source")"
  slowest="" slowest_wall=-1 slowest_input=0 count=0
  while IFS= read -r -d '' seed; do
    run "$program" "$seed" "$limit"
    count=$((count + 1))
    if awk -v w="$wall" -v s="$slowest_wall" 'BEGIN { exit !(w > s) }'; then
      slowest=$seed slowest_wall=$wall slowest_input=$input
    fi
    if awk -v w="$wall" -v b="$limit" 'BEGIN { exit !(w >= b / 4) }'; then
      over+=("$(printf '%s %s: %.2f s of %s s' "${name#fuzz_}" "${seed#"$corpus"/}" "$wall" "$limit")")
    fi
  done < <(find "$corpus" -type f -print0 | sort -z)
  ratio=$(awk -v w="$slowest_wall" -v b="$limit" 'BEGIN { printf "%.3f", w / b }')
  printf '%-22s %5d  %-34s %8.2f %9.0f %8s  %6s  (%s)\n' "${name#fuzz_}" "$count" "${slowest#"$corpus"/}" \
    "$slowest_wall" "$slowest_input" "$limit" "$ratio" "$kind"
done
echo "load after: $(load)"
if [ ${#over[@]} -eq 0 ]; then
  echo "every seed below a quarter of its bound"
else
  echo "seeds at or over a quarter of their bound:"
  printf '  %s\n' "${over[@]}"
fi

# shellcheck shell=bash disable=SC2154  # script and here come from the caller
# What the side-by-side scripts share (sourced, not run): each repetition
# runs the reference tool (the anchor) and Trelvic's benchmark one after the
# other, in alternating order, so that both see the same load; the figures
# that count are the ratios of each pair, summed up as their median. Every
# run is checked: an anchor that fails, or writes nothing, stops the script
# with an error, since a ratio against a crash compares nothing.
#
# The caller sets `script` (its name, for messages) and `here` (the bench
# folder), and sources this file with four words:
#   . compare.sh BUILD_FOLDER BENCHMARK TOOL "TOOL'S NAME FOR MESSAGES"
# (an empty build folder means build/). This checks that the benchmark is
# built and the tool installed, and sets `build`, `bench` (the benchmark
# program) and `work` (a scratch folder, removed at the end).
#   REPS=n   pairs to run (default 5)
#   PIN=cpus run every measured process on these processors (taskset -c)

# shellcheck source=bench/benchmark_json.sh
. "$here/benchmark_json.sh"

build=${1:-$here/../build}
bench=$build/bench/$2
[ -x "$bench" ] || { echo "$script: $bench not built (cmake --build $build --target $2)" >&2; exit 1; }
command -v "$3" >/dev/null || { echo "$script: $4 is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

reps=${REPS:-5}
pin=()
if [ -n "${PIN:-}" ]; then
  command -v taskset >/dev/null || { echo "$script: PIN needs taskset (util-linux)" >&2; exit 1; }
  pin=(taskset -c "$PIN")
fi
[ -x /usr/bin/time ] || { echo "$script: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

# load: the machine's load average, for the report.
load() { cut -d' ' -f1-3 /proc/loadavg; }

# anchor NAME OUTPUT CMD...: runs CMD once as the reference. Sets A_SECONDS
# (wall clock), A_PEAK_MIB and A_FAULTS (minor page faults); the tool's
# messages (stdout and stderr) are kept in the file A_LOG. Stops the script
# when CMD fails, or when OUTPUT (a file, or "-" for the messages) is
# missing or empty afterwards.
A_LOG=$work/anchor.log
anchor() {
  local name=$1 output=$2 start end stats kb
  shift 2
  [ "$output" = - ] || rm -f "$output"
  stats=$work/time.txt
  start=$(date +%s.%N)
  if ! "${pin[@]}" /usr/bin/time -f '%M %R' -o "$stats" "$@" >"$A_LOG" 2>&1; then
    echo "$script: the anchor $name failed:" >&2
    tail -n 5 "$A_LOG" "$stats" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  [ "$output" = - ] && output=$A_LOG
  if [ ! -s "$output" ]; then
    echo "$script: the anchor $name wrote nothing to $output" >&2
    tail -n 5 "$A_LOG" >&2
    exit 1
  fi
  A_SECONDS=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
  read -r kb A_FAULTS < <(tail -1 "$stats")
  A_PEAK_MIB=$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')
}

# ours NAME VAR=VALUE... -- BENCH ARGS...: runs a benchmark program once
# with the environment given and JSON output. Sets O_SECONDS (the first
# iteration's real time), O_PEAK_MIB (the process's peak), O_FAULTS (the
# process's minor page faults) and O_JSON. Stops the script when the
# program fails or reports an error.
ours() {
  local name=$1 envs=() stats ms kb
  shift
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  stats=$work/time.txt
  O_JSON=$(benchmark_json "$name" "$stats.err" env "${envs[@]}" "${pin[@]}" /usr/bin/time -f '%M %R' -o "$stats" "$@") || exit 1
  ms=$(json_field real_time)
  [ -n "$ms" ] || { echo "$script: $name gave no time" >&2; exit 1; }
  O_SECONDS=$(awk -v ms="$ms" 'BEGIN { printf "%.4f", ms / 1000 }')
  read -r kb O_FAULTS < <(tail -1 "$stats")
  O_PEAK_MIB=$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')
}

# json_field KEY: the first numeric value of KEY in O_JSON.
json_field() {
  echo "$O_JSON" | awk -F: -v key="\"$1\"" '$1 ~ key {gsub(/[ ,]/, "", $2); print $2; exit}'
}

# stats VALUES...: "median (min-max)" of the values.
stats() {
  printf '%s\n' "$@" | sort -g | awk '
    { v[NR] = $1 }
    END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%.3f (%.3f-%.3f)", m, v[1], v[NR] }'
}

# median VALUES...: the median alone.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.6g", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# ratio A B: A / B.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# pairs OURS ANCHOR TARGET: REPS pairs of the caller's run_ours and
# run_anchor (which call `ours` and `anchor`), the anchor first in odd pairs
# and second in even ones; prints each pair, then the medians (with the
# range) of both sides' times, peaks and faults and of the ratios, with
# TARGET (the ratio aimed at) and the load before and after.
pairs() {
  local name_ours=$1 name_anchor=$2 target=$3 i side o_s a_s
  local ratios=() to=() ta=() po=() pa=() fo=() fa=() before
  before=$(load)
  for ((i = 1; i <= reps; i++)); do
    if ((i % 2)); then set -- anchor ours; else set -- ours anchor; fi
    for side in "$@"; do
      if [ "$side" = anchor ]; then
        run_anchor
        a_s=$A_SECONDS
        ta+=("$A_SECONDS") pa+=("$A_PEAK_MIB") fa+=("$A_FAULTS")
      else
        run_ours
        o_s=$O_SECONDS
        to+=("$O_SECONDS") po+=("$O_PEAK_MIB") fo+=("$O_FAULTS")
      fi
    done
    ratios+=("$(ratio "$o_s" "$a_s")")
    printf '  pair %d: %s %.3f s, %s %.3f s, ratio %.3f\n' "$i" "$name_ours" "$o_s" "$name_anchor" "$a_s" "${ratios[-1]}"
  done
  printf '%s: %s s; process peak %s MiB, %s minor faults\n' "$name_ours" "$(stats "${to[@]}")" \
    "$(median "${po[@]}")" "$(median "${fo[@]}")"
  printf '%s: %s s; process peak %s MiB, %s minor faults\n' "$name_anchor" "$(stats "${ta[@]}")" \
    "$(median "${pa[@]}")" "$(median "${fa[@]}")"
  printf 'ratio %s / %s: %s over %d pairs (target %s); load %s before, %s after\n' "$name_ours" "$name_anchor" \
    "$(stats "${ratios[@]}")" "$reps" "$target" "$before" "$(load)"
}

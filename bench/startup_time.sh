#!/usr/bin/env bash
# Start-up time of the main program: from the process's start until the main
# frame is shown with the start design painted, measured by the program
# itself (TRV_STARTUP_PROBE makes the work area's first paint of a design
# write "TRV_STARTUP_PROBE painted <seconds> s" to stderr). The staged
# program runs RUNS times (default 10) under Xvfb with an empty home folder
# that holds only a settings file past its first start, and is ended after
# each paint. Prints every run, the median and the maximum. Target: under
# one second. Not a test; it never fails a build.
#
#   bench/startup_time.sh [build folder]     (default: build; RUNS=n to change the count)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
program=$build/stage/bin/Trelvic2
runs=${RUNS:-10}
[ -x "$program" ] || { echo "startup_time: $program not built (cmake --build $build --target Trelvic2)" >&2; exit 1; }
defaults=$here/../resources/res/default_config.xml
[ -f "$defaults" ] || { echo "startup_time: $defaults is missing" >&2; exit 1; }

# Without a display, run the whole measurement inside one Xvfb.
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "startup_time: no display and no xvfb-run (apt-get install xvfb)" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$build"
fi

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The default settings, past the first start (no cutter selection) and
# without an update check.
sed -e 's|<FirstTime>[^<]*</FirstTime>|<FirstTime>0</FirstTime>|' \
    -e 's|<UpdateFeedURL>[^<]*</UpdateFeedURL>|<UpdateFeedURL></UpdateFeedURL>|' "$defaults" > "$work/config.xml"

times=()
for ((i = 1; i <= runs; i++)); do
  home=$work/home
  rm -rf "$home"
  mkdir -p "$home/.Trelvic2"
  cp "$work/config.xml" "$home/.Trelvic2/config.xml"
  log=$work/run$i.log
  HOME=$home TRV_STARTUP_PROBE=1 "$program" >"$work/out$i.log" 2>"$log" &
  pid=$!
  seconds=
  for ((t = 0; t < 3000; t++)); do   # up to 30 s
    if line=$(grep -m1 '^TRV_STARTUP_PROBE painted' "$log" 2>/dev/null); then
      seconds=$(echo "$line" | awk '{print $3}')
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  kill -TERM "$pid" 2>/dev/null || true
  for ((t = 0; t < 500; t++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  if [ -z "$seconds" ]; then
    echo "run $i: no painted start design (stderr follows)" >&2
    tail -20 "$log" >&2
    exit 1
  fi
  printf 'run %2d: %s s\n' "$i" "$seconds"
  times+=("$seconds")
done

printf '%s\n' "${times[@]}" | sort -n | awk -v runs="$runs" '
  { t[NR] = $1 }
  END {
    median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "start-up to the painted start design, %d runs: median %.3f s, max %.3f s (target < 1 s)\n", runs, median, t[NR]
  }'

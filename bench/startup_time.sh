#!/usr/bin/env bash
# Start-up of the main program, four ways side by side in one run:
#   first   - the very first start: an empty home folder, so the default
#             settings (help pane shown) and the cutter setup dialog, which
#             the script leaves open;
#   shown   - a later start with the inline help pane shown (the default
#             settings past the first start);
#   hidden  - the pane hidden (showInlineHelp 0);
#   no web  - the pane shown, but the program without its web engine (a copy
#             of the staged tree without lib/Trelvic2/trv_web_engine.so).
# Each run starts the staged program once per way, in rotating order, with
# an empty home folder that holds only a settings file past its first start
# (nothing at all for the first start).
# The program measures itself (TRV_STARTUP_PROBE, platform/startup_probe.h):
# the time from the process's start to the work area's first paint of the
# start design, the shared libraries mapped then, when the web engine was
# loaded and when the help pane made its web view. After the paint (and the
# web view's page) have settled, the script reads the peak memory of the
# program and of the helper processes it started (WebKit's), then ends them.
#
# Reports the load, per way the median and range of the start-up time, the
# libraries at the paint, the peak memory; the ratios first / shown (target:
# at most 1.2), hidden / no web (target: within 10 %) and shown / no web;
# and, for the first start and the shown pane, in how many runs the design
# was painted before the web engine was loaded (target: every run). Not a
# test; it never fails a build, but it stops with an error when the program
# does not paint.
#
#   bench/startup_time.sh [build folder]     (default: build; RUNS=n runs, default 5; SETTLE=s, default 2)
set -euo pipefail

script=startup_time
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
stage=$build/stage
program=$stage/bin/Trelvic2
runs=${RUNS:-5}
settle=${SETTLE:-2}
[ -x "$program" ] || { echo "$script: $program not built (cmake --build $build --target Trelvic2)" >&2; exit 1; }
defaults=$here/../resources/res/default_config.xml
[ -f "$defaults" ] || { echo "$script: $defaults is missing" >&2; exit 1; }

# Without a display, run the whole measurement inside one Xvfb.
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "$script: no display and no xvfb-run (apt-get install xvfb)" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$build"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The default settings, past the first start (no cutter selection) and
# without an update check; the pane shown or hidden.
for help in 1 0; do
  sed -e 's|<FirstTime>[^<]*</FirstTime>|<FirstTime>0</FirstTime>|' \
      -e 's|<UpdateFeedURL>[^<]*</UpdateFeedURL>|<UpdateFeedURL></UpdateFeedURL>|' \
      -e "s|<showInlineHelp>[^<]*</showInlineHelp>|<showInlineHelp>$help</showInlineHelp>|" \
      "$defaults" > "$work/config$help.xml"
done

# The program without its web engine.
ways=(first shown hidden)
if [ -f "$stage/lib/Trelvic2/trv_web_engine.so" ]; then
  cp -a "$stage" "$work/noweb"
  rm "$work/noweb/lib/Trelvic2/trv_web_engine.so"
  ways+=(noweb)
else
  echo "$script: $stage has no web engine module: the run without a web engine is left out" >&2
fi

# The process's descendants (the web engine's helpers), one pid a line.
descendants() {
  local parent=$1 child
  for child in $(awk -v p="$parent" '$4 == p { print $1 }' /proc/[0-9]*/stat 2>/dev/null | sort -u); do
    echo "$child"
    descendants "$child"
  done
}
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# moment LOG NAME SECONDS: the time of the probe's moment NAME, waiting up
# to SECONDS (wall clock) for it; "-" when it did not come.
moment() {
  local line until=$((SECONDS + $3))
  while ((SECONDS < until)); do
    if line=$(grep -m1 "^TRV_STARTUP_PROBE $2 " "$1" 2>/dev/null); then
      echo "$line" | awk '{print $3}'
      return
    fi
    sleep 0.01
  done
  echo -
}

# start WAY RUN: one start; appends "way painted libraries webview main_kib helpers_kib helpers maps webengine"
# to $work/results.
start() {
  local way=$1 run=$2 bin=$program config=$work/config1.xml home log pid line painted libs webview webengine
  [ "$way" = noweb ] && bin=$work/noweb/bin/Trelvic2
  [ "$way" = hidden ] && config=$work/config0.xml
  home=$work/home
  rm -rf "$home"
  mkdir -p "$home"
  if [ "$way" != first ]; then
    mkdir -p "$home/.Trelvic2"
    cp "$config" "$home/.Trelvic2/config.xml"
  fi
  log=$work/$way$run.log
  HOME=$home TRV_STARTUP_PROBE=1 "$bin" >"$work/out.log" 2>"$log" &
  pid=$!
  pids=("$pid")
  painted=
  # Deadlines in wall-clock seconds: on a loaded machine a poll takes far
  # longer than its sleep.
  local until=$((SECONDS + 60))
  while ((SECONDS < until)); do
    if line=$(grep -m1 '^TRV_STARTUP_PROBE painted' "$log" 2>/dev/null); then
      painted=$(echo "$line" | awk '{print $3}')
      libs=$(echo "$line" | awk '{print ($6 == "libraries") ? $5 : "-"}')
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  if [ -z "$painted" ]; then
    echo "$script: $way run $run: no painted start design (stderr follows)" >&2
    tail -20 "$log" >&2
    exit 1
  fi
  webview=- webengine=-
  if [ "$way" = shown ] || [ "$way" = first ]; then
    webengine=$(moment "$log" webengine 30)
    webview=$(moment "$log" webview 30)
  fi
  sleep "$settle"
  local main helpers=0 count=0 h maps
  main=$(peak_kib "$pid")
  maps=$(grep -o '/[^ ]*\.so[^ ]*' "/proc/$pid/maps" 2>/dev/null | sort -u | wc -l)
  for h in $(descendants "$pid"); do
    helpers=$((helpers + $(peak_kib "$h"))) count=$((count + 1))
    pids+=("$h")
  done
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  until=$((SECONDS + 5))
  while ((SECONDS < until)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  wait "$pid" 2>/dev/null || true
  pids=()
  echo "$way $painted $libs $webview $main $helpers $count $maps $webengine" >> "$work/results"
  printf '  run %d %-6s: painted %s s, %s libraries at the paint, web engine %s s, web view %s s, peak %d MiB + %d MiB in %d helpers, %d libraries at the end\n' \
    "$run" "$way" "$painted" "$libs" "$webengine" "$webview" $((main / 1024)) $((helpers / 1024)) "$count" "$maps"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 1; i <= runs; i++)); do
  n=${#ways[@]}
  for ((k = 0; k < n; k++)); do
    start "${ways[$(((i + k) % n))]}" "$i"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# column WAY N: the Nth field of that way's results, one a line.
column() { awk -v w="$1" -v n="$2" '$1 == w { print $n }' "$work/results"; }
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f-%.3f", v[1], v[NR] }'; }
echo "start-up to the painted start design, $runs runs each:"
for way in "${ways[@]}"; do
  printf '  %-6s: median %s s (%s), libraries at the paint %s, at the end %s, peak memory %s MiB + %s MiB in %s helper processes\n' \
    "$way" "$(column "$way" 2 | median)" "$(column "$way" 2 | range)" "$(column "$way" 3 | sort -u | tr '\n' ' ' | sed 's/ $//')" \
    "$(column "$way" 8 | median | cut -d. -f1)" "$(column "$way" 5 | awk '{print $1 / 1024}' | median | cut -d. -f1)" \
    "$(column "$way" 6 | awk '{print $1 / 1024}' | median | cut -d. -f1)" "$(column "$way" 7 | median | cut -d. -f1)"
done
if [[ " ${ways[*]} " == *" noweb "* ]]; then
  base=$(column noweb 2 | median)
  printf 'hidden / no web: %s (target <= 1.10); shown / no web: %s\n' \
    "$(awk -v a="$(column hidden 2 | median)" -v b="$base" 'BEGIN { printf "%.3f", a / b }')" \
    "$(awk -v a="$(column shown 2 | median)" -v b="$base" 'BEGIN { printf "%.3f", a / b }')"
fi
printf 'first / shown: %s (target <= 1.20)\n' \
  "$(awk -v a="$(column first 2 | median)" -v b="$(column shown 2 | median)" 'BEGIN { printf "%.3f", a / b }')"
for way in first shown; do
  if [ "$(column "$way" 9 | grep -vc -- '^-$' || true)" -gt 0 ]; then
    printf '%s: web engine loaded at %s s, web view made at %s s (medians); design painted before the web engine in %s of %s runs\n' \
      "$way" "$(column "$way" 9 | grep -v -- '^-$' | median)" "$(column "$way" 4 | grep -v -- '^-$' | median)" \
      "$(awk -v w="$way" '$1 == w && $9 != "-" && $2 + 0 < $9 + 0' "$work/results" | wc -l)" "$runs"
  else
    printf '%s: the web engine was not loaded in any run\n' "$way"
  fi
done

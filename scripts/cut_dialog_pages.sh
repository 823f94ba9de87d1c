#!/usr/bin/env bash
# Pictures of every page of the cut dialog for review, beside
# screenshot.sh: starts the staged program under a virtual display with a
# fresh settings folder (the generic HP-GL cutter writing a plot file) and
# a design in three colours, presses the cut key (I), and for each page
# grabs the screen, then switches to the next page with Ctrl+Page Down as a
# user would. A page is grabbed only once the screen shows it: the grab is
# repeated until it differs from the previous page's (at most
# PAGE_WAIT_TRIES times, half a second apart), then once more after
# PAGE_SETTLE seconds, when the preview the page change asked for is shown.
# The program is stopped afterwards; nothing is cut. PAGE_KEY replaces the
# page key. Known limit: the dialog opens with the focus in the copies
# field, and GTK's spin button takes Ctrl+Page Down itself (Ctrl+Tab moves
# the focus among the buttons), so today only the first page comes out; the
# script stops when the key changes nothing.
#   scripts/cut_dialog_pages.sh [build folder] [output folder] [design]
# writes cut_dialog_page1.png ... into the output folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/cut_dialog_pages}
design=$(realpath "${3:-tests/fixtures/import/svg/layered_drawing.svg}")
program="$build/stage/bin/Trelvic2"
[ -x "$program" ] || { echo "cut_dialog_pages.sh: $program is not built" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

source scripts/cut_dialog_home.sh

xvfb-run -a -s "-screen 0 1400x1000x24" bash -c '
  home=$1 program=$2 design=$3 out=$4 press=$5 grab=$6
  HOME="$home" "$program" -FILE "$design" &
  pid=$!
  sleep "${SCREENSHOT_WAIT:-5}"
  python3 "$press" i
  sleep "${SCREENSHOT_WAIT:-5}"
  first="" previous=""
  for page in 1 2 3 4 5 6; do
    shot="$out/cut_dialog_page$page.png"
    for try in $(seq "${PAGE_WAIT_TRIES:-20}"); do
      python3 "$grab" 0 0 1400 1000 "$shot"
      if [ -z "$previous" ] || ! cmp -s "$shot" "$previous"; then break; fi
      sleep 0.5
    done
    # The page is drawn; the preview it asks for is computed and shown
    # again before the picture is taken.
    sleep "${PAGE_SETTLE:-2}"
    python3 "$grab" 0 0 1400 1000 "$shot"
    if [ -n "$previous" ] && { cmp -s "$shot" "$previous" || cmp -s "$shot" "$first"; }; then
      rm -f "$shot"   # no further page: the keys wrapped round or did nothing
      break
    fi
    echo "cut_dialog_pages.sh: wrote $shot"
    [ -n "$first" ] || first="$out/first.png"
    [ -f "$first" ] || cp "$shot" "$first"
    previous=$shot
    python3 "$press" "${PAGE_KEY:-Control_L+Page_Down}"
  done
  rm -f "$first"
  kill -TERM "$pid"
  wait "$pid" || true
' _ "$home" "$program" "$design" "$out" "$PWD/scripts/press_key.py" "$PWD/scripts/grab_window.py"

#!/usr/bin/env bash
# Pictures of every page of the cut dialog for review, beside
# screenshot.sh: starts the staged program under a virtual display with a
# fresh settings folder and a design in three colours, presses the cut key
# (I), and for each page grabs the screen, then turns to the next page with
# Ctrl+Page Down as a user would. The cutter is the Roland GR-640 writing a
# plot file, whose plug-in adds a page of its own after the dialog's three
# (CUTTER_MAKE and CUTTER_MODEL name another cutter of drivers.pkg).
# The dialog opens with the focus in the copies field, whose spin button
# keeps Ctrl+Page Down for itself; so the script first clicks the first
# page's tab, as a user would, which gives the tabs the focus and leaves
# the page as it is. The dialog is found by its title (DIALOG_TITLE, "Cut
# design"); the tab lies TAB_X, TAB_Y pixels into it.
# A page is grabbed only once the screen shows it: the grab is repeated
# until it differs from the previous page's (at most PAGE_WAIT_TRIES times,
# half a second apart), then once more after PAGE_SETTLE seconds, when the
# preview the page change asked for is shown. The script stops when the
# key wraps round to the first page or changes nothing. The program is
# stopped afterwards; nothing is cut. PAGE_KEY replaces the page key.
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

export CUTTER_MAKE=${CUTTER_MAKE:-Roland} CUTTER_MODEL=${CUTTER_MODEL:-GR-640}
source scripts/cut_dialog_home.sh

xvfb-run -a -s "-screen 0 1400x1000x24" bash -c '
  home=$1 program=$2 design=$3 out=$4 press=$5 grab=$6 click=$7
  HOME="$home" "$program" -FILE "$design" &
  pid=$!
  sleep "${SCREENSHOT_WAIT:-5}"
  python3 "$press" i
  sleep "${SCREENSHOT_WAIT:-5}"
  corner=$(xwininfo -name "${DIALOG_TITLE:-Cut design}" |
           awk "/Absolute upper-left X/ {x = \$4} /Absolute upper-left Y/ {y = \$4} END {print x, y}")
  read -r dx dy <<<"$corner"
  if [ -z "$dx" ]; then
    echo "cut_dialog_pages.sh: no window \"${DIALOG_TITLE:-Cut design}\"" >&2
    kill -TERM "$pid"
    exit 1
  fi
  python3 "$click" $((dx + ${TAB_X:-30})) $((dy + ${TAB_Y:-14}))
  sleep 1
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
' _ "$home" "$program" "$design" "$out" "$PWD/scripts/press_key.py" "$PWD/scripts/grab_window.py" \
  "$PWD/scripts/click_at.py"

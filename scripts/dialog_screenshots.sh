#!/usr/bin/env bash
# Screenshots of the main program's dialogs for review: runs the dialog
# tests that open each dialog under a virtual display; while
# TRV_DIALOG_SHOTS names a folder, the tests' modal hook grabs every dialog
# class once, as <class>.png, when it first shows.
#   scripts/dialog_screenshots.sh [build folder] [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/dialogs}
tests="$build/tests/test_dlg_gui"
[ -x "$tests" ] || { echo "dialog_screenshots.sh: $tests is not built" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
TRV_DIALOG_SHOTS="$out" TRV_GRAB_WINDOW="$PWD/scripts/grab_window.py" \
  xvfb-run -a -s "-screen 0 1600x1200x24" "$tests" \
  --gtest_filter='JobInfoDialog.ASetDate*:MetricDialog.Opens*:SignSizeDialog.Opens*:TileDialog.Shows*:CutLivePreview.OpeningShowsTheFirstPreview:PlotterPluginPage.ThirdPage*'
ls "$out"

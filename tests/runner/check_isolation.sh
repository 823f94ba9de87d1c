#!/usr/bin/env bash
# Runs the misbehaving tests of leftovers_guitest.cpp and checks that each one
# fails by name while the test after it passes. Usage: check_isolation.sh PROGRAM
set -uo pipefail
program=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
ulimit -c 0 # the crash below leaves no core file

expect() { # expect TEXT: the output holds TEXT
  if ! grep -qF -- "$1" "$out"; then
    echo "missing in the output: $1" >&2
    status=1
  fi
}

TRV_TEST_TIME_LIMIT=3 "$program" --gtest_also_run_disabled_tests --gtest_filter='DISABLED_Leftovers.*' >"$out" 2>&1
rc=$?
cat "$out"
[ "$rc" -ne 0 ] || { echo "the program passed although tests misbehaved" >&2; status=1; }
expect "[  FAILED  ] DISABLED_Leftovers.LeavesAFrame ("
expect "wxFrame \"Frame left behind\""
expect "[       OK ] DISABLED_Leftovers.StartsWithoutTheFrame ("
expect "[       OK ] DISABLED_Leftovers.ChangesTheProcess ("
expect "[       OK ] DISABLED_Leftovers.StartsWithTheProcessBack ("
expect "[  FAILED  ] DISABLED_Leftovers.LeavesAChildProcess ("
expect "left child processes running (they were killed):"
expect "[       OK ] DISABLED_Leftovers.IsNotBlamedForTheChild ("
expect "[ TIMEOUT  ] DISABLED_Leftovers.HangsInAModalDialog is still running"
expect "[  FAILED  ] DISABLED_Leftovers.HangsInAModalDialog ("
expect "[       OK ] DISABLED_Leftovers.RunsAfterTheHang ("

"$program" --gtest_also_run_disabled_tests --gtest_filter='DISABLED_Crash.*' >"$out" 2>&1
rc=$?
cat "$out"
[ "$rc" -ne 0 ] || { echo "the program passed although a test crashed" >&2; status=1; }
expect "[  CRASH   ] DISABLED_Crash.Crashes crashed"
exit "$status"

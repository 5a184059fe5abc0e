#!/usr/bin/env bash
# `quenbrix --version` answers on standard output with exit status 0 where there is no display at all:
# it must not start Qt, which would fail for want of a platform.
# Usage: version_test.sh QUENBRIX EXPECTED_LINE
set -euo pipefail
program=$1
expected=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status; stderr: $(cat "$work/err")" >&2; exit 1; }
[ "$(cat "$work/out")" = "$expected" ] || { echo "FAIL: printed '$(cat "$work/out")', not '$expected'" >&2; exit 1; }
[ ! -s "$work/err" ] || { echo "FAIL: wrote to stderr: $(cat "$work/err")" >&2; exit 1; }
echo "PASS: $expected"

#!/usr/bin/env bash
# `quenbrix --version` and `quenbrix --help` answer on standard output with exit status 0, where there
# is no display at all (they must not start Qt, which would abort for want of a platform) and where
# there is one (they must not open a window, which would never end by itself).
# Usage: version_test.sh QUENBRIX EXPECTED_VERSION_LINE
set -euo pipefail
program=$1
expected=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the program with the arguments given, with no display or with the offscreen one.
answer() {
    local display=$1
    shift
    local status=0
    if [ "$display" = none ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@" >"$work/out" 2>"$work/err" ||
            status=$?
    else
        env QT_QPA_PLATFORM=offscreen timeout 20 "$program" "$@" >"$work/out" 2>"$work/err" || status=$?
    fi
    [ "$status" -eq 0 ] || { echo "FAIL: $* ($display): exit status $status; stderr: $(cat "$work/err")" >&2; exit 1; }
    [ ! -s "$work/err" ] || { echo "FAIL: $* ($display): wrote to stderr: $(cat "$work/err")" >&2; exit 1; }
}

for display in none offscreen; do
    answer "$display" --version
    [ "$(cat "$work/out")" = "$expected" ] ||
        { echo "FAIL: --version ($display) printed '$(cat "$work/out")', not '$expected'" >&2; exit 1; }
    for option in --help -h; do
        answer "$display" "$option"
        [ "$(head -n 1 "$work/out")" = "Usage: quenbrix [FILE...]" ] ||
            { echo "FAIL: $option ($display) printed: $(cat "$work/out")" >&2; exit 1; }
        grep -q '^Decodes the .* members of each FILE in a window\.$' "$work/out" ||
            { echo "FAIL: $option ($display) does not say what it decodes: $(cat "$work/out")" >&2; exit 1; }
    done
done
echo "PASS: $expected; --help and -h print the usage, with and without a display"

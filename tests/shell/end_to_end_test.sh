#!/usr/bin/env bash
# The real program on a real X server: quenbrix starts under Xvfb with a sample file on its command line,
# writes the decoded member (the same bytes as GNU uudecode gives), closes on Alt+X, writes its settings
# file beside the executable and exits with 0; started again, it opens where it was left. Without a
# window manager the window itself measures 529 x 295; under one (openbox) the frame it adds does. The
# program's directory and a second copy of the sample are named with a byte that is not UTF-8 (Latin-1
# e acute): the names must reach the files as the bytes they are.
# Usage: end_to_end_test.sh QUENBRIX SAMPLE UUDECODE OPENBOX
set -euo pipefail
program=$1
sample=$2
uudecode=$3
openbox=$4

work=$(mktemp -d)
xvfb_pid=
openbox_pid=
quenbrix_pid=
cleanup() {
    [ -n "$quenbrix_pid" ] && kill "$quenbrix_pid" 2>/dev/null || true
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/quenbrix.log" ] && sed 's/^/quenbrix: /' "$work/quenbrix.log" >&2
    exit 1
}

# Waits up to 60 s (sanitizer builds start slowly) for the command to succeed.
wait_for() {
    for _ in $(seq 600); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# The program in a directory of its own, with its help file.
e_acute=$'\xe9'
bin="$work/bin$e_acute"
odd="$work/d${e_acute}p"
mkdir -p "$bin" "$work/in" "$odd" "$work/expected" "$work/run"
chmod 700 "$work/run"
cp "$program" "$bin/quenbrix"
cp "$(dirname "$program")/QUENBRIX.HLP" "$bin/"
cp "$sample" "$work/in/"
input="$work/in/$(basename "$sample")"
odd_input="$odd/caf$e_acute.eml"
cp "$sample" "$odd_input"
(cd "$work/expected" && "$uudecode" "$input")
member=$(ls "$work/expected")
[ -n "$member" ] || fail "uudecode found no member in $sample"

Xvfb -displayfd 5 -screen 0 800x600x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR="$work/run"
root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')

# Starts the program with the given arguments, from a subshell that records its exit status.
start() {
    rm -f "$work/pid" "$work/status"
    (
        "$bin/quenbrix" "$@" >"$work/quenbrix.log" 2>&1 &
        echo $! >"$work/pid"
        status=0
        wait $! || status=$?
        echo "$status" >"$work/status"
    ) &
    wait_for test -s "$work/pid" || fail "quenbrix did not start"
    quenbrix_pid=$(cat "$work/pid")
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quenbrix$' | head -n 1)
    [ -n "$window" ] || fail "no window titled Quenbrix"
}

# The size of a window with everything around it: that of its ancestor just below the root window,
# which is the window manager's frame when there is one and the window itself when there is none.
outer_size() {
    local id=$1 parent
    while parent=$(xwininfo -tree -id "$id" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p') &&
        [ -n "$parent" ] && [ "$((parent))" -ne "$((root))" ]; do
        id=$parent
    done
    xwininfo -id "$id" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }'
}

# True once the window's outer size is 529 x 295; the window manager frames it a moment after it shows.
outer_size_is_right() {
    measured=$(outer_size "$window")
    [ "$measured" = 529x295 ]
}

# True once a window manager has announced itself on the root window.
window_manager_runs() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Closes the window with Alt+X and expects the program to end with status 0.
close_with_alt_x() {
    # Without a window manager nobody gives the window the keyboard focus, so it is given directly.
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers alt+x
    wait_for test -s "$work/status" || fail "quenbrix still runs after Alt+X"
    quenbrix_pid=
    status=$(cat "$work/status")
    [ "$status" -eq 0 ] || fail "quenbrix exited with $status"
}

start "$input" "$odd_input"
wait_for outer_size_is_right || fail "without a window manager the window measures $measured, not 529x295"
wait_for cmp -s "$work/expected/$member" "$work/in/$member" || fail "$member was not decoded"
wait_for cmp -s "$work/expected/$member" "$odd/$member" || fail "$member was not decoded beside $odd_input"
# Moved where no first start would put it; the second start must open there.
xdotool windowmove --sync "$window" 123 77
close_with_alt_x
settings="$bin/quenbrix.INI"
[ -f "$settings" ] || fail "no settings file beside the executable"
grep -qx 'Top=77' "$settings" && grep -qx 'Left=123' "$settings" || fail "position not saved: $(cat "$settings")"

start
position=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Position: \([0-9-]*,[0-9-]*\).*/\1/p')
[ "$position" = "123,77" ] || fail "the second start opened at $position, not at 123,77"
close_with_alt_x

"$openbox" --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
wait_for window_manager_runs || fail "openbox did not start: $(cat "$work/openbox.log")"
start
wait_for outer_size_is_right || fail "under openbox the window and its frame measure $measured, not 529x295"
close_with_alt_x
echo "PASS: $member decoded (also beside a name that is not UTF-8), Alt+X closed the window with exit" \
    "status 0, the position survived a restart, the outer size is 529x295 with and without a window manager"

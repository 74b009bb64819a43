#!/usr/bin/env bash
# window_input.sh PROBE: the window's input as a program reads it, on its own
# virtual X display. PROBE (window_probe) prints each typed key, each change
# of a held key, each change of the mouse and the first mouse event. Exit status: 0 passed, 1 failed
# (also when a tool is missing).
set -u
source "$(dirname "$0")/window_lib.sh"
probe=$(realpath "$1")
name=window_probe
need_tools Xvfb xdotool


start_display 1280x1024 "$work"
# The pointer rests where the window will open, in the middle of the screen.
xdotool mousemove 640 512
if ! launch "$work" "$work/out.txt" "$work/err.txt" "$probe"; then
    fail "the probe's window did not appear"
    cat "$work/err.txt"
    exit 1
fi
xdotool windowfocus --sync "$window"

# Each step: act, give the probe a few frames, then look at what it printed.
seen=0
step() {
    "$@"
    sleep 0.3
    tail -n +$((seen + 1)) "$work/out.txt" >"$work/step.txt"
    seen=$(wc -l <"$work/out.txt")
}
has() { grep -qx "$1" "$work/step.txt" || fail "after $2: no \"$1\" in: $(tr '\n' '|' <"$work/step.txt")"; }
lacks() { grep -q "$1" "$work/step.txt" && fail "after $2: \"$1\" in: $(tr '\n' '|' <"$work/step.txt")"; }

# A window opened under a resting pointer sees no mouse until it moves.
step sleep 1
lacks "mouse" "the window opened under a resting pointer"
step xdotool mousemove 641 512
has "mouse seen" "the pointer's first move"

step xdotool type ab
has "key 97" "typing ab"
has "key 98" "typing ab"
has "down 0x41" "typing ab" # held by the capital's code, even for a tap
has "down 0x42" "typing ab"

step xdotool key Return
has "key 13" "Enter"
has "down 0x0D" "Enter"

step xdotool key Up
grep -A1 -x "key 0" "$work/step.txt" | grep -qx "key 72" || fail "Up did not queue 0 then 72"
has "down 0x26" "Up"

step xdotool key F12
lacks "key\|down" "F12"
grep -q "saved window_probe-001.png" "$work/step.txt" || fail "F12 did not say it saved window_probe-001.png"
[ -f "$work/window_probe-001.png" ] || fail "F12 saved no window_probe-001.png"

step xdotool key F11
lacks "key\|down" "F11"
step xdotool key alt+Return
lacks "key\|down 0x0D" "Alt+Enter"

# At twice the size, with 32-row bars above and below, the mouse is still
# reported in the probe's own pixels, and not at all over a bar.
step xdotool windowmove "$window" 0 0 windowsize "$window" 1280 1024 mousemove --window "$window" 700 100
has "mouse 350 34 0" "a move at (700, 100) of the doubled window"
step xdotool keydown shift mousedown 1 sleep 0.1 mouseup 1 keyup shift
has "mouse 350 34 9" "a Shift+click" # left 1 + Shift 8
has "mouse 350 34 8" "a Shift+click's release"
step xdotool mousemove --window "$window" 700 10
lacks "mouse" "a move over the bar"
step xdotool mousemove --window "$window" 0 500
has "mouse 0 234 0" "a move at the left edge"

step xdotool key Escape
has "key 27" "Esc"
expect_exit_0 "Esc" "$work/out.txt" "$work/err.txt"

if [ "$failures" -eq 0 ]; then
    echo "PASSED: the window's input"
    exit 0
fi
exit 1

#!/usr/bin/env bash
# window_gamepad.sh DRIVER CASTRUN: a game controller in a real window, on its
# own virtual X display. DRIVER (window_gamepad) plays a program with SDL's
# virtual joystick, which lives in its process: buttons, sticks, unplugging
# and plugging in again at fixed frames, some keyboard keys on top, F9
# recording the run and F12 saving the picture. The picture must be
# castrun's for the same held keys and mouse events, and castrun's replay of
# the recording must give it too. Exit status: 0 passed, 1 failed.
set -u
source "$(dirname "$0")/window_lib.sh"
driver=$(realpath "$1") castrun=$(realpath "$2")
name=window_gamepad
need_tools Xvfb compare
start_display 1280x1024 "$work"
export CAST_SEED=2

# check PROGRAM FRAMES SCRIPT: the driver's picture for PROGRAM, taken at
# frame FRAMES + 1, against castrun's after FRAMES frames of SCRIPT.
check() {
    local program=$1 frames=$2 dir="$work/$1" try status=0
    echo "$program with a game controller"
    for try in 1 2 3; do
        rm -rf "$dir" && mkdir -p "$dir"
        (cd "$dir" && exec "$driver" "$program") >"$dir/out.txt" 2>"$dir/err.txt"
        status=$?
        # A start that found no display is tried again (see launch in window_lib.sh).
        if [ "$status" -eq 1 ] && [ "$try" -lt 3 ] && grep -q "no display to open a window on" "$dir/err.txt"; then
            echo "  retrying the start: no display: $(head -n1 "$dir/err.txt")"
            continue
        fi
        break
    done
    printf '%s\n' "$3" >"$dir/expected.script"
    [ "$status" -eq 0 ] || { fail "$program: the driver ended with $status: $(cat "$dir/err.txt")"; return; }
    grep -qi "X error" "$dir/err.txt" && fail "$program: an X error: $(cat "$dir/err.txt")"
    local shot="$dir/window_gamepad-001.png" recording="$dir/window_gamepad-001.script"
    [ -f "$shot" ] || { fail "$program: F12 saved no picture: $(cat "$dir/out.txt" "$dir/err.txt")"; return; }
    [ -f "$recording" ] || { fail "$program: F9 recorded nothing: $(cat "$dir/out.txt")"; return; }
    (cd "$dir" && "$castrun" "$program" --seed 2 --script expected.script --frames "$frames" \
        --png expected.png) || { fail "$program: castrun failed on the expected script"; return; }
    (cd "$dir" && "$castrun" "$program" --seed 2 --script "$recording" --frames "$frames" \
        --png replay.png) || { fail "$program: castrun could not replay the recording"; return; }
    local differing
    differing=$(compare -metric AE "$dir/expected.png" "$shot" null: 2>&1)
    [ "$differing" = 0 ] ||
        fail "$program: the window's picture differs from castrun's for the same keys in $differing pixels"
    differing=$(compare -metric AE "$dir/replay.png" "$shot" null: 2>&1)
    [ "$differing" = 0 ] ||
        fail "$program: the replay of the recording differs from the window's picture in $differing pixels"
    cat "$dir/out.txt"
}

# The d-pad, A (X), the left stick (Left), the d-pad with the keyboard's Up,
# unplugged with Up still on the keyboard, plugged in again, Y (Z), unplugged
# while Y is held.
check blockcast 55 "2
17 Up
5 X
5 Left
10 Up
5
5 Z
6"

# Typed keys: A types a, X types w, the left trigger types r, once a press;
# Start types nothing; Back types Esc and ends it at frame 16.
check polycast 13 "2
1 type=a
2
1 type=w
1
1 type=r
5"
grep -q "ended at frame 16" "$work/polycast/out.txt" 2>/dev/null ||
    fail "polycast did not end when Back typed Esc at frame 16"

# The right stick moves the pointer from the middle, 12 pixels a frame at full
# deflection, and rests within the dead zone; A holds the left button; Back
# types Esc and ends it at frame 30.
check voxelmouse 27 "2
1 mouse=412,300,0
1 mouse=424,300,0
1 mouse=436,300,0
1 mouse=448,300,0
1 mouse=460,300,0
1 mouse=460,288,0
1 mouse=460,276,0
1 mouse=460,264,0
3
6 mouse=460,264,1
8 mouse=460,264,0"
grep -q "ended at frame 30" "$work/voxelmouse/out.txt" 2>/dev/null ||
    fail "voxelmouse did not end when Back typed Esc at frame 30"

# The right stick's pointer moves alike in all four directions: held at a
# small and a large deflection each way, and mostly down with a little to
# either side, it ends within a pixel of deflection x 12 pixels x frames
# (each frame's step cut to a whole pixel would lose a pixel a frame to the
# right and down and gain one to the left and up).
echo "the right stick's pointer, each way"
pointer_out="$work/pointer.txt"
for try in 1 2 3; do
    "$driver" pointer >"$pointer_out" 2>"$work/pointer-err.txt" && break
    if [ "$try" -lt 3 ] && grep -q "no display to open a window on" "$work/pointer-err.txt"; then
        echo "  retrying the start: no display: $(head -n1 "$work/pointer-err.txt")"
        continue
    fi
    fail "pointer: the driver failed: $(cat "$work/pointer-err.txt")"
    break
done
cases=$(grep -c '^case ' "$pointer_out")
[ "$cases" -eq 11 ] || fail "pointer: $cases of 11 cases ran: $(cat "$pointer_out" "$work/pointer-err.txt")"
while read -r _ ax ay frames _ x0 y0 _ x1 y1; do
    verdict=$(awk -v ax="$ax" -v ay="$ay" -v n="$frames" -v dx=$((x1 - x0)) -v dy=$((y1 - y0)) 'BEGIN {
        ix = ax / 32767 * 12 * n; iy = ay / 32767 * 12 * n
        ex = dx - ix; ey = dy - iy
        if (ex < 0) ex = -ex; if (ey < 0) ey = -ey
        printf "%s moved (%d, %d), ideal (%.1f, %.1f)", (ex <= 1 && ey <= 1) ? "ok" : "off", dx, dy, ix, iy }')
    echo "  stick ($ax, $ay) for $frames frames: $verdict"
    case $verdict in ok*) ;; *) fail "pointer: stick ($ax, $ay) for $frames frames $verdict" ;; esac
done < <(grep '^case ' "$pointer_out")

[ "$failures" -eq 0 ] && echo "PASSED: blockcast, polycast and voxelmouse played with a game controller"
[ "$failures" -eq 0 ]

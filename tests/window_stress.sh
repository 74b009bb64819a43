#!/usr/bin/env bash
# window_stress.sh CYCLES EXE:END_KEY[:ENDS]...: what a desktop does to a
# window, done to each program on a virtual X display with a window manager
# (openbox).
#
# Each cycle resizes the window, maximises it and back, makes it 1 x 1 and
# then larger than the screen, toggles fullscreen (F11, then through the
# window manager), minimises it and brings it back. The program must run on
# through all of it. While minimised it must run no frames: CAST_WINDOW_STATS
# makes it log the frames run when it is minimised and when it is restored,
# and the two must be equal; nor may it use CPU time meanwhile. At the end
# its end key must end it with status 0, and it must never report an X error.
# ENDS more runs of the program are each started, resized, and ended by the
# end key at once: the moment a window that waits for events used to die with
# BadWindow (X_SendEvent), about one run in six.
#
# Each program starts in an empty folder (bspcast finds its castle itself and,
# while nothing moves, waits for events without drawing). A start
# that finds no display is tried again (see window_lib.sh); a cycle never is:
# a fault that comes once fails the test. Exit status: 0 passed, 1 failed.
set -u
source "$(dirname "$0")/window_lib.sh"
cycles=$1
shift
need_tools Xvfb xdotool xwininfo wmctrl openbox
name=""

screen_w=1280 screen_h=1024
start_display "${screen_w}x${screen_h}" "$work"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
helper_pid=$!
for _ in $(seq 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.05
done
wmctrl -m >/dev/null 2>&1 || { fail "the window manager did not start"; exit 1; }
export CAST_WINDOW_STATS=1

settle=0.1
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$program_pid/stat"; }
# Lines of the program's log that match $1.
log_count() { grep -c "$1" "$err"; }
# Waits up to 3 s for the log to have $2 lines matching $1.
wait_log() {
    for _ in $(seq 60); do
        [ "$(log_count "$1")" -ge "$2" ] && return 0
        sleep 0.05
    done
    return 1
}
# act WHAT COMMAND...: one thing done to the window; the program must live on.
act() {
    local what=$1
    shift
    "$@" >>"$work/tools.log" 2>&1
    sleep "$settle"
    kill -0 "$program_pid" 2>/dev/null && return 0
    fail "$name ended when $what (cycle $cycle)"
    sed 's/^/    /' "$err"
    return 1
}

# One cycle; returns 1 when the program has ended.
cycle_once() {
    act "resized" xdotool windowsize "$window" 333 222 || return 1
    act "maximised" wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz || return 1
    act "unmaximised" wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz || return 1
    act "made 1 x 1" xdotool windowsize "$window" 1 1 || return 1
    act "made larger than the screen" xdotool windowsize "$window" 3000 2400 || return 1
    act "activated" xdotool windowactivate --sync "$window" || return 1
    act "F11 made it fullscreen" xdotool key F11 || return 1
    act "the window manager ended fullscreen" wmctrl -i -r "$window" -b toggle,fullscreen || return 1

    # Minimised: it rests, running no frames and using no CPU time.
    local minimised=$((cycle)) at_minimise at_restore before after
    act "minimised" xdotool windowminimize "$window" || return 1
    if ! wait_log "window: minimised after" "$minimised"; then
        fail "$name did not rest when minimised (cycle $cycle)"
    else
        before=$(cpu_ticks)
        sleep 0.4
        after=$(cpu_ticks)
        # One tick (10 ms) of slack for the minimise's own events.
        [ $((after - before)) -le 1 ] ||
            fail "$name used $((after - before)) ticks of CPU time in 0.4 s minimised (cycle $cycle)"
    fi
    act "restored" wmctrl -i -a "$window" || return 1
    if ! wait_log "window: restored after" "$minimised"; then
        fail "$name did not say it was restored (cycle $cycle)"
    else
        at_minimise=$(grep "window: minimised after" "$err" | sed -n "${minimised}s/[^0-9]*\([0-9]*\).*/\1/p")
        at_restore=$(grep "window: restored after" "$err" | sed -n "${minimised}s/[^0-9]*\([0-9]*\).*/\1/p")
        [ "$at_minimise" = "$at_restore" ] ||
            fail "$name ran frames while minimised: $at_minimise before, $at_restore after (cycle $cycle)"
    fi
    act "resized back" xdotool windowsize "$window" 640 480 || return 1
}

# quick_ends N: N runs of the program, each resized and then ended at once.
quick_ends() {
    local run
    for run in $(seq "$1"); do
        if ! launch "$dir" "$out" "$err" "$exe"; then
            fail "no window of $name appeared (quick run $run)"
            cat "$err"
            continue
        fi
        xdotool windowsize "$window" 1280 1024 sleep 0.2 windowsize "$window" 640 480 sleep 0.2 \
            windowactivate --sync "$window" >>"$work/tools.log" 2>&1
        xdotool key "$end_key"
        expect_exit_0 "a resize and $end_key (quick run $run)" "$out" "$err"
    done
}

total=0
for entry in "$@"; do
    IFS=: read -r exe end_key ends <<<"$entry"
    exe=$(realpath "$exe")
    name=$(basename "$exe")
    echo "$name: $cycles cycles, then $end_key${ends:+; then $ends runs each resized and ended}"
    dir="$work/$name"
    mkdir -p "$dir"
    out="$dir/out.txt" err="$dir/err.txt"
    if ! launch "$dir" "$out" "$err" "$exe"; then
        fail "no window of $name appeared"
        cat "$err"
        continue
    fi
    alive=1
    for cycle in $(seq "$cycles"); do
        cycle_once || { alive=0; break; }
        total=$((total + 1))
    done
    [ "$alive" -eq 1 ] || continue
    xdotool windowactivate --sync "$window" >>"$work/tools.log" 2>&1
    xdotool key "$end_key"
    expect_exit_0 "$cycles cycles and $end_key" "$out" "$err"
    quick_ends "${ends:-0}"
done

echo "$total cycles run"
if [ "$failures" -eq 0 ]; then
    echo "PASSED: every program survived what a desktop does to its window"
    exit 0
fi
exit 1

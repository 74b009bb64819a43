#!/usr/bin/env bash
# A recording is finished, its last line written, however the program ends:
# on SIGHUP (the terminal closed) and when the X server goes away, as on the
# close button. On its own virtual X display (Xvfb), driven by xdotool.
#
#   window_record_end.sh PROGRAM_EXE CASTRUN_EXE
#
# For each way of ending: the program starts, F9 records while Up is held,
# and the program is ended with Up still held. The recording must say it was
# recorded, end with a line holding Up (the line still open at the end), and
# be read by castrun.
# Exit status: 0 passed, 1 failed.
set -u
program=$(realpath "$1") castrun=$(realpath "$2")
name=$(basename "$program")
source "$(dirname "$0")/window_lib.sh"
need_tools Xvfb xdotool

for ending in hangup x-server; do
    rm -f "$work"/*.script "$work"/out.txt "$work"/err.txt
    start_display 1024x768 "$work"
    if ! launch "$work" "$work/out.txt" "$work/err.txt" "$program"; then
        fail "$ending: no window of $name appeared"
        continue
    fi
    xdotool windowfocus --sync "$window"
    xdotool key F9
    sleep 0.3
    xdotool keydown Up
    sleep 0.5
    if [ "$ending" = hangup ]; then
        kill -HUP "$program_pid"
    else
        kill "$xvfb_pid"
    fi
    for _ in $(seq 100); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        fail "$ending: $name is still running"
        kill -9 "$program_pid"
    fi
    wait "$program_pid" 2>/dev/null
    echo "$ending: $name ended with status $?; it said: $(cat "$work/out.txt" "$work/err.txt")"
    program_pid=""
    [ "$ending" = hangup ] || { wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""; }
    [ "$ending" = hangup ] && { kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""; }
    script="$work/$name-001.script"
    grep -q "recorded $name-001.script" "$work/out.txt" ||
        fail "$ending: the recording was not finished"
    [ -f "$script" ] || { fail "$ending: no $name-001.script"; continue; }
    last=$(grep -v '^#' "$script" | tail -n1)
    case " $last " in
        *" Up "*) ;;
        *) fail "$ending: the last line, with Up held, is missing (the last is '$last')" ;;
    esac
    "$castrun" "$name" --script "$script" 2>/dev/null || fail "$ending: castrun cannot read the recording"
done

[ "$failures" -eq 0 ] && echo "PASSED: $name's recording finished on a hangup and on a lost X server"
[ "$failures" -eq 0 ]

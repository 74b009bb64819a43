#!/usr/bin/env bash
# A run recorded in a real window (F9) and replayed headless by castrun, on
# its own virtual X display (Xvfb), driven by xdotool.
#
#   window_record.sh --program EXE --castrun EXE --title TITLE --end KEY
#                    [--before XDOTOOL_ARGS] [--do XDOTOOL_ARGS]...
#
# The program starts with no CAST_SEED (the window picks a seed and the
# recording names it); --before acts before F9, so the recording must carry
# the run from its start; F9 starts recording, each --do acts (xdotool
# arguments, e.g. "keydown Up sleep 0.3 keyup Up"), F1 and F2 put the
# overlays on, F9 stops, and F12 saves the picture. Then:
#   - PROGRAM-001.script begins with a comment naming the program and seed;
#   - castrun PROGRAM --seed N --script PROGRAM-001.script --png ends on F12's
#     picture pixel for pixel (the program's picture is still once no key is
#     held, so F12 just after F9 shows what the window showed at F9);
#   - the window shows the overlays, a note of F9 and a mark while recording;
#     F12's picture shows none of them;
#   - PROGRAM --play PROGRAM-001.script replays it in the window and ends by
#     itself with status 0, deaf to the keyboard.
# Exit status: 0 passed, 1 failed (also when a tool is missing).
set -u

program="" castrun="" title="" end_key="" before=""
actions=()
while [ $# -gt 0 ]; do
    case "$1" in
        --program) program=$2 ;;
        --castrun) castrun=$2 ;;
        --title) title=$2 ;;
        --end) end_key=$2 ;;
        --before) before=$2 ;;
        --do) actions+=("$2") ;;
        *) echo "window_record: unknown argument $1" >&2; exit 2 ;;
    esac
    shift 2
done
source "$(dirname "$0")/window_lib.sh"
need_tools Xvfb xdotool import compare convert identify
program=$(realpath "$program") castrun=$(realpath "$castrun")
name=$(basename "$program")
start_display 1280x1024 "$work"
unset CAST_SEED

# start_program [ARG]...: the program in $work, its window found (a start that
# finds no display is tried again, see window_lib.sh).
start_program() {
    if ! launch "$work" "$work/out.txt" "$work/err.txt" "$program" "$@"; then
        fail "no window of $name appeared"
        cat "$work/err.txt"
        return 1
    fi
}

# Waits up to SECONDS for the program to end; sets status.
wait_end() {
    for _ in $(seq $(($1 * 20))); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid"
        wait "$program_pid" 2>/dev/null
        program_pid=""
        status="still running"
        return
    fi
    wait "$program_pid"
    status=$?
    program_pid=""
}

echo "recording $name in a window"
start_program || exit 1
xdotool windowfocus --sync "$window"
# For its first three seconds the window shows "F1: controls" in its bottom
# left corner; nothing else changes while no key is held.
import -window "$window" "$work/hint.png"
sleep 3
import -window "$window" "$work/no_hint.png"
convert "$work/hint.png" -crop 200x40+0+$(($(identify -format %h "$work/hint.png") - 40)) +repage \
    "$work/hint_corner.png"
convert "$work/no_hint.png" -crop 200x40+0+$(($(identify -format %h "$work/hint.png") - 40)) +repage \
    "$work/no_hint_corner.png"
[ "$(compare -metric AE "$work/hint_corner.png" "$work/no_hint_corner.png" null: 2>&1)" != 0 ] ||
    fail "no \"F1: controls\" hint in the first seconds"
[ "$(compare -metric AE "$work/hint.png" "$work/no_hint.png" null: 2>&1)" = \
    "$(compare -metric AE "$work/hint_corner.png" "$work/no_hint_corner.png" null: 2>&1)" ] ||
    fail "the hint changed more than the window's bottom left corner"
[ -n "$before" ] && xdotool $before
sleep 0.3
import -window "$window" "$work/before_f9.png"
xdotool key F9
sleep 0.3
# While recording: a red mark in the top left corner and a note at the bottom
# left, over the window only.
import -window "$window" "$work/after_f9.png"
mark() { convert "$1" -format '%[pixel:p{12,13}]' info:; }
case "$(mark "$work/after_f9.png")" in
    *"255,48,48"*) ;;
    *) fail "no recording mark in the window while recording: $(mark "$work/after_f9.png")" ;;
esac
case "$(mark "$work/before_f9.png")" in
    *"255,48,48"*) fail "a recording mark before F9" ;;
esac
height=$(identify -format %h "$work/after_f9.png")
for shot in before_f9 after_f9; do
    convert "$work/$shot.png" -crop 300x40+0+$((height - 40)) +repage "$work/${shot}_corner.png"
done
[ "$(compare -metric AE "$work/before_f9_corner.png" "$work/after_f9_corner.png" null: 2>&1)" != 0 ] ||
    fail "F9 showed no note in the window"
for action in "${actions[@]}"; do
    # shellcheck disable=SC2086
    xdotool $action
done
sleep 0.3
xdotool key F1 F2
sleep 0.5
xdotool key F9
sleep 0.3
xdotool key F12
sleep 0.5
import -window "$window" "$work/window.png"
xdotool key "$end_key"
wait_end 5
[ "$status" = 0 ] || fail "$name ended with $status after $end_key: $(cat "$work/err.txt")"
grep -qi "X error" "$work/err.txt" && fail "$name reported an X error: $(grep -i "X error" "$work/err.txt")"
cat "$work/out.txt"

script="$work/$name-001.script" shot="$work/$name-001.png"
[ -f "$script" ] || { fail "F9 saved no $name-001.script"; exit 1; }
[ -f "$shot" ] || { fail "F12 saved no $name-001.png"; exit 1; }
grep -q "recorded $name-001.script" "$work/out.txt" || fail "F9 did not say what it recorded"
seed=$(head -n1 "$script" | sed -n "s/^# $name seed \([0-9]*\):.*/\1/p")
[ -n "$seed" ] || fail "the script's first line names no program and seed: $(head -n1 "$script")"
echo "the recording: $(grep -vc '^#' "$script") lines, seed $seed"

(cd "$work" && "$castrun" "$name" --seed "${seed:-0}" --script "$script" --png "$work/replay.png") ||
    fail "castrun could not replay the recording"
if [ -f "$work/replay.png" ]; then
    differing=$(compare -metric AE "$work/replay.png" "$shot" null: 2>&1)
    [ "$differing" = 0 ] || fail "castrun's replay differs from the window's picture in $differing pixels"
fi
# The overlays are on the window, never in the picture it saves.
differing=$(compare -metric AE "$work/window.png" "$shot" null: 2>&1)
[ "${differing%% *}" != 0 ] || fail "F1 and F2 showed nothing over the window"

echo "replaying it in the window with --play"
start_program --play "$script" || exit 1
xdotool key "$end_key"  # the script's, not the keyboard's, input counts
wait_end 30
[ "$status" = 0 ] || fail "$name --play ended with $status: $(cat "$work/err.txt")"

[ "$failures" -eq 0 ] && echo "PASSED: $name recorded in a window, replayed by castrun"
[ "$failures" -eq 0 ]

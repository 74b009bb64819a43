#!/usr/bin/env bash
# window_plan.sh PROBE BLOCKCAST VOXELMOUSE: F3's plan beside the picture in a
# real window, on virtual X displays of its own.
#   - the probe (tests/window_probe.cpp, which prints every key it reads and
#     draws no plan) on a screen too narrow for the whole plan: F3 grows the
#     window to the screen's width and shows a panel; while it shows,
#     [ ] , . reach the probe neither held nor typed; F3 again takes the
#     window back to its size, and , . reach the probe again;
#   - blockcast: F3 widens the window by the plan (the picture unchanged,
#     pixel for pixel), . and , move the probe, [ and the pointer over the
#     picture change the plan, its probe marked over the picture's top
#     edge; at twice the size both are scaled by exactly 2; a click on the
#     map picks a middle column; F3 shrinks the window back, and the
#     program's picture (F12) is as before it all;
#   - voxelmouse, which ends on any typed key, lives through F3 [ ] , . F3.
# Exit status: 0 passed, 1 failed (also when a tool is missing).
set -u
source "$(dirname "$0")/window_lib.sh"
probe=$(realpath "$1")
blockcast=$(realpath "$2")
voxelmouse=$(realpath "$3")
name=window_probe
need_tools Xvfb xdotool xwininfo import convert compare

window_size() {
    xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}
expect_size() {
    local got
    got=$(window_size)
    [ "$got" = "$1" ] || fail "after $2 the window is $got, not $1"
}
pixels_differing() {
    compare -metric AE "$1" "$2" null: 2>&1 | awk '{ print int($1) }'
}
# crop PICTURE WxH+X+Y OUT [SAMPLED_SIZE]
crop() {
    convert "$1" -crop "$2" +repage ${4:+-sample "$4!"} "$3"
}

# Each step: act, give the program a few frames, then look at what it printed.
seen=0
step() {
    "$@"
    sleep 0.3
    tail -n +$((seen + 1)) "$work/out.txt" >"$work/step.txt"
    seen=$(wc -l <"$work/out.txt")
}
has() { grep -qx "$1" "$work/step.txt" || fail "after $2: no \"$1\" in: $(tr '\n' '|' <"$work/step.txt")"; }
lacks() { grep -q "$1" "$work/step.txt" && fail "after $2: \"$1\" in: $(tr '\n' '|' <"$work/step.txt")"; }

# --- the probe, on a screen 1024 wide: 640 + 720 does not fit ---
echo "run 1: the plan's keys, and a screen too narrow for the plan"
start_display 1024x768 "$work"
if launch "$work" "$work/out.txt" "$work/err.txt" "$probe"; then
    xdotool windowfocus --sync "$window"
    step xdotool key F3
    lacks "key\|down" "F3"
    expect_size 1024x480 "F3 on a screen 1024 wide"
    import -window "$window" "$work/probe_plan.png"
    # Shared, scaled by 1024 / 1360 (the plan from x 482, y 59): a point of
    # the panel's empty top left, right of the picture.
    crop "$work/probe_plan.png" 1x1+557+134 "$work/panel.png"
    [ "$(convert "$work/panel.png" -format '%[hex:p{0,0}]' info:)" = "101018" ] ||
        fail "no plan panel right of the picture"
    step xdotool key bracketleft bracketright comma period
    lacks "key\|down" "[ ] , . with the plan shown"
    step xdotool key F3
    lacks "key\|down" "F3 again"
    expect_size 640x480 "F3 again"
    step xdotool key comma period
    has "key 44" ", with the plan hidden"
    has "key 46" ". with the plan hidden"
    step xdotool key Escape
    expect_exit_0 "Esc" "$work/out.txt" "$work/err.txt"
else
    fail "the probe's window did not appear"
    cat "$work/err.txt"
fi
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null

# --- blockcast, still on seed 2 until a key moves it ---
echo "run 2: blockcast's plan, its probe, and the window's size"
name=blockcast
start_display 2800x1000 "$work"
if CAST_SEED=2 launch "$work" "$work/out.txt" "$work/err.txt" "$blockcast"; then
    xdotool windowfocus --sync "$window"
    # The pointer away from the window: it would move the probe.
    xdotool mousemove 2790 990
    xdotool key F12
    sleep 0.3
    expect_size 640x480 "the start"
    # The rows above the notes at the bottom left ("F1: controls", "saved ...").
    crop "$work/blockcast-001.png" 640x400+0+0 "$work/picture.png"
    xdotool key F3
    sleep 0.3
    expect_size 1360x480 "F3"
    import -window "$window" "$work/shown.png"
    crop "$work/shown.png" 640x400+0+0 "$work/shown_picture.png"
    differing=$(pixels_differing "$work/picture.png" "$work/shown_picture.png")
    [ "$differing" -eq 0 ] || fail "beside the plan the picture differs in $differing pixels"
    n=0
    plan_after() { # plan_after WHAT ACTION...: the plan region after the action, changed
        local what=$1
        shift
        "$@"
        sleep 0.3
        n=$((n + 1))
        import -window "$window" "$work/window$n.png"
        crop "$work/window$n.png" 720x480+640+0 "$work/plan$n.png"
        if [ "$n" -gt 1 ]; then
            [ "$(pixels_differing "$work/plan$((n - 1)).png" "$work/plan$n.png")" -gt 0 ] ||
                fail "$what did not change the plan"
        fi
    }
    plan_after "nothing" true
    plan_after ". (the probe in the middle)" xdotool key period
    plan_after ". (the probe a column right)" xdotool key period
    plan_after ", (the probe back a column)" xdotool key comma
    [ "$(pixels_differing "$work/plan2.png" "$work/plan4.png")" -eq 0 ] ||
        fail ", did not take the probe back where . put it"
    plan_after "[ (fewer rays)" xdotool key bracketleft
    plan_after "the pointer over the picture" xdotool mousemove --window "$window" 100 200
    # At twice the size the picture and the plan are both scaled by 2. The
    # pointer leaves the window just before it grows: the motion SDL reports as
    # it leaves, held to the old window's edge and often read after the resize,
    # must not move the probe.
    xdotool mousemove 2790 990 windowmove "$window" 0 0 windowsize "$window" 2720 960
    sleep 0.5
    expect_size 2720x960 "resizing to 2720 x 960"
    import -window "$window" "$work/big.png"
    # The probe's column is marked over the picture's top 5 rows, at
    # presenting: below them the picture is the program's, pixel for pixel.
    crop "$work/big.png" 1280x790+0+10 "$work/big_picture.png" 640x395
    crop "$work/picture.png" 640x395+0+5 "$work/picture_below.png"
    crop "$work/big.png" 1440x960+1280+0 "$work/big_plan.png" 720x480
    differing=$(pixels_differing "$work/picture_below.png" "$work/big_picture.png")
    [ "$differing" -eq 0 ] || fail "at scale 2 the picture differs in $differing pixels"
    probe_x=$(convert "$work/big.png" -crop 1280x1+0+4 +repage txt:- |
        awk -F'[,:]' '/#40E0FF/ { print $1; exit }')
    # The pointer at client x 100 chose column 50: pixels 100..101, 200..203 at scale 2.
    [ "$probe_x" = 200 ] ||
        fail "the probe's column is marked from x ${probe_x:-nowhere}, not 200, at the picture's top edge"
    differing=$(pixels_differing "$work/plan$n.png" "$work/big_plan.png")
    [ "$differing" -eq 0 ] || fail "at scale 2 the plan differs in $differing pixels"
    xdotool windowsize "$window" 1360 480
    sleep 0.3
    # A click at the map's centre, 3 cells ahead of the viewer, picks a
    # middle column: the probe moves from column 50.
    plan_after "a click on the plan's map" xdotool mousemove --window "$window" 880 240 click 1
    probe_x=$(convert "$work/window$n.png" -crop 640x1+0+2 +repage txt:- |
        awk -F'[,:]' '/#40E0FF/ { print $1; exit }')
    [ "${probe_x:-0}" -ge 316 ] && [ "${probe_x:-0}" -le 322 ] ||
        fail "a click at the plan's centre marks the probe from x ${probe_x:-nowhere}, not a middle column"
    xdotool key F3
    sleep 0.3
    expect_size 640x480 "F3 again"
    xdotool key F12
    sleep 0.3
    if [ -f "$work/blockcast-002.png" ]; then
        differing=$(pixels_differing "$work/blockcast-001.png" "$work/blockcast-002.png")
        [ "$differing" -eq 0 ] || fail "after the plan the program's picture differs in $differing pixels"
    else
        fail "F12 saved no blockcast-002.png"
    fi
    xdotool key Escape
    expect_exit_0 "Esc" "$work/out.txt" "$work/err.txt"
else
    fail "no window of blockcast appeared"
    cat "$work/err.txt"
fi

# --- voxelmouse ends on any typed key, but not on the plan's ---
echo "run 3: voxelmouse lives through the plan's keys"
name=voxelmouse
if launch "$work" "$work/out.txt" "$work/err.txt" "$voxelmouse"; then
    xdotool windowfocus --sync "$window"
    xdotool key F3 bracketleft bracketright comma period F3
    sleep 0.3
    kill -0 "$program_pid" 2>/dev/null || fail "voxelmouse ended on the plan's keys"
    xdotool key q
    expect_exit_0 "q" "$work/out.txt" "$work/err.txt"
else
    fail "no window of voxelmouse appeared"
    cat "$work/err.txt"
fi

if [ "$failures" -eq 0 ]; then
    echo "PASSED: the plan beside the picture"
    exit 0
fi
exit 1

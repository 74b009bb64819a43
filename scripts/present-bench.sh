#!/usr/bin/env bash
# The cost of presenting one frame through the SDL2 backend: each program runs
# for a few seconds in a real window on a virtual X display (Xvfb), with
# CAST_WINDOW_STATS=1, and its own figures are tabled. Then how soon the first
# frame appears: each program is started 5 times, a moment apart, and the
# time from just before its start to the moment it presented its first frame
# (as its statistics give it) is tabled, best and median. Called by bench.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${PRESENT_SECONDS:-3}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "present cost: $tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

missing=""
printf '| program | window | presented/s | ms converting and uploading | ms presenting | ms at most |\n'
printf '|---|---|---|---|---|---|\n'
while IFS='|' read -r program window end_key hold; do
    exe="$root/build/$program/$program"
    [ -x "$exe" ] || { echo "present cost: $exe was not built" >&2; exit 1; }
    dir="$work"
    [ "$program" = bspcast ] && dir="$root/bspcast"
    (cd "$dir" && CAST_WINDOW_STATS=1 exec "$exe") >/dev/null 2>"$work/$program.txt" &
    pid=$!
    if [ -n "$hold" ]; then  # a program that draws only when something moves
        sleep 0.5
        xdotool keydown "$hold" sleep "$seconds" keyup "$hold"
    else
        sleep "$seconds"
    fi
    xdotool key "$end_key"
    for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    line=$(grep '^window:' "$work/$program.txt" || true)
    rate=$(sed -n 's/.*, \([0-9.]*\) per second.*/\1/p' <<<"$line")
    upload=$(sed -n 's/.*per frame \([0-9.]*\) ms converting.*/\1/p' <<<"$line")
    present=$(sed -n 's/.*uploading, \([0-9.]*\) ms presenting.*/\1/p' <<<"$line")
    worst=$(sed -n 's/.*presenting, \([0-9.]*\) ms at most.*/\1/p' <<<"$line")
    printf '| %s | %s | %s | %s | %s | %s |\n' "$program" "$window" "${rate:-?}" "${upload:-?}" "${present:-?}" "${worst:-?}"
    [ -n "$rate" ] || missing="$missing $program"
done <<'LIST'
blockcast|640 × 480, palette|Escape
vectorcast|640 × 480, palette|Escape
sectorcast|640 × 480, palette|Escape
bspcast|640 × 480, palette, turning|Escape|Left
objectcast|640 × 480, palette|Escape
polycast|800 × 600, palette|Escape
voxelgrid|640 × 480, palette|Escape
voxelmouse|800 × 600, palette|q
voxelcave|800 × 600, true colour|Escape
LIST

starts=${FIRST_FRAME_STARTS:-5}
echo
printf '| program | ms to the first frame, best of %s | median |\n|---|---|---|\n' "$starts"
while IFS='|' read -r program window end_key hold; do
    exe="$root/build/$program/$program"
    dir="$work"
    [ "$program" = bspcast ] && dir="$root/bspcast"
    times=()
    for ((i = 0; i < starts; i++)); do
        # A pause first, so that a start does not share the machine with the
        # X server still taking down the window of the one before.
        sleep 0.3
        start=$(date +%s.%N)
        (cd "$dir" && CAST_WINDOW_STATS=1 exec "$exe") >/dev/null 2>"$work/$program.first" &
        pid=$!
        sleep 0.4
        xdotool key "$end_key"
        for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
        kill $pid 2>/dev/null || true
        wait $pid 2>/dev/null || true
        shown=$(sed -n 's/^window: first frame presented at \([0-9.]*\) s.*/\1/p' "$work/$program.first")
        [ -n "$shown" ] || { missing="$missing $program(first frame)"; continue; }
        times+=("$(awk -v a="$start" -v b="$shown" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
    done
    [ ${#times[@]} -gt 0 ] || continue
    sorted=$(printf '%s\n' "${times[@]}" | sort -n)
    printf '| %s | %s | %s |\n' "$program" "$(head -n1 <<<"$sorted")" \
        "$(sed -n "$(((${#times[@]} + 1) / 2))p" <<<"$sorted")"
done <<'LIST'
blockcast||Escape
vectorcast||Escape
sectorcast||Escape
bspcast||Escape
objectcast||Escape
polycast||Escape
voxelgrid||Escape
voxelmouse||q
voxelcave||Escape
LIST

if [ -n "$missing" ]; then
    echo "present cost: no figures from$missing" >&2
    exit 1
fi

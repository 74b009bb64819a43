#!/usr/bin/env bash
# ./bench.sh [--against BUILD_DIR]: builds release and prints one table: for
# each program, the CPU time per frame headless (castrun over a fixed run,
# start-up excluded, best of 3) beside its drawing floor (castfloor: the same
# drawing calls through the window layer with no scene work) and their ratio;
# then the naive peers, and the cost of presenting one frame through the SDL2
# backend. With --against, another build (of an older tree, say) is measured
# in the same run, interleaved, and printed first. Last, when the web version
# is built (./run.sh web or ./test.sh), each program's speed in headless
# Chromium against castrun's.
set -euo pipefail
shopt -s inherit_errexit  # a failed run inside $(...) ends the benchmark too
cd "$(dirname "$0")"
root=$(pwd)
source scripts/setup.sh
cast_install_missing
cast_build build >/dev/null
builds=("$root/build")
if [ "${1:-}" = "--against" ] && [ -n "${2:-}" ]; then
    builds=("$(cd "$2" && pwd)" "$root/build")
fi
bench="$root/docs/bench"

# program | what runs | frames | castrun arguments | castfloor name | frames/s to reach
runs=(
    "blockcast|walking, seed 1|3000|--seed 1 --script $bench/blockcast-walk.script|blockcast|3500"
    "vectorcast|turning|3000|--script $bench/vectorcast-turn.script|vectorcast|3400"
    "sectorcast|walking|3000|--script $bench/sectorcast-walk.script|sectorcast|3800"
    "bspcast|walking back and forth at the gate|3000|--script $bench/bspcast-gate.script|bspcast|4400"
    "objectcast|walking, column step 2|2000|--script $bench/objectcast-walk.script|objectcast|3200"
    "objectcast|walking, column step 1|2000|--script $bench/objectcast-walk-step1.script|objectcast-step1|2000"
    "polycast|start|2000||polycast|7000"
    "voxelgrid|walking|2000|--script $bench/voxelgrid-walk.script|voxelgrid|3000"
    "voxelmouse|driving forward and back|2000|--script $bench/voxelmouse-drive.script|voxelmouse|1000"
    "voxelcave|turning|1000|--script $bench/voxelcave-turn.script|voxelcave|1300"
)
tries=3

# CPU seconds (user + system) of a command, to the millisecond.
cpu_seconds() {
    local TIMEFORMAT='%3U %3S' t
    t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || { echo "bench: this run failed: $*" >&2; return 1; }
    awk '{ printf "%.3f", $1 + $2 }' <<<"$t"
}

# The best of $tries of: CPU ms per frame of castrun's run, start-up taken
# out by subtracting a run of 0 frames.
program_ms() {
    local build=$1 program=$2 frames=$3 args=$4 dir=$root best="" i full none ms
    [ "$program" = bspcast ] && dir="$root/bspcast"
    for ((i = 0; i < tries; i++)); do
        # shellcheck disable=SC2086
        full=$(cd "$dir" && cpu_seconds "$build/tools/castrun/castrun" "$program" --frames "$frames" $args)
        # shellcheck disable=SC2086
        none=$(cd "$dir" && cpu_seconds "$build/tools/castrun/castrun" "$program" --frames 0 $args)
        ms=$(awk -v a="$full" -v b="$none" -v n="$frames" 'BEGIN { printf "%.4f", (a - b) * 1000 / n }')
        best=$(awk -v a="$ms" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
    done
    echo "$best"
}

# The best of $tries of castfloor's own CPU ms per frame; - without castfloor.
floor_ms() {
    local build=$1 best="" i ms
    shift
    [ -x "$build/tools/castfloor/castfloor" ] || { echo -; return; }
    for ((i = 0; i < tries; i++)); do
        ms=$("$build/tools/castfloor/castfloor" "$@" | sed -n 's/.*, \([0-9.]*\) ms\/frame CPU/\1/p')
        [ -n "$ms" ] || { echo "bench: castfloor $* printed no figure" >&2; return 1; }
        best=$(awk -v a="$ms" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
    done
    echo "$best"
}

declare -A ms floor
for run in "${runs[@]}"; do
    IFS='|' read -r program what frames args floor_name target <<<"$run"
    [ -d "$root/$program" ] || { echo "bench: no $program folder" >&2; exit 1; }
    for build in "${builds[@]}"; do
        ms["$build|$floor_name"]=$(program_ms "$build" "$program" "$frames" "$args")
        floor["$build|$floor_name"]=$(floor_ms "$build" "$floor_name")
    done
done

for build in "${builds[@]}"; do
    echo "build: $build"
    printf '| program | run | frames | frames/s (CPU) | ms/frame (CPU) | drawing floor ms | ratio | target frames/s |\n'
    printf '|---|---|---|---|---|---|---|---|\n'
    for run in "${runs[@]}"; do
        IFS='|' read -r program what frames args floor_name target <<<"$run"
        [ -d "$root/$program" ] || { echo "bench: no $program folder" >&2; exit 1; }
        m=${ms["$build|$floor_name"]}
        f=${floor["$build|$floor_name"]}
        fps=$(awk -v m="$m" 'BEGIN { printf "%.0f", (m > 0 ? 1000 / m : 0) }')
        ratio=$(awk -v m="$m" -v f="$f" 'BEGIN { if (f + 0 > 0) printf "%.2f", m / f; else print "-" }')
        printf '| %s | %s | %s | %s | %.3f | %s | %s | %s |\n' "$program" "$what" "$frames" "$fps" "$m" "$f" "$ratio" "$target"
    done
    echo
done

if [ -x "$root/build/tools/castfloor/castfloor" ]; then
    echo "naive peers (a 32-bit page of their own, no window layer), CPU ms/frame, best of $tries:"
    printf '| peer | ms/frame | program | program ms/frame | program / peer |\n|---|---|---|---|---|\n'
    for peer in "grid|blockcast|320 x 240 big pixels, textured grid" \
        "heightmap|voxelgrid|320 x 200 big pixels, height map" \
        "heightmap-full|voxelmouse|799 x 599 pixels, height map"; do
        IFS='|' read -r name program what <<<"$peer"
        p=$(floor_ms "$root/build" --peer "$name")
        m=${ms["$root/build|$program"]:-0}
        printf '| %s (%s) | %s | %s | %.3f | %s |\n' "$name" "$what" "$p" "$program" "$m" \
            "$(awk -v m="$m" -v p="$p" 'BEGIN { printf "%.2f", m / p }')"
    done
    echo
fi

scripts/present-bench.sh

site="$root/build/web-build/web/site"
echo
if [ -f "$site/castweb.wasm" ] && command -v chromium >/dev/null; then
    echo "In headless Chromium, 600 frames paced by the browser (the page's work per frame:"
    echo "drawing and presenting), against castrun over the same input; WebGL2 (as with a GPU,"
    echo "though this Chromium draws it in software), then the 2D canvas the page uses here:"
    echo
    for present in webgl2 2d; do
        /usr/bin/python3 web/webtest.py bench --present "$present" "$site" \
            "$root/build/tools/castrun/castrun" "$root"
        echo
    done
else
    echo "(the web version is not built: ./run.sh web or ./test.sh builds it)"
fi

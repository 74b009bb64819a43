#!/usr/bin/env bash
# ./bench.sh [--against BUILD_DIR]: builds release and measures, printing
# each table and writing it into docs/speed.md (between its
# "<!-- bench.sh: NAME -->" and "<!-- end -->" lines): for each program, the
# CPU time per frame headless (castrun over a fixed run, start-up excluded,
# best of 3) beside the cost of its drawing calls alone (castfloor PROGRAM)
# and their ratio; then blockcast, voxelgrid and voxelmouse beside their
# peers (their own picture drawn plainly, castfloor --peer) and floors (the
# peer storing a bare 2 x 2 square per big pixel), with the ratios; then the
# cost of presenting one frame through the SDL2 backend. With --against,
# another build (of an older tree, say) is measured in the same rounds,
# alternately, and printed first. Last, when the web version is built
# (./run.sh web or ./test.sh), each program's speed in headless Chromium
# against castrun's.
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

# CPU ms per frame of one castrun run, start-up taken out by subtracting a
# run of 0 frames.
program_ms() {
    local build=$1 program=$2 frames=$3 args=$4 dir=$root full none
    [ "$program" = bspcast ] && dir="$root/bspcast"
    # shellcheck disable=SC2086
    full=$(cd "$dir" && cpu_seconds "$build/tools/castrun/castrun" "$program" --frames "$frames" $args)
    # shellcheck disable=SC2086
    none=$(cd "$dir" && cpu_seconds "$build/tools/castrun/castrun" "$program" --frames 0 $args)
    awk -v a="$full" -v b="$none" -v n="$frames" 'BEGIN { printf "%.4f", (a - b) * 1000 / n }'
}

# castfloor's own CPU ms per frame of one run; - without castfloor.
floor_ms() {
    local build=$1 ms
    shift
    [ -x "$build/tools/castfloor/castfloor" ] || { echo -; return; }
    ms=$("$build/tools/castfloor/castfloor" "$@" | sed -n 's/.*, \([0-9.]*\) ms\/frame CPU/\1/p')
    [ -n "$ms" ] || { echo "bench: castfloor $* printed no figure" >&2; return 1; }
    echo "$ms"
}

# keep KEY VALUE: the smaller of the two into best[KEY].
declare -A best
keep() {
    best[$1]=$(awk -v a="$2" -v b="${best[$1]:-}" 'BEGIN { print (b == "" || b == "-" || a < b) ? a : b }')
}

# The peers: the program's own picture drawn plainly over the same run, and
# the floor, the same peer storing a bare 2 x 2 square per big pixel.
# program | castrun arguments of its run (as in runs) | has a floor
peers=(
    "blockcast|--seed 1 --frames 3000 --script $bench/blockcast-walk.script|yes"
    "voxelgrid|--frames 2000 --script $bench/voxelgrid-walk.script|yes"
    "voxelmouse|--frames 2000 --script $bench/voxelmouse-drive.script|no"
)

# Every figure is the best of $tries rounds; within a round each program, its
# drawing floor and its peer run one after the other, every build in turn,
# so that a change in the machine's load falls on all of them alike.
for ((round = 0; round < tries; round++)); do
    for run in "${runs[@]}"; do
        IFS='|' read -r program what frames args floor_name target <<<"$run"
        [ -d "$root/$program" ] || { echo "bench: no $program folder" >&2; exit 1; }
        for build in "${builds[@]}"; do
            keep "$build|$floor_name" "$(program_ms "$build" "$program" "$frames" "$args")"
            keep "$build|$floor_name|floor" "$(floor_ms "$build" "$floor_name")"
        done
        for peer in "${peers[@]}"; do
            IFS='|' read -r name peer_args has_floor <<<"$peer"
            [ "$name" = "$floor_name" ] || continue
            # shellcheck disable=SC2086
            keep "peer|$name" "$(floor_ms "$root/build" --peer "$name" $peer_args)"
            if [ "$has_floor" = yes ]; then
                # shellcheck disable=SC2086
                keep "peer|$name|floor" "$(floor_ms "$root/build" --peer "$name" --floor $peer_args)"
            fi
        done
    done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.2f", a / b; else print "-" }'; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for build in "${builds[@]}"; do
    {
        if [ "$build" = "$root/build" ]; then
            echo "This tree:"
        else
            echo "The build measured against ($(basename "$(dirname "$build")")/$(basename "$build")), in the same rounds:"
        fi
        echo
        printf '| program | run | frames | frames/s (CPU) | ms/frame (CPU) | drawing calls alone ms | ratio | target frames/s |\n'
        printf '|---|---|---|---|---|---|---|---|\n'
        for run in "${runs[@]}"; do
            IFS='|' read -r program what frames args floor_name target <<<"$run"
            m=${best["$build|$floor_name"]}
            f=${best["$build|$floor_name|floor"]}
            fps=$(awk -v m="$m" 'BEGIN { printf "%.0f", (m > 0 ? 1000 / m : 0) }')
            printf '| %s | %s | %s | %s | %.3f | %s | %s | %s |\n' "$program" "$what" "$frames" \
                "$fps" "$m" "$f" "$(ratio "$m" "$f")" "$target"
        done
        echo
    } >>"$out/programs.md"
done
{
    echo "CPU ms per frame, best of $tries rounds, each peer run right after its program:"
    echo
    printf '| program | ms/frame | peer ms | program / peer | floor ms | program / floor |\n'
    printf '|---|---|---|---|---|---|\n'
    for peer in "${peers[@]}"; do
        IFS='|' read -r name peer_args has_floor <<<"$peer"
        m=${best["$root/build|$name"]}
        p=${best["peer|$name"]}
        f=${best["peer|$name|floor"]:--}
        printf '| %s | %.3f | %s | %s | %s | %s |\n' "$name" "$m" "$p" "$(ratio "$m" "$p")" "$f" \
            "$(ratio "$m" "$f")"
    done
    echo
} >"$out/peers.md"
cat "$out/programs.md" "$out/peers.md"

# Puts FILE's text between the lines <!-- bench.sh: NAME --> and <!-- end -->
# of docs/speed.md, in place of what was there.
write_block() {
    local name=$1 file=$2 doc="$root/docs/speed.md"
    awk -v start="<!-- bench.sh: $name -->" -v file="$file" '
        $0 == start { print; while ((getline line < file) > 0) print line; skip = 1; next }
        skip && $0 == "<!-- end -->" { skip = 0 }
        !skip { print }' "$doc" >"$doc.new"
    mv "$doc.new" "$doc"
}
write_block programs "$out/programs.md"
write_block peers "$out/peers.md"

scripts/present-bench.sh | tee "$out/present.md"
write_block presenting "$out/present.md"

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
    done | tee "$out/browser.md"
    write_block browser "$out/browser.md"
else
    echo "(the web version is not built: ./run.sh web or ./test.sh builds it)"
fi

#!/usr/bin/env bash
# Regenerates every picture of the README from the scripts beside it:
# docs/PROGRAM.script run by castrun with seed 1 into docs/PROGRAM.png, and
# the plan of that run into docs/PROGRAM-plan.png with the castrun options
# docs/PROGRAM-plan.args holds (the probe's column, say); and
# the chart of bspcast's wall colours, docs/bspcast-colours.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
castrun="$root/build/tools/castrun/castrun"
chart="$root/build/tools/palette/palette_chart"
[ -x "$castrun" ] && [ -x "$chart" ] || { echo "gallery: build first (./test.sh or cmake --build build)" >&2; exit 1; }
programs=$("$castrun" --help | sed -n 's/^programs: //p')
[ -n "$programs" ] || { echo "gallery: castrun lists no programs" >&2; exit 1; }
for program in $programs; do
    script="$root/docs/$program.script"
    [ -f "$script" ] || { echo "gallery: no $script for the picture of $program" >&2; exit 1; }
    dir="$root"
    [ "$program" = bspcast ] && dir="$root/bspcast"  # it reads bigcastl.txt from here
    (cd "$dir" && "$castrun" "$program" --seed 1 --script "$script" --png "$root/docs/$program.png")
    echo "docs/$program.png"
    # Its plan, of the same run, where the program draws one.
    args="$root/docs/$program-plan.args"
    if [ -f "$args" ]; then
        # shellcheck disable=SC2046  # the file holds castrun's words
        (cd "$dir" && "$castrun" "$program" --seed 1 --script "$script" \
            --plan "$root/docs/$program-plan.png" $(cat "$args"))
        echo "docs/$program-plan.png"
    fi
done
"$chart" "$root/docs/bspcast-colours.png"
echo docs/bspcast-colours.png

#!/usr/bin/env bash
# scripts/headless.sh BUILD PROGRAM [ARGUMENTS]: what ./run.sh does where
# there is no display, in the current directory, with the programs built in
# BUILD. Options go to the program itself, which answers --help and
# --version (or refuses what it does not know) without a window. Otherwise a
# short scripted demo is rendered headless by castrun into the next free
# PROGRAM-NNN.png, as F12 names its pictures, on the map given for bspcast.
set -euo pipefail
build=$1
program=$2
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)

map=""
if [ $# -gt 0 ]; then
    if [ "$program" = bspcast ] && [ $# -eq 1 ] && [[ "$1" != -* ]]; then
        map=$1
    else
        exec "$build/$program/$program" "$@"
    fi
fi
if [ -n "$map" ] && ! { [ -f "$map" ] && [ -r "$map" ]; }; then
    echo "run.sh: cannot read the map $(printf '%q' "$map")" >&2
    exit 2
fi

# The lowest free number, the name taken by creating the file exclusively
# (noclobber); anything already there under a name, a link included, is
# left alone.
name=""
set -o noclobber
for n in $(seq -w 1 999); do
    candidate="$program-$n.png"
    [ -e "$candidate" ] || [ -L "$candidate" ] && continue
    if { : >"$candidate"; } 2>/dev/null; then
        name=$candidate
        break
    fi
done
set +o noclobber
if [ -z "$name" ]; then
    echo "run.sh: $program-001.png to $program-999.png are all taken here" >&2
    exit 1
fi
out="$(pwd)/$name"

echo "No display: rendering a short scripted demo of $program${map:+ on $(printf '%q' "$map")} headless instead."
args=(--png "$out" --seed 1)
script="$here/docs/$program.script"
if [ -f "$script" ]; then args+=(--script "$script"); else args+=(--frames 30); fi
castrun=$build/tools/castrun/castrun
status=0
if [ -n "$map" ]; then
    # bspcast reads bigcastl.txt where it runs: the map, linked into a
    # folder of its own.
    folder=$(mktemp -d)
    ln -s "$(realpath "$map")" "$folder/bigcastl.txt"
    (cd "$folder" && "$castrun" "$program" "${args[@]}") || status=$?
    rm -rf "$folder"
else
    "$castrun" "$program" "${args[@]}" || status=$?
fi
if [ $status -ne 0 ]; then
    rm -f "$out"
    exit $status
fi
echo "$out"

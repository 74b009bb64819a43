#!/usr/bin/env bash
# gallery_check.sh CASTRUN SOURCE PROGRAM: the program as this tree built it
# (optimised across files, as users run it) must show the committed
# pictures: docs/PROGRAM.png from docs/PROGRAM.script with seed 1, and the
# plan of that run, docs/PROGRAM-plan.png, where docs/PROGRAM-plan.args says
# how to draw it. The unit tests hold the same pictures in the sanitizer
# tree; this holds them in the build that is installed.
set -euo pipefail
castrun=$1 source=$2 program=$3
docs=$source/docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dir=$work
[ "$program" = bspcast ] && dir=$source/bspcast  # it reads bigcastl.txt from here
plan=()
if [ -f "$docs/$program-plan.args" ]; then
    # shellcheck disable=SC2207  # the file holds castrun's words
    plan=(--plan "$work/plan.png" $(cat "$docs/$program-plan.args"))
fi
(cd "$dir" && "$castrun" "$program" --seed 1 --script "$docs/$program.script" \
    --png "$work/picture.png" "${plan[@]}")
status=0
# same EXPECTED ACTUAL: the pixels that differ, by ImageMagick.
same() {
    local differing
    differing=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    if [ "$differing" != 0 ]; then
        echo "$program: $(basename "$1") differs in $differing pixels (docs/gallery.sh rewrites the pictures)" >&2
        status=1
    fi
}
same "$docs/$program.png" "$work/picture.png"
[ ${#plan[@]} -gt 0 ] && same "$docs/$program-plan.png" "$work/plan.png"
exit $status

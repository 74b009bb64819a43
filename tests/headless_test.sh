#!/usr/bin/env bash
# What ./run.sh does without a display (scripts/headless.sh), run in a fresh
# folder with the build's programs: --help and --version answered by the
# program; the demo written to the next free PROGRAM-NNN.png, whatever lies
# there already left alone, and its name printed; bspcast's demo on the map
# given; an unreadable map refused.
set -u
build=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
headless=$source_dir/scripts/headless.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cd "$work" || exit 1
unset DISPLAY WAYLAND_DISPLAY

# The arguments reach the program: it answers, and no picture is written.
for args in "blockcast --help" "blockcast --version" "bspcast --help" "voxelcave --version"; do
    # shellcheck disable=SC2086
    out=$("$headless" "$build" $args 2>&1)
    status=$?
    # shellcheck disable=SC2086
    expected=$("$build/${args%% *}/${args%% *}" ${args#* } 2>&1)
    [ $status -eq 0 ] && [ "$out" = "$expected" ] || fail "$args: status $status, said: $out"
    [ -z "$(ls)" ] || fail "$args wrote $(ls)"
done
"$headless" "$build" blockcast --bogus >/dev/null 2>&1
[ $? -eq 2 ] || fail "blockcast --bogus is not refused by the program with status 2"

# Pictures already there are kept; the demo takes the next free number.
echo "someone's picture" >blockcast.png
echo "an F12 picture" >blockcast-001.png
ln -s /nonexistent blockcast-002.png
out=$("$headless" "$build" blockcast)
[ "$(cat blockcast.png)" = "someone's picture" ] && [ "$(cat blockcast-001.png)" = "an F12 picture" ] &&
    [ -L blockcast-002.png ] || fail "a picture that was there was overwritten"
[ "$(echo "$out" | tail -1)" = "$work/blockcast-003.png" ] && [ -s blockcast-003.png ] ||
    fail "the demo is not blockcast-003.png, printed last: $out"
"$build/tools/castrun/castrun" blockcast --seed 1 --script "$source_dir/docs/blockcast.script" \
    --png expected.png
cmp -s expected.png blockcast-003.png || fail "blockcast-003.png is not the scripted demo"

# bspcast's demo on the map given (the castle turned), named from here.
mkdir maps
sed '4s/^[^ ]*/90/' "$source_dir/bspcast/bigcastl.txt" >maps/turned.txt
out=$("$headless" "$build" bspcast maps/turned.txt)
(cd maps && cp turned.txt bigcastl.txt && "$build/tools/castrun/castrun" bspcast --seed 1 \
    --script "$source_dir/docs/bspcast.script" --png ../turned.png && rm bigcastl.txt)
"$headless" "$build" bspcast >/dev/null
[ "$(echo "$out" | tail -1)" = "$work/bspcast-001.png" ] && cmp -s bspcast-001.png turned.png ||
    fail "bspcast's demo is not on the map given: $out"
cmp -s bspcast-001.png bspcast-002.png && fail "bspcast's demo on a map is the castle's"

# A map that cannot be read: one line, status 2, no picture.
for map in missing.txt maps; do
    out=$("$headless" "$build" bspcast "$map" 2>&1)
    status=$?
    [ $status -eq 2 ] && [ "$(echo "$out" | wc -l)" -eq 1 ] && [ ! -e bspcast-003.png ] ||
        fail "bspcast $map: status $status, said: $out"
done

[ "$failures" -eq 0 ] && echo "PASSED: headless run.sh"
[ "$failures" -eq 0 ]

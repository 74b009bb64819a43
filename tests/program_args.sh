#!/usr/bin/env bash
# program_args.sh EXE README: a program's command line. --help prints its
# title and its controls, every row of its README table with its action in
# the action column, the program's own name in its file names; --help and
# --version exit 0, or 1 with one line on stderr when standard output cannot
# take them; an unknown argument, a --play without a readable script
# or a second operand is one line on stderr and status 2. All run without a
# display: an argument that reached the window would end with status 1 and
# "no display" instead.
set -u
exe=$1 readme=$2
name=$(basename "$exe")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() { env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$exe" "$@" >"$work/out" 2>"$work/err"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

title=$(sed -n "s/^### $name: \"\(.*\)\"\$/\1/p" "$readme")
[ -n "$title" ] || fail "the README has no section for $name"

run --help
status=$?
[ "$status" -eq 0 ] || fail "--help ended with status $status"
[ -s "$work/err" ] && fail "--help wrote on stderr: $(cat "$work/err")"
grep -qF "\"$title\"" "$work/out" || fail "--help does not give the title \"$title\""
# The help's tables as "keys|action" lines: the keys in columns 3..36, the
# gamepad's inputs in 38..57 and the action from column 59, so a row whose
# action left its column is not found; keys that go on in lines below
# (indented by four, nothing in the action column) are joined to their row.
help_rows=$(awk '
    function flush() { if (have) print input "|" action; have = 0 }
    /^    / && length($0) <= 57 && have {
        more = substr($0, 5, 32); sub(/ +$/, "", more)
        if (more != "") input = input " " more
        next
    }
    /^  [^ ]/ {
        flush()
        input = substr($0, 3, 34); sub(/ +$/, "", input)
        action = substr($0, 59); have = 1; next
    }
    { flush() }
    END { flush() }' "$work/out")
# The README's table of the program's controls, row by row.
rows=0
while IFS='|' read -r _ input action _; do
    input=$(echo "$input" | sed 's/^ *//; s/ *$//') action=$(echo "$action" | sed 's/^ *//; s/ *$//')
    rows=$((rows + 1))
    grep -qxF "$input|$action" <<<"$help_rows" ||
        fail "--help lacks the README's row, its action in its column: $input | $action"
done < <(awk -v head="### $name:" '
    index($0, head) == 1 { inside = 1; next }
    inside && /^##/ { inside = 0 }
    inside && /^\| / && !/^\| (key|input) \|/ { print }' "$readme")
[ "$rows" -gt 0 ] || fail "the README's section for $name has no table of controls"
grep -qxF "F9|record the run as $name-NNN.script / stop" <<<"$help_rows" ||
    fail "--help's F9 row does not name $name's own recordings"
grep -q PROGRAM "$work/out" && fail "--help says PROGRAM where it means $name"
grep -q "^  F9 " "$work/out" || fail "--help does not list the window's own keys"

run --version
status=$?
[ "$status" -eq 0 ] || fail "--version ended with status $status"
grep -qE "^$name [0-9]+\.[0-9]+" "$work/out" || fail "--version printed: $(cat "$work/out")"

# Standard output that cannot take the text: status 1 and one line on stderr.
for option in --help --version; do
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$exe" "$option" >/dev/full 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "$option into /dev/full ended with status $status, not 1"
    [ "$(cat "$work/err")" = "$name: cannot write to standard output" ] ||
        fail "$option into /dev/full said: $(cat "$work/err")"
done

# Bad command lines: status 2, one line on stderr, no window.
second="second"
[ "$name" = bspcast ] && second="map.txt second"  # bspcast takes one MAP
printf '# nosuchprogram seed 3: castrun nosuchprogram\n2 Up\n' >"$work/other.script"
bad_lines=("--bogus" "-x" "--play" "--play $work/none.script" "--help-me" "$second"
    "--play $work" "--play /dev/zero" "--play $work/other.script")
for args in "${bad_lines[@]}"; do
    # shellcheck disable=SC2086
    run $args
    status=$?
    [ "$status" -eq 2 ] || fail "'$name $args' ended with status $status, not 2: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "'$name $args' did not write one line on stderr: $(cat "$work/err")"
done
printf '2 Up\n1 bogus\n' >"$work/bad.script"
run --play "$work/bad.script"
status=$?
[ "$status" -eq 2 ] && grep -q "line 2" "$work/err" || fail "a malformed --play script: status $status, $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "PASSED: $name's command line ($rows controls)"
[ "$failures" -eq 0 ]

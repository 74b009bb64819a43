#!/usr/bin/env bash
# castfloor_args.sh EXE: castfloor's command line. --help and --version
# print on standard output and exit 0, or 1 with one line on stderr when
# standard output cannot take them; no program, or an unknown one, is the
# usage on stderr and status 2.
set -u
exe=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# arguments | status | what stdout starts with ("" for nothing) | stderr's first line
cases=(
    "--help|0|castfloor: what a frame|"
    "-h|0|castfloor: what a frame|"
    "--version|0|castfloor 1.|"
    "blockcast --help|0|castfloor: what a frame|"
    "|2||usage: castfloor PROGRAM [--frames N]"
    "nosuchprogram|2||usage: castfloor PROGRAM [--frames N]"
)
for c in "${cases[@]}"; do
    IFS='|' read -r args want_status want_out want_err <<<"$c"
    # shellcheck disable=SC2086
    timeout 20 "$exe" $args >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq "$want_status" ] || fail "'castfloor $args' ended with status $status, not $want_status"
    if [ -n "$want_out" ]; then
        [[ "$(cat "$work/out")" == "$want_out"* ]] || fail "'castfloor $args' printed: $(head -2 "$work/out")"
        [ -s "$work/err" ] && fail "'castfloor $args' wrote on stderr: $(cat "$work/err")"
    else
        [ -s "$work/out" ] && fail "'castfloor $args' printed on stdout: $(cat "$work/out")"
    fi
    [ -z "$want_err" ] || [ "$(head -1 "$work/err")" = "$want_err" ] ||
        fail "'castfloor $args' said on stderr: $(cat "$work/err")"
done
grep -q -- "--peer" "$work/err" || fail "the usage does not name --peer"
"$exe" --help >"$work/out"
for option in --peer --floor --script --seed --frames --version; do
    grep -q -- "$option" "$work/out" || fail "--help does not describe $option"
done
for option in --help --version; do
    timeout 20 "$exe" "$option" >/dev/full 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "$option into /dev/full ended with status $status, not 1"
    [ "$(cat "$work/err")" = "castfloor: cannot write to standard output" ] ||
        fail "$option into /dev/full said: $(cat "$work/err")"
done

[ "$failures" -eq 0 ] && echo "PASSED: castfloor's command line"
[ "$failures" -eq 0 ]

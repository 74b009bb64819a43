# Shared by the window tests (sourced): a folder and a virtual X display of
# their own, a program started on it, and its end. The caller sets $name, the
# program's name in messages.

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Whatever a test started is ended on exit, and its folder removed, or kept
# and named when the test failed.
work=$(mktemp -d)
xvfb_pid="" program_pid="" helper_pid=""  # helper: xev, or a window manager
cleanup() {
    local pid
    for pid in "$program_pid" "$helper_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    if [ "$failures" -eq 0 ]; then rm -rf "$work"; else echo "output kept in $work"; fi
}
trap cleanup EXIT

# ./test.sh installs every tool the window tests use (scripts/setup.sh), so a
# missing one fails the test: a skipped window test would pass without
# looking at a window.
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "FAIL: $tool is not installed (scripts/setup.sh lists the packages; ./test.sh installs them)"
            exit 1
        fi
    done
}

# start_display WxH WORK: Xvfb on a display number of its own; sets DISPLAY
# and xvfb_pid.
start_display() {
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$2/display" >"$2/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$2/display" ] && break
        sleep 0.05
    done
    if [ ! -s "$2/display" ]; then
        echo "FAIL: Xvfb did not start"
        cat "$2/xvfb.log"
        exit 1
    fi
    export DISPLAY=":$(head -n1 "$2/display")"
}

# The window of a process, the newest if there are two (SDL may make the
# window anew while it chooses a renderer).
window_of() {
    xdotool search --pid "$1" 2>/dev/null | tail -n1
}

# launch DIR OUT ERR EXE [ARG]...: starts EXE in DIR, standard output and error
# to OUT and ERR, and waits for its window; sets program_pid and window.
# Returns 1 when no window appeared.
#
# Under a virtual X server about 4 % of the connections made at the same
# moment as another client's are refused: a start that finds no display is
# tried again, at most twice, and says so. Nothing else is retried.
launch() {
    local dir=$1 out=$2 err=$3
    shift 3
    local try status
    for try in 1 2 3; do
        (cd "$dir" && exec "$@") >"$out" 2>"$err" &
        program_pid=$!
        window=""
        for _ in $(seq 100); do
            window=$(window_of "$program_pid")
            [ -n "$window" ] && break
            kill -0 "$program_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -n "$window" ]; then
            sleep 0.5  # the first frames
            window=$(window_of "$program_pid")
            [ -n "$window" ] && return 0
        fi
        kill -0 "$program_pid" 2>/dev/null && return 1
        wait "$program_pid"
        status=$?
        program_pid=""
        if [ "$status" -eq 1 ] && [ "$try" -lt 3 ] && grep -q "no display to open a window on" "$err"; then
            echo "  retrying the start: $(basename "$1") found no display: $(head -n1 "$err")"
            continue
        fi
        return 1
    done
}

# expect_exit_0 HOW OUT ERR: waits up to 5 seconds for the program to end and
# checks that it ended with status 0 and reported no X error on the way (one
# it survives is still a fault of the window layer).
expect_exit_0() {
    local how=$1 out=$2 err=$3 status
    for _ in $(seq 100); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        fail "$name still runs 5 s after $how"
        kill "$program_pid"
        wait "$program_pid" 2>/dev/null
    else
        wait "$program_pid"
        status=$?
        if [ "$status" -ne 0 ]; then
            fail "$name ended with status $status after $how"
            echo "  its standard output:"
            sed 's/^/    /' "$out"
            echo "  its standard error:"
            sed 's/^/    /' "$err"
        elif grep -qi "X error" "$err"; then
            fail "$name reported an X error by the time of $how: $(grep -i "X error" "$err" | head -n1)"
        fi
    fi
    program_pid=""
}

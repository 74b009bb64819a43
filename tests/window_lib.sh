# Shared by the real-window test scripts (sourced): a virtual X display of
# their own, and a program started on it. They set program, title and work,
# and a fail function; these set xvfb_pid, DISPLAY, program_pid and window.

# start_xvfb WxH: an Xvfb of that screen size on the first free display.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.05
    done
    if [ ! -s "$work/display" ]; then
        fail "Xvfb did not start"
        cat "$work/xvfb.log"
        exit 1
    fi
    export DISPLAY=":$(head -n1 "$work/display")"
}

# start_program [ARGS...]: starts the program in $work and waits for its
# window and its first frames. A start refused for want of a display (a
# virtual X server refuses a few connections made at the same moment as
# another client's) is tried once more, and says so; any other failure is
# one.
start_program() {
    local attempt
    for attempt in 1 2; do
        (cd "$work" && exec "$program" "$@") >"$work/out.txt" 2>"$work/err.txt" &
        program_pid=$!
        window=""
        for _ in $(seq 100); do
            window=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n1)
            [ -n "$window" ] && break
            kill -0 "$program_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -n "$window" ]; then
            sleep 0.5  # the first frames
            return 0
        fi
        wait "$program_pid" 2>/dev/null
        program_pid=""
        if [ "$attempt" -eq 1 ] && grep -q "no display" "$work/err.txt"; then
            echo "the X server refused the start (no display): starting once more"
            continue
        fi
        break
    done
    fail "no window titled \"$title\" appeared"
    cat "$work/err.txt"
    return 1
}

#!/usr/bin/env bash
# ./test.sh: installs what is missing, builds everything into build/ (the
# programs and tools optimised across files as users run them, the web
# version and the fuzzers) and runs their tests through CTest; builds the unit
# tests, the soak and the programs under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs them there. That build
# and its tests run at low priority from the start, beside build/ and its
# tests. Prints the time of each stage; exits non-zero on any failure.
#
# ./test.sh --quick: builds and runs the unit tests alone (CTest label unit),
# in build-asan/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

start=$SECONDS
times=()
failed=()
# stage NAME COMMAND...: runs one stage, and notes its time and any failure.
stage() {
    local name=$1 begin=$SECONDS mark=""
    shift
    echo "== $name"
    if ! "$@"; then
        failed+=("$name")
        mark="  FAILED"
    fi
    times+=("$(printf '%5d s  %s%s' $((SECONDS - begin)) "$name" "$mark")")
}
# The times of the stages, and the failures.
report() {
    echo
    echo "== times"
    printf '%s\n' "${times[@]}"
    printf '%5d s  in all\n' $((SECONDS - start))
    if [ ${#failed[@]} -gt 0 ]; then
        printf 'test.sh: failed: %s\n' "${failed[@]}" >&2
        exit 1
    fi
}
jobs=$(nproc)
# No line for each file built: the stages' times and any warning stand out,
# and four trees' worth of cmake runs are saved.
export CAST_RULE_MESSAGES=OFF

# The sanitizer tree holds what its tests run: the unit tests, the soak and
# the programs (whose command lines are tested), and castrun.
# Its unit tests run as four processes rather than one a case (see
# tests/CMakeLists.txt).
asan_config=("${cast_asan_config[@]}" -DCAST_WEB=OFF -DCAST_WINDOW_TESTS=OFF -DCAST_UNIT_SHARDS=4)
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

if [ "${1:-}" = --quick ]; then
    cast_install_missing "${cast_asan_packages[@]}"
    # castrun too: a recording's replay command names this tree's castrun.
    BUILD_TARGETS="unit_tests castrun" stage "build-asan/: the unit tests" cast_build build-asan "${asan_config[@]}"
    [ ${#failed[@]} -eq 0 ] && stage "unit tests under the sanitizers" \
        ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit
    report
    exit 0
elif [ $# -gt 0 ]; then
    echo "usage: ./test.sh [--quick]" >&2
    exit 2
fi

cast_install_missing "${cast_test_packages[@]}"
if ! cast_install_web; then
    echo "test.sh: Emscripten or Chromium could not be installed, so the web version cannot be tested" >&2
    exit 1
fi
# The sanitizer tree is built, and then its tests run, at a low priority from
# the start, so that they take mostly the time that build/ and its tests
# leave (the window and browser tests leave some): a window's timing stays
# the window's own. Exit status 1: the build failed; 2: a test failed.
mkdir -p build-asan
asan_log=build-asan/build.log asan_test_log=build-asan/test.log
asan_job() {
    local begin=$SECONDS
    if ! BUILD_TARGETS=sanitizer_tests nice -n 10 bash -c 'source scripts/setup.sh && cast_build build-asan "$@"' \
        asan_build "${asan_config[@]}" >"$asan_log" 2>&1; then
        return 1
    fi
    echo "$((SECONDS - begin))" >"$asan_log.time"
    begin=$SECONDS
    local status=0
    nice -n 10 ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'unit|args|soak' \
        >"$asan_test_log" 2>&1 || status=2
    echo "$((SECONDS - begin))" >"$asan_test_log.time"
    return $status
}
rm -f "$asan_log.time" "$asan_test_log.time"
echo "== build-asan/: building, then testing, beside build/ and its tests (output in $asan_log, $asan_test_log)"
asan_job &
asan_pid=$!
trap 'kill $asan_pid 2>/dev/null || true' EXIT

# The unit tests are built and run in build-asan/ alone.
stage "build/: programs, tools, fuzzers, web version" cast_build build -DCAST_WEB=ON -DCAST_UNIT_TESTS=OFF
[ ${#failed[@]} -eq 0 ] || report

ctest_build() { ctest --test-dir build --output-on-failure "$@"; }
# The soak and the programs' command lines are tested in the sanitizer tree,
# where every access is checked too.
stage "gallery, install, format and fuzz tests" ctest_build -j "$jobs" -LE 'window|web|soak|args'
# Each window test starts a virtual X server of its own, so they run side by
# side; a start that finds no display is tried again, and says so (see
# tests/window_lib.sh); nothing else is retried: a fault that comes once is
# a fault.
stage "window tests, with the stress test" ctest_build -j 3 -L window
stage "web version in headless Chromium" ctest_build -j "$jobs" -L web

echo "== under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/"
begin=$SECONDS
status=0
wait $asan_pid || status=$?
if [ $status -eq 1 ]; then
    cat "$asan_log"
    failed+=("build-asan/")
    times+=("$(printf '%5d s  build-asan/: its build  FAILED' $((SECONDS - begin)))")
else
    cat "$asan_test_log"
    [ $status -eq 0 ] || failed+=("under AddressSanitizer and UndefinedBehaviorSanitizer")
    times+=("$(printf '%5d s  build-asan/ and its tests, waited for (built in %d s and tested in %d s, beside the rest)%s' \
        $((SECONDS - begin)) "$(cat "$asan_log.time")" "$(cat "$asan_test_log.time")" \
        "$([ $status -eq 0 ] || echo '  FAILED')")")
fi
trap - EXIT
report

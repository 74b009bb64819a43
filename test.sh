#!/usr/bin/env bash
# Installs what is missing, builds everything into build/ and runs every test
# through CTest; then builds the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs them there. Exits
# non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

cast_install_missing "${cast_test_packages[@]}"
cast_build build
# A real window under a virtual X server depends on timing that a loaded
# machine can upset: a window test that fails is run once more, and says so.
# The stress test is never run again: a fault that comes once is a fault.
ctest --test-dir build --output-on-failure -j 2 -LE window
ctest --test-dir build --output-on-failure -L window -LE stress --repeat until-pass:2
ctest --test-dir build --output-on-failure -L stress

echo "== under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAST_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j 2 -LE 'window|fuzz'

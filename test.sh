#!/usr/bin/env bash
# Installs what is missing, builds everything into build/ (with the web
# version) and runs every test through CTest, the browser tests last; then builds the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs them there. Exits
# non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

cast_install_missing "${cast_test_packages[@]}"
if ! cast_install_web; then
    echo "test.sh: Emscripten or Chromium could not be installed, so the web version cannot be tested" >&2
    exit 1
fi
cast_build build -DCAST_WEB=ON
# A real window under a virtual X server depends on timing that a loaded
# machine can upset: a window test that fails is run once more, and says so.
# The stress test is never run again: a fault that comes once is a fault.
ctest --test-dir build --output-on-failure -j 2 -LE 'window|web'
ctest --test-dir build --output-on-failure -L window -LE stress --repeat until-pass:2
ctest --test-dir build --output-on-failure -L stress
echo "== the web version in headless Chromium"
ctest --test-dir build --output-on-failure -j 2 -L web

echo "== under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAST_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j 2 -LE 'window|fuzz'

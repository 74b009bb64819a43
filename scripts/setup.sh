# Sourced by run.sh and test.sh: installs what is missing (Debian packages,
# through sudo when not root), then configures and builds into build/.
# The caller sets BUILD_TARGETS (empty for everything).

cast_packages=(cmake g++ make pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev
    fontconfig fonts-liberation libpng-dev libfmt-dev libgtest-dev googletest xvfb xdotool x11-utils
    imagemagick ccache)
# What only the tests need besides: the fuzzer, the format check, and a
# window manager for the window stress test.
cast_test_packages=(clang libclang-rt-dev clang-format openbox wmctrl)

# The sanitizer tree, build-asan/, as ./test.sh and ./soak.sh configure it:
# built by clang, which takes about a tenth less CPU time there than g++ (its
# tests about the same), with clang's sanitizer runtimes; optimised lightly
# (see CMakeLists.txt).
cast_asan_packages=(clang libclang-rt-dev)
cast_asan_config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAST_SANITIZE=ON
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

# The web version: Emscripten (which needs acorn from Debian's Node.js
# modules), Chromium and Python's websocket client for its tests.
cast_web_packages=(emscripten node-acorn chromium python3-websocket imagemagick)

# cast_install_missing [MORE_PACKAGE]...: cast_packages and the ones given.
cast_install_missing() {
    local missing=()
    for p in "${cast_packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # apt and debconf talk on both streams (debconf's frontend and apt-utils
    # notes among it): kept in a log, shown only when something fails. env
    # carries the frontend through sudo, which would drop it.
    local log
    log=$(mktemp)
    if ! { $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}

# What the web build and its tests need; false when it cannot be installed.
cast_install_web() {
    cast_install_missing "${cast_web_packages[@]}" && command -v emcmake >/dev/null &&
        command -v chromium >/dev/null
}

# cast_build DIR [CMAKE_ARGUMENT]...: configures DIR (Release unless told
# otherwise) and builds BUILD_TARGETS there (everything when empty). The
# compiler runs through ccache, whose cache (~/.cache/ccache, or CCACHE_DIR)
# makes the next build of a fresh tree much faster.
cast_build() {
    local dir=$1
    shift
    local launcher=()
    command -v ccache >/dev/null &&
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # CAST_RULE_MESSAGES=OFF (./test.sh) leaves out make's line for each file
    # it builds, each of them a run of cmake (about 30 ms of CPU time).
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
        -DCMAKE_RULE_MESSAGES="${CAST_RULE_MESSAGES:-ON}" "$@" >/dev/null
    # The unit tests' files include a precompiled GoogleTest header, which
    # ccache keeps only when told that it may (see tests/CMakeLists.txt).
    # In its depend mode ccache takes the headers a file includes from the
    # compiler's own dependency list rather than running the preprocessor
    # first: a fresh tree builds in about a tenth less CPU time.
    # shellcheck disable=SC2086
    CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros} CCACHE_DEPEND=${CCACHE_DEPEND:-1} \
        cmake --build "$dir" -j "$(nproc)" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
}

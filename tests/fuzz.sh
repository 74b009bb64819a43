#!/bin/sh
# Fuzzes one target with libFuzzer for SECONDS: builds it with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer) in BUILD/fuzz/build from
# tests/fuzz/CMakeLists.txt, unless it is built already, and runs it.
#   tests/fuzz.sh TARGET [BUILD] [SECONDS]
#   tests/fuzz.sh --build [BUILD]     builds the three, runs none
# TARGET is one of
#   bspcast         bspcast's map reader, renderer and collision test
#   castrun_script  castrun's script parser and the memory backend's frames
#   bspbuild        bspbuild's wall-list reader, builder and checker
# The project's build makes the fuzzers beforehand (tests/tests_fuzz.cmake),
# so that the fuzz tests spend their SECONDS fuzzing. The real files seed each
# one. Inputs that crash are left in BUILD/fuzz/ as TARGET-crash-*; keep each
# one in tests/fuzz/TARGET/, where the fuzzer and the target's unit tests
# replay them.
# Fails when clang cannot build a libFuzzer target here (./test.sh installs
# clang and libclang-rt-dev, so that is a fault, not a reason to skip).
set -eu
usage="usage: tests/fuzz.sh TARGET [BUILD] [SECONDS], or tests/fuzz.sh --build [BUILD]"
target=${1:?$usage}
src=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$src/build}/fuzz
seconds=${3:-20}
mkdir -p "$out"
cd "$src"
case $target in
--build | bspcast | castrun_script | bspbuild) ;;
*)
    echo "tests/fuzz.sh: unknown target '$target' (bspcast, castrun_script, bspbuild)" >&2
    exit 2
    ;;
esac

# Configured once, with clang whatever compiler the project uses (the
# project's build may have done it); the build is then brought up to date.
if [ ! -f "$out/build/CMakeCache.txt" ]; then
    clangxx=$(command -v clang++ || true)
    if [ -z "$clangxx" ] ||
        ! printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' |
        "$clangxx" -x c++ -fsanitize=fuzzer - -o "$out/probe" 2>/dev/null; then
        echo "fuzz $target: clang++ cannot build a libFuzzer target here (is libclang-rt-dev installed?)"
        exit 1
    fi
    launcher=""
    command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
    # shellcheck disable=SC2086
    cmake -S tests/fuzz -B "$out/build" -DCMAKE_CXX_COMPILER="$clangxx" $launcher >/dev/null
fi
if [ "$target" = --build ]; then
    cmake --build "$out/build" -j "$(nproc)"
    exit 0
fi
cmake --build "$out/build" -j "$(nproc)" --target "fuzz_$target"

corpus="$out/corpus-$target"
mkdir -p "$corpus"
case $target in
bspcast) cp bspcast/bigcastl.txt "$corpus/castle.txt" ;;
castrun_script) for script in docs/*.script docs/bench/*.script; do cp "$script" "$corpus/"; done ;;
bspbuild) cp bspcast/bigcastl.walls "$corpus/castle.walls" ;;
esac
"$out/build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -dict="tests/fuzz/$target.dict" \
    -artifact_prefix="$out/$target-" "$corpus" "tests/fuzz/$target"

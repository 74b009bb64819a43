#!/bin/sh
# Fuzzes one target with libFuzzer: builds it with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) into BUILD/fuzz and runs it for SECONDS.
#   tests/fuzz.sh TARGET [BUILD] [SECONDS]
# TARGET is one of
#   bspcast         bspcast's map reader, renderer and collision test
#   castrun_script  castrun's script parser and the memory backend's frames
#   bspbuild        bspbuild's wall-list reader, builder and checker
# The real files seed each one. Inputs that crash are left in BUILD/fuzz/ as
# TARGET-crash-*; keep each one in tests/fuzz/TARGET/, where the fuzzer and the
# target's unit tests replay them.
# Fails when clang cannot build a libFuzzer target here (./test.sh installs
# clang and libclang-rt-dev, so that is a fault, not a reason to skip).
set -eu
target=${1:?usage: tests/fuzz.sh TARGET [BUILD] [SECONDS]}
src=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$src/build}/fuzz
seconds=${3:-20}
corpus="$out/corpus-$target"
mkdir -p "$corpus"

graphics="graphics/canvas.cpp graphics/large_memory.cpp graphics/text.cpp graphics/png.cpp graphics/script.cpp
    graphics/script_player.cpp graphics/memory_backend.cpp common/checked_io.cpp"
libraries="freetype2 fontconfig libpng"
cd "$src"
case $target in
bspcast)
    sources="tests/fuzz_bspcast.cpp bspcast/map_file.cpp bspcast/map.cpp bspcast/render.cpp
        bspcast/bspcast.cpp common/common.cpp $graphics"
    # With no map here, bspcast falls back to the castle of this tree.
    flags_extra="-DCAST_SOURCE_CASTLE=\"$src/bspcast/bigcastl.txt\""
    cp bspcast/bigcastl.txt "$corpus/castle.txt"
    ;;
castrun_script)
    sources="tests/fuzz_castrun_script.cpp $graphics"
    for script in docs/*.script docs/bench/*.script; do cp "$script" "$corpus/"; done
    ;;
bspbuild)
    sources="tests/fuzz_bspbuild.cpp tools/bspbuild/bspbuild.cpp bspcast/map_file.cpp
        bspcast/map.cpp common/checked_io.cpp"
    libraries=""
    cp bspcast/bigcastl.walls "$corpus/castle.walls"
    ;;
*)
    echo "tests/fuzz.sh: unknown target '$target' (bspcast, castrun_script, bspbuild)" >&2
    exit 2
    ;;
esac

if ! printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' |
    clang++ -x c++ -fsanitize=fuzzer - -o "$out/probe" 2>/dev/null; then
    echo "fuzz $target: clang++ cannot build a libFuzzer target here (is libclang-rt-dev installed?)"
    exit 1
fi

flags=""
[ -n "$libraries" ] && flags=$(pkg-config --cflags $libraries) && libs=$(pkg-config --libs $libraries)
# shellcheck disable=SC2086
clang++ -std=c++20 -O1 -g -Wall -Wextra -ffp-contract=off -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$src" -I"$src/tests" $flags ${flags_extra:-} $sources ${libs:-} -o "$out/fuzz_$target"

"$out/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -dict="tests/fuzz/$target.dict" \
    -artifact_prefix="$out/$target-" "$corpus" "tests/fuzz/$target"

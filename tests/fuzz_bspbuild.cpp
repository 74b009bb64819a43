// libFuzzer target: arbitrary bytes as a bspbuild wall list, built, written,
// checked and read back by bspcast's reader. Built and run by
// tests/fuzz.sh bspbuild.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "bspbuild_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto map = std::make_unique<bspcast::Map>();
    fuzz::exercise_wall_list(std::string_view(reinterpret_cast<const char*>(data), size), *map);
    return 0;
}

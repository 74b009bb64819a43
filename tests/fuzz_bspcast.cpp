// libFuzzer target: arbitrary bytes as bspcast's map file, then one frame and
// one collision pass. Built and run by tests/fuzz.sh bspcast.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "bspcast_fuzz_input.h"
#include "fuzz_window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::open_window_once();
    static const auto state = std::make_unique<bspcast::State>();
    fuzz::exercise_map(std::string_view(reinterpret_cast<const char*>(data), size), *state);
    return 0;
}

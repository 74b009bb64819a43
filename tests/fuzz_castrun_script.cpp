// libFuzzer target: arbitrary bytes as a castrun script, parsed and, when
// good, played for up to 64 frames on the memory backend. Built and run by
// tests/fuzz.sh castrun_script.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "castrun_script_fuzz_input.h"
#include "fuzz_window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::open_window_once();
    fuzz::exercise_script(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

// libFuzzer target: arbitrary bytes as a castrun script, parsed and, when
// good, played for up to 64 frames on the memory backend. Built and run by
// tests/fuzz.sh castrun_script.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "castrun_script_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const graphics::Script no_script;
    static const bool opened = [] {
        graphics::memory::start_run(no_script, -1);
        graphics::open_window(3, 4, "fuzz");
        return true;
    }();
    (void)opened;
    fuzz::exercise_script(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

// What the script fuzz target does with one input, shared with the test that
// replays the inputs kept in tests/fuzz/castrun_script: parse the bytes as a
// castrun script and, when they parse, play its first frames on the memory
// backend, reading every key and the typed-key queue as a program would.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "graphics/memory/backend.h"
#include "graphics/shell/script.h"
#include "graphics/window.h"

namespace fuzz {

// The window must be open. Returns whether the bytes parsed as a script.
inline bool exercise_script(std::string_view bytes) {
    std::string error;
    const auto script = graphics::parse_script(std::string(bytes), error);
    if (!script) {
        // A refusal is one line.
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();
        return false;
    }
    const long frames = script->frames();
    if (frames < 0 || frames > graphics::max_frames) std::abort();
    graphics::memory::start_run(*script, frames < 64 ? frames : 64);
    try {
        while (true) {
            graphics::pump_events();
            for (int code = 0; code < 256; ++code) (void)graphics::GetAsyncKeyState(code);
            while (graphics::key_waiting()) (void)graphics::read_key();
            (void)graphics::mouse_x();
        }
    } catch (const graphics::memory::RunEnded&) {
    }
    return true;
}

}  // namespace fuzz

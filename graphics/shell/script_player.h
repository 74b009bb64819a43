// A script's input, frame by frame: what the memory backend feeds a headless
// run and what the window replays with --play. Programs never include this
// header.
#pragma once

#include <cstddef>

#include "graphics/shell/script.h"

namespace graphics {

struct ScriptPlayer {
    const Script* script = nullptr;
    std::size_t line = 0;  // script line of the current frame
    long line_first = 1;   // frame number at which that line starts

    // Sets the held keys for frame k (1-based, called for k = 1, 2, ... in
    // order) and, at a line's first frame, its mouse event and typed keys.
    // Past the last line nothing is held.
    void apply(long k);
};

}  // namespace graphics

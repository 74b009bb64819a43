// The window a fuzz target draws into: opened once on the memory backend,
// with no script and no frame limit, before the first input.
#pragma once

#include "graphics/memory/backend.h"
#include "graphics/shell/script.h"
#include "graphics/window.h"

namespace fuzz {

inline void open_window_once() {
    static const graphics::Script no_script;
    static const bool opened = [] {
        graphics::memory::start_run(no_script, -1);
        graphics::open_window(3, 4, "fuzz");
        return true;
    }();
    (void)opened;
}

}  // namespace fuzz

// What the wall-list fuzz target does with one input, shared with the test
// that replays the inputs kept in tests/fuzz/bspbuild: build a map from the
// bytes as bspbuild does, and hold it to bspbuild's promise: a map it writes
// passes its own check and loads in bspcast without a single message.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bspcast/bspcast.h"
#include "tools/bspbuild/bspbuild.h"

namespace fuzz {

// Returns whether a map was built; aborts when the promise is broken.
inline bool exercise_wall_list(std::string_view bytes, bspcast::Map& map) {
    std::string text, summary;
    std::vector<std::string> errors;
    if (!bspbuild::build_map_text(bytes, text, summary, errors)) {
        if (errors.empty()) std::abort();  // a refusal always says why
        return false;
    }
    if (!bspbuild::check_map(text).empty()) std::abort();
    std::vector<std::string> messages;
    bspcast::read_map(text, "fuzz", map, messages);
    if (!messages.empty() || map.wall_count < 1 || map.wall_count > bspcast::max_walls) {
        std::abort();
    }
    return true;
}

}  // namespace fuzz

// The random generator behind randomize() and random_int() (window.h): one
// stream per process. castrun and the tests fix its seed; a new window
// restarts it.
#pragma once

#include <cstdint>

namespace graphics {

// The seed randomize() uses instead of the clock; castrun and tests set it.
void fix_random_seed(std::uint64_t seed);
void unfix_random_seed();
void seed_random(std::uint64_t seed);
// Back to the state every window starts from (open_window calls this).
void restart_random();

}  // namespace graphics

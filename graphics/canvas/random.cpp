// The random generator: splitmix64, one stream per process.
#include "graphics/canvas/random.h"

#include <chrono>
#include <cstdint>

#include "graphics/window.h"

namespace graphics {

namespace {
// The state every window starts from, until randomize() seeds it.
constexpr std::uint64_t unseeded_state = 0x2545F4914F6CDD1Dull;
std::uint64_t random_state = unseeded_state;
bool seed_fixed = false;
std::uint64_t fixed_seed = 0;
}  // namespace

void fix_random_seed(std::uint64_t seed) {
    seed_fixed = true;
    fixed_seed = seed;
}

void unfix_random_seed() {
    seed_fixed = false;
}

void seed_random(std::uint64_t seed) {
    random_state = seed;
}

void randomize() {
    if (seed_fixed) {
        random_state = fixed_seed;
        return;
    }
    random_state = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

int random_int(int n) {
    if (n <= 0) return 0;
    random_state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = random_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The high half of z * n is uniform in 0..n-1 up to a bias below 2^-32.
    return static_cast<int>((static_cast<unsigned __int128>(z) * static_cast<unsigned>(n)) >> 64);
}

void restart_random() {
    random_state = unseeded_state;
}

}  // namespace graphics

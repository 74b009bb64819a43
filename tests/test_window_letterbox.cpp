// Where the picture lands in a real window of any size, and which client
// pixel a mouse point falls on: the arithmetic of the SDL window, without SDL.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "graphics/canvas/large_memory.h"
#include "graphics/shell/letterbox.h"

namespace {

using graphics::placement::Box;
using graphics::placement::letterbox;
using graphics::placement::Size;
using graphics::placement::to_client;

struct BoxCase {
    int out_w, out_h, client_w, client_h;
    Box expected;
};

TEST(Letterbox, KeepsTheAspectWithCentredBars) {
    const BoxCase cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},        // the client size: 1:1
        {1280, 960, 640, 480, {0, 0, 1280, 960}},      // an exact multiple: scale 2
        {1280, 1024, 640, 480, {0, 32, 1280, 960}},    // bars above and below
        {1920, 1080, 640, 480, {240, 0, 1440, 1080}},  // bars left and right
        {1920, 1080, 800, 600, {240, 0, 1440, 1080}},
        {1000, 480, 640, 480, {180, 0, 640, 480}},  // wider: 1:1 between side bars
        {641, 481, 640, 480, {0, 0, 641, 481}},     // scale a hair above 1, rounded
        {3, 1000, 640, 480, {0, 499, 3, 2}},        // a sliver of a window
        {0, 480, 640, 480, {}},                     // minimised: no picture
        {640, -1, 640, 480, {}},
    };
    for (const BoxCase& c : cases) {
        EXPECT_EQ(letterbox(c.out_w, c.out_h, c.client_w, c.client_h), c.expected)
            << c.out_w << "x" << c.out_h << " showing " << c.client_w << "x" << c.client_h;
    }
}

TEST(Letterbox, MapsEveryOutputPixelOfThePictureToTheClient) {
    // At scale 2 every client pixel is a 2x2 square; the bars map to nothing.
    const Box box = letterbox(1280, 1024, 640, 480);
    int x = -1, y = -1;
    EXPECT_TRUE(to_client(box, 640, 480, 0, 32, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(to_client(box, 640, 480, 1279, 991, x, y));
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    EXPECT_TRUE(to_client(box, 640, 480, 3, 35, x, y));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    EXPECT_FALSE(to_client(box, 640, 480, 10, 31, x, y));     // the bar above
    EXPECT_FALSE(to_client(box, 640, 480, 10, 992, x, y));    // the bar below
    EXPECT_FALSE(to_client(box, 640, 480, -1, 100, x, y));    // left of the window
    EXPECT_FALSE(to_client(box, 640, 480, 1280, 100, x, y));  // right of it
}

TEST(Letterbox, PointsJustOutsideASideBoxDoNotRoundIntoColumnZero) {
    // Side bars of 180 pixels at scale 1.25: x = 179 lies in the bar, and
    // truncation toward zero would put it in column 0.
    const Box box = letterbox(1160, 600, 640, 480);
    ASSERT_EQ(box, (Box{180, 0, 800, 600}));
    int x = -1, y = -1;
    EXPECT_FALSE(to_client(box, 640, 480, 179, 300, x, y));
    EXPECT_TRUE(to_client(box, 640, 480, 180, 300, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(to_client(box, 640, 480, 979, 599, x, y));
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    EXPECT_FALSE(to_client(box, 640, 480, 980, 300, x, y));
}

TEST(Letterbox, NoPictureMeansNoHit) {
    int x = 7, y = 7;
    EXPECT_FALSE(to_client(Box{}, 640, 480, 0, 0, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
}

// The largest window a picture is presented in, the size a window is held
// to, and the largest block SDL's memory serves: a window too large for the
// int that SDL works out a surface's size in never reaches the allocator as
// an overflowed size.
TEST(LargestWindow, HoldsTheWindowAndItsMemoryWithinWhatWorks) {
    using graphics::placement::largest_surface_bytes;
    using graphics::placement::largest_window;
    using graphics::placement::presentable;
    struct Largest {
        int max_texture_w, max_texture_h;  // as the renderer reports them
        Size largest;
    };
    const Largest largest_cases[] = {
        {0, 0, {16384, 16384}},      // the software renderer: no limit of its own
        {8192, 8192, {8192, 8192}},  // a GPU's largest texture
        {16384, 4096, {16384, 4096}},
        {32768, 32768, {16384, 16384}},  // larger would overflow SDL's int sizes
        {-1, 100, {16384, 100}},
    };
    for (const Largest& c : largest_cases) {
        const Size largest = largest_window(c.max_texture_w, c.max_texture_h);
        EXPECT_EQ(largest, c.largest) << c.max_texture_w << " x " << c.max_texture_h;
        EXPECT_LE(largest_surface_bytes(largest), std::int64_t{INT32_MAX});
    }
    struct Held {
        int w, h;
        Size largest, held;
    };
    const Held held_cases[] = {
        {800, 600, {16384, 16384}, {800, 600}},
        {32000, 32000, {16384, 16384}, {16384, 16384}},  // the resize that overflowed
        {32000, 600, {16384, 16384}, {16384, 600}},
        {640, 20000, {8192, 8192}, {640, 8192}},
        {16384, 16384, {16384, 16384}, {16384, 16384}},
        {0, 0, {16384, 16384}, {0, 0}},  // minimised
    };
    for (const Held& c : held_cases) {
        EXPECT_EQ(presentable(c.w, c.h, c.largest), c.held) << c.w << " x " << c.h;
    }
    // 32000 x 32000 x 4 bytes worked out in an int, as SDL does, and seen
    // as a size: what aborted under AddressSanitizer.
    const auto overflowed = static_cast<std::size_t>(static_cast<std::int64_t>(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(32000u * 32000u * 4u))));
    ASSERT_EQ(overflowed, std::size_t{0xfffffffff4240000});
    const auto largest = static_cast<std::size_t>(largest_surface_bytes({16384, 16384}));
    struct Allowed {
        std::size_t size, largest;
        bool allowed;
    };
    const Allowed allowed_cases[] = {
        {overflowed, largest, false},
        {overflowed, PTRDIFF_MAX, false},
        {std::size_t{32000} * 32000 * 4, largest, false},
        {largest, largest, true},
        {largest + 1, largest, false},
        {0, largest, true},
        {std::size_t{640} * 480 * 4, largest, true},
    };
    for (const Allowed& c : allowed_cases) {
        EXPECT_EQ(graphics::large_memory::allowed(c.size, c.largest), c.allowed) << c.size;
    }
}

// The allocator refuses what is above its largest block, as a failed malloc
// would (null, an old block left standing), instead of passing it on.
TEST(LargestWindow, MemoryRefusesBlocksAboveTheLargest) {
    namespace lm = graphics::large_memory;
    // Unknown to the compiler, which would otherwise see a call of malloc
    // with that size on the path the check closes.
    volatile std::size_t unknown = 0xfffffffff4240000;
    const std::size_t overflowed = unknown;
    EXPECT_EQ(lm::allocate(overflowed), nullptr);
    EXPECT_EQ(lm::allocate_zeroed(overflowed, 1), nullptr);
    lm::set_largest(std::size_t{4} << 20);
    void* block = lm::allocate(std::size_t{1} << 20);
    ASSERT_NE(block, nullptr);
    static_cast<unsigned char*>(block)[0] = 5;
    EXPECT_EQ(lm::allocate((std::size_t{4} << 20) + 1), nullptr);
    EXPECT_EQ(lm::allocate_zeroed(std::size_t{5} << 20, 1), nullptr);
    EXPECT_EQ(lm::reallocate(block, std::size_t{8} << 20), nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(block)[0], 5);  // the old block stands
    void* grown = lm::reallocate(block, std::size_t{4} << 20);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(grown)[0], 5);
    lm::release(grown);
    lm::set_largest(PTRDIFF_MAX);
}

}  // namespace

// Each program's controls table as data: it binds exactly the inputs that the
// program's frame loop reads, so --help, F1, the gamepad and the page's touch
// controls, all made from it, cannot drift from the program.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "castrun.h"
#include "graphics/canvas.h"
#include "graphics/memory_backend.h"
#include "harness.h"
#include "polycast/polycast.h"
#include "voxelmouse/voxelmouse.h"

namespace {

// What a table binds, gathered over its rows.
struct Bound {
    std::array<bool, 256> held{};
    bool pointer = false, buttons = false, typed = false;
};

Bound bound_by(const graphics::ProgramInfo& info) {
    Bound b;
    for (const graphics::Control& c : info.controls) {
        for (int key : c.keys) {
            if (key == 0) continue;
            if (c.typed) {
                b.typed = true;
            } else {
                b.held[static_cast<std::size_t>(key)] = true;
            }
        }
        b.pointer = b.pointer || c.pointer;
        b.buttons = b.buttons || c.buttons != 0;
    }
    return b;
}

// True when a typed row of the table binds this key (a byte, or
// typed_special(extended) for a special key).
bool binds_typed(const graphics::ProgramInfo& info, int key) {
    for (const graphics::Control& c : info.controls) {
        if (!c.typed) continue;
        for (int k : c.keys) {
            if (k == key || k == graphics::any_typed_key) return true;
        }
    }
    return false;
}

std::string key_name(int code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", code);
    return text;
}

class TableBinds : public ::testing::TestWithParam<castrun::Program> {};

// A mouse event first (voxelmouse reads the pointer only once one came), then
// enough frames for voxelcave to land: it polls Space only on the ground.
TEST_P(TableBinds, ExactlyWhatTheFrameLoopReads) {
    const castrun::Program& program = GetParam();
    harness::run_program(program.run, "1 mouse=300,200,0\n150\n");
    const graphics::Input& read = graphics::input;
    const Bound bound = bound_by(*program.info);
    for (int code = 0; code < 256; ++code) {
        const auto i = static_cast<std::size_t>(code);
        EXPECT_EQ(read.polled[i], bound.held[i])
            << key_name(code)
            << (read.polled[i] ? " is polled but not in the table"
                               : " is in the table but never polled");
    }
    EXPECT_EQ(read.pointer_read, bound.pointer) << "the pointer";
    EXPECT_EQ(read.buttons_read, bound.buttons) << "the mouse buttons";
    EXPECT_EQ(read.typed_read, bound.typed) << "the typed keys";
}

INSTANTIATE_TEST_SUITE_P(Programs, TableBinds, ::testing::ValuesIn(castrun::programs()),
                         [](const auto& info) { return std::string(info.param.name); });

// The special keys a keyboard queues (0 then this code): F1..F10, Home, Up,
// PgUp, Left, Right, End, Down, PgDn, Ins, Del.
constexpr int extended_codes[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68,
                                  71, 72, 73, 75, 77, 79, 80, 81, 82, 83};

// The typed keys: every byte and every special key typed alone into a fresh
// start; it acts when the frame ends the program or changes what the
// program keeps. It must act exactly when the table binds it.
template <typename State>
void check_typed_keys(const graphics::ProgramInfo& info, void (*start_up)(State&),
                      bool (*frame)(State&), bool (*same)(const State&, const State&)) {
    auto baseline = std::make_unique<State>();
    harness::manual();
    start_up(*baseline);
    ASSERT_TRUE(frame(*baseline));
    std::vector<int> keys;
    for (int byte = 1; byte < 256; ++byte) keys.push_back(byte);
    for (int code : extended_codes) keys.push_back(graphics::typed_special(code));
    for (int key : keys) {
        const bool special = key >= 0x100;
        auto state = std::make_unique<State>();
        harness::manual();
        start_up(*state);
        if (special) {
            graphics::memory::type_bytes({0, static_cast<unsigned char>(key - 0x100)});
        } else {
            graphics::memory::type_bytes({static_cast<unsigned char>(key)});
        }
        const bool acts = !frame(*state) || !same(*state, *baseline);
        EXPECT_EQ(acts, binds_typed(info, key))
            << (special ? "special " + key_name(key - 0x100) : "byte " + key_name(key));
    }
}

TEST(TypedTable, PolycastActsOnExactlyItsKeys) {
    check_typed_keys<polycast::State>(
        polycast::info, polycast::start_up, polycast::frame,
        [](const polycast::State& a, const polycast::State& b) { return a.room == b.room; });
}

TEST(TypedTable, VoxelmouseEndsOnAnyKey) {
    check_typed_keys<voxelmouse::State>(
        voxelmouse::info, voxelmouse::start_up, voxelmouse::frame,
        [](const voxelmouse::State&, const voxelmouse::State&) { return true; });
}

}  // namespace

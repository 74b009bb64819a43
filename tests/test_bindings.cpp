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
#include "graphics/canvas/canvas.h"
#include "graphics/memory/backend.h"
#include "graphics/shell/bindings.h"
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

// --- the mapping to gamepad buttons and touch controls ---

using graphics::bindings::Binding;
using graphics::bindings::Kind;
using graphics::bindings::Mapping;
using graphics::bindings::Touch;

std::string input_name(const Binding& b) {
    switch (b.kind) {
        case Kind::pointer:
            return "pointer";
        case Kind::mouse_button:
            return "mouse" + std::to_string(b.code);
        case Kind::typed:
            if (b.code == 27) return "Esc";
            if (b.code >= 0x100) return "<" + std::to_string(b.code - 0x100) + ">";
            return std::string(1, static_cast<char>(b.code));
        case Kind::held:
            break;
    }
    switch (b.code) {
        case graphics::vk::up:
            return "Up";
        case graphics::vk::down:
            return "Down";
        case graphics::vk::left:
            return "Left";
        case graphics::vk::right:
            return "Right";
        case graphics::vk::escape:
            return "Esc";
        case graphics::vk::space:
            return "Space";
        default:
            return std::string(1, static_cast<char>(b.code));
    }
}

// Every binding as INPUT:PAD in the mapping's order ("-" for keyboard or
// mouse only), and the touch controls as arms of the pad, buttons and the
// picture.
std::string pads_of(const Mapping& m) {
    std::string out;
    for (const Binding& b : m.all()) {
        const char* pad = graphics::bindings::pad_id(b.pad);
        if (!out.empty()) out += ' ';
        out += input_name(b);
        out += ':';
        out += *pad != 0 ? pad : "-";
    }
    return out;
}

std::string touches_of(const Mapping& m) {
    std::string arms, buttons, picture;
    for (const Binding& b : m.all()) {
        std::string& list = b.touch == Touch::button    ? buttons
                            : b.touch == Touch::picture ? picture
                                                        : arms;
        if (!list.empty()) list += ' ';
        list += input_name(b);
    }
    return "pad[" + arms + "] buttons[" + buttons + "] picture[" + picture + "]";
}

struct MappingCase {
    const char* program;
    const char* pads;
    const char* touches;
    bool left_over;  // a key is keyboard-only
};

const MappingCase mapping_cases[] = {
    {"blockcast",
     "Up:dpad_up Down:dpad_down Left:dpad_left Right:dpad_right X:a C:b A:x Z:y Esc:back",
     "pad[Up Down Left Right] buttons[X C A Z Esc] picture[]", false},
    {"vectorcast", "Up:dpad_up Down:dpad_down Left:dpad_left Right:dpad_right Esc:back",
     "pad[Up Down Left Right] buttons[Esc] picture[]", false},
    {"sectorcast", "Up:dpad_up Down:dpad_down Left:dpad_left Right:dpad_right Esc:back",
     "pad[Up Down Left Right] buttons[Esc] picture[]", false},
    // Space first, then the table's order.
    {"bspcast",
     "Up:dpad_up Down:dpad_down Left:dpad_left Right:dpad_right Space:a H:b L:x C:y Esc:back",
     "pad[Up Down Left Right] buttons[Space H L C Esc] picture[]", false},
    // Nine keys for eight buttons: L is keyboard-only; Space jumps before H
    // in the button order although it comes after in the table. The mouse
    // buttons walk as Up and Down do, and are left to the mouse.
    {"objectcast",
     "Up:dpad_up Down:dpad_down Left:dpad_left Right:dpad_right H:b J:x K:y Space:a Q:lb A:rb "
     "C:lt X:rt L:- mouse1:- mouse2:- Esc:back",
     "pad[Up Down Left Right] buttons[H J K Space Q A C X L Esc] picture[mouse1 mouse2]", true},
    // Typed keys: ten for eight buttons, t and g keyboard-only.
    {"polycast", "a:a q:b w:x s:y e:lb d:rb r:lt f:rt t:- g:- Esc:back",
     "pad[] buttons[a q w s e d r f t g Esc] picture[]", true},
    {"voxelgrid", "Up:dpad_up Down:dpad_down Left:dpad_left Right:dpad_right Esc:back",
     "pad[Up Down Left Right] buttons[Esc] picture[]", false},
    // The right stick is the pointer; the mouse buttons (no key does what
    // they do) take A, B, X; any typed key ends it, and Back types Esc.
    {"voxelmouse", "pointer:right_stick pointer:right_stick mouse1:a mouse2:b mouse4:x Esc:back",
     "pad[] buttons[Esc] picture[pointer pointer mouse1 mouse2 mouse4]", false},
    {"voxelcave",
     "Up:dpad_up mouse1:- Down:dpad_down mouse2:- pointer:right_stick Left:dpad_left "
     "Right:dpad_right Space:a A:b Esc:back",
     "pad[Up Down Left Right] buttons[Space A Esc] picture[mouse1 mouse2 pointer]", false},
};

const graphics::ProgramInfo* info_of(const char* name) {
    for (const castrun::Program& p : castrun::programs()) {
        if (std::string(p.name) == name) return p.info;
    }
    return nullptr;
}

TEST(Mapping, EachProgramsGamepadAndTouchControls) {
    ASSERT_EQ(std::size(mapping_cases), castrun::programs().size());
    for (const MappingCase& c : mapping_cases) {
        SCOPED_TRACE(c.program);
        const graphics::ProgramInfo* info = info_of(c.program);
        ASSERT_NE(info, nullptr);
        const Mapping m = graphics::bindings::map_controls(info->controls);
        EXPECT_EQ(pads_of(m), c.pads);
        EXPECT_EQ(touches_of(m), c.touches);
        EXPECT_EQ(m.left_over, c.left_over);
        // Start is the window's (the controls), never a program's key.
        EXPECT_EQ(m.of(graphics::bindings::Pad::start), nullptr);
    }
}

// What --help and F1 show beside a row's keys.
TEST(Mapping, RowTexts) {
    const struct {
        const char* program;
        int row;
        const char* text;
    } cases[] = {
        {"blockcast", 0, "D-pad up / down"},
        {"blockcast", 2, "A / B"},
        {"blockcast", 4, "Back"},
        {"objectcast", 6, "LT / RT"},
        {"objectcast", 7, "keyboard only"},
        {"objectcast", 8, "mouse only"},
        {"polycast", 3, "LT / RT"},
        {"polycast", 4, "keyboard only"},
        {"voxelcave", 0, "D-pad up"},
        {"voxelcave", 2, "D-pad left / right, right stick"},
        {"voxelmouse", 2, "A / B / X"},
        {"voxelmouse", 3, "Back"},
    };
    for (const auto& c : cases) {
        const Mapping m = graphics::bindings::map_controls(info_of(c.program)->controls);
        std::array<char, 64> text{};
        graphics::bindings::row_pad_text(m, c.row, text);
        EXPECT_STREQ(text.data(), c.text) << c.program << " row " << c.row;
    }
}

// A table with more keys than a mapping holds keeps the first ones.
TEST(Mapping, AFullTableIsCutShort) {
    std::vector<graphics::Control> many;
    for (int k = 0; k < 25; ++k) many.push_back({"keys", "act", {0x41 + k, 0x80 + k}});
    const Mapping m = graphics::bindings::map_controls(many);
    EXPECT_EQ(m.count, graphics::bindings::max_bindings);
    EXPECT_TRUE(m.left_over);
    EXPECT_EQ(m.bindings[0].pad, graphics::bindings::Pad::a);
}

// The page's copy of the table and the mapping, as the WebAssembly build
// exports it.
std::string binding_json(int row, const char* kind, int code, const char* label, const char* touch,
                         const char* pad, int button) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "{\"row\":%d,\"kind\":\"%s\",\"code\":%d,\"label\":\"%s\","
                  "\"touch\":\"%s\",\"pad\":\"%s\",\"button\":%d}",
                  row, kind, code, label, touch, pad, button);
    return text;
}

TEST(Mapping, JsonForThePage) {
    std::array<char, 16384> json{};
    ASSERT_TRUE(graphics::bindings::controls_json(*info_of("bspcast"), json));
    const std::string text = json.data();
    EXPECT_EQ(text.rfind(R"({"name":"bspcast","title":"RAYCASTING PRIN BSP","start":9,)", 0), 0u)
        << text;
    for (const std::string& part : {
             std::string(R"x({"input":"Up / Down","action":"walk forward / back (with inertia)",)x"
                         R"("pad":"D-pad up / down"})"),
             binding_json(0, "held", 38, "Up", "pad_up", "dpad_up", 12),
             binding_json(2, "held", 32, "Space", "button", "a", 0),
             binding_json(6, "held", 27, "Esc", "button", "back", 8),
             std::string(R"({"input":"F1","action":"show / hide these controls","pad":"Start"})"),
         }) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " not in " << text;
    }
    EXPECT_EQ(text.substr(text.size() - 2), "]}");

    ASSERT_TRUE(graphics::bindings::controls_json(*info_of("voxelmouse"), json));
    const std::string mouse = json.data();
    for (const std::string& part : {
             binding_json(0, "pointer", 0, "pointer", "picture", "right_stick", -1),
             binding_json(2, "mouse_button", 1, "left button", "picture", "a", 0),
             binding_json(3, "typed", 27, "Esc", "button", "back", 8),
         }) {
        EXPECT_NE(mouse.find(part), std::string::npos) << part << " not in " << mouse;
    }

    // Quotes and backslashes in a text are escaped; a buffer too small says so
    // and still ends in a terminated string.
    const graphics::Control odd[] = {{"\"q\" \\", "say \"hi\"", {'Q'}}};
    const graphics::ProgramInfo info{.name = "odd", .title = "T", .shows = "", .controls = odd};
    ASSERT_TRUE(graphics::bindings::controls_json(info, json));
    EXPECT_NE(std::string(json.data()).find(R"("input":"\"q\" \\","action":"say \"hi\"")"),
              std::string::npos)
        << json.data();
    std::array<char, 40> small{};
    EXPECT_FALSE(graphics::bindings::controls_json(info, small));
    EXPECT_EQ(std::string(small.data()).size(), small.size() - 1);
}

}  // namespace

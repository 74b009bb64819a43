// A program's controls table mapped to a gamepad's buttons and to the page's
// touch controls. One mapping per program, made from its table alone, so the
// window, --help, F1 and the web page cannot disagree with the table or with
// each other:
//
//   - the d-pad and the left stick are the arrows;
//   - A, B, X, Y, then the shoulder buttons and the triggers take the
//     program's other keys in the table's order, Space first where it has
//     one; a key left over when they run out is keyboard-only;
//   - Back is Esc where the program ends on Esc (a program that ends on any
//     typed key gets Back as the one key button that ends it);
//   - Start shows the controls (the window's F1);
//   - the right stick moves the pointer of a program that reads it;
//   - a mouse button gets a button only in a row that binds no key (a key
//     already does what it does), from the buttons the keys left.
//
// Touch: a direction pad for the arrows, a button for every other key, and
// the picture itself for the pointer and the mouse buttons.
//
// A held key's button holds that key, as the keyboard would; a typed key's
// button types it. Plain data: no SDL, nothing allocated. Programs never
// include this header.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "graphics/window.h"

namespace graphics::bindings {

// Gamepad inputs, numbered as the browser's standard mapping numbers its
// buttons (SDL's game controller has the same buttons under its own names).
enum class Pad : std::int8_t {
    none = -1,  // keyboard (or mouse) only
    a = 0,
    b = 1,
    x = 2,
    y = 3,
    left_shoulder = 4,
    right_shoulder = 5,
    left_trigger = 6,
    right_trigger = 7,
    back = 8,
    start = 9,
    dpad_up = 12,
    dpad_down = 13,
    dpad_left = 14,
    dpad_right = 15,
    right_stick = 16,  // not a button: its axes move the pointer
};
constexpr int pad_buttons = 16;  // button numbers 0..15

enum class Touch : std::int8_t {
    none,
    pad_up,  // the direction pad's four arms
    pad_down,
    pad_left,
    pad_right,
    button,   // a button of its own, labelled with the key
    picture,  // a touch on the picture: the pointer, or a mouse button
};

enum class Kind : std::int8_t {
    held,          // a held key: code is its virtual-key code
    typed,         // a typed key: code is the byte (typed_special(e) for a special key)
    mouse_button,  // code is its bit in mouse_buttons(): 1 left, 2 right, 4 middle
    pointer,       // the pointer's position; code 0
};

struct Binding {
    int row = 0;  // the row of the controls table it comes from
    Kind kind = Kind::held;
    int code = 0;
    Pad pad = Pad::none;
    Touch touch = Touch::none;
};

constexpr int max_bindings = 40;

struct Mapping {
    std::array<Binding, max_bindings> bindings{};
    int count = 0;
    bool left_over = false;  // a key without a button: --help says it is keyboard-only

    std::span<const Binding> all() const {
        return {bindings.data(), static_cast<std::size_t>(count)};
    }
    // The binding a gamepad input drives, or nullptr.
    const Binding* of(Pad pad) const;
};

Mapping map_controls(std::span<const Control> controls);

// "A", "LB", "Back", "D-pad up", "right stick", ...; "" for none.
const char* pad_name(Pad pad);
// A short name for the page's script: "a", "dpad_up", "right_stick", ...
const char* pad_id(Pad pad);
// "pad_up", "button", "picture", ...; "" for none.
const char* touch_name(Touch touch);
const char* kind_name(Kind kind);

// The gamepad inputs of one row, for --help and F1: "A / B",
// "D-pad up / down", "right stick", "keyboard only", "mouse only", or ""
// for a row that binds nothing. Written into out, always terminated.
void row_pad_text(const Mapping& mapping, int row, std::span<char> out);

// The gamepad input beside one of the window's own keys ("Start" beside
// F1), or "".
const char* window_pad_text(const Control& window_control);

// The name of a bound input as a touch button shows it: "Up", "Space",
// "Esc", "X", "a", "left button", "pointer".
const char* input_label(const Binding& binding);

// A program's controls and their mapping as JSON, for the web page's script
// (the WebAssembly build exports it as cast_controls(name)):
//
//   {"name": "bspcast", "title": "...", "start": 9,
//    "rows": [{"input": "Up / Down", "action": "walk forward / back",
//              "pad": "D-pad up / down"}, ...],
//    "bindings": [{"row": 0, "kind": "held", "code": 38, "label": "Up",
//                  "touch": "pad_up", "pad": "dpad_up", "button": 12}, ...],
//    "window": [{"input": "F1", "action": "...", "pad": "Start"}, ...]}
//
// kind: "held" (the page holds code with cast_key), "typed" (it types the
// byte code with cast_type, or code - 256 with cast_type_special),
// "mouse_button" (code is the bit in cast_mouse's buttons) or "pointer"
// (cast_mouse's position). touch: "pad_up", "pad_down", "pad_left",
// "pad_right" (the direction pad's arms), "button" (a button of its own,
// labelled with label) or "picture" (a touch on the picture). pad: the
// gamepad input ("a" ... "rt", "back", "dpad_up" ... "dpad_right",
// "right_stick", or "" for keyboard only); button: its index in the
// standard gamepad mapping, -1 for none (the right stick is axes 2 and 3).
// start: the button that shows the controls. Writes at most out.size()
// bytes, always terminated; returns false when out was too small.
bool controls_json(const ProgramInfo& info, std::span<char> out);

}  // namespace graphics::bindings

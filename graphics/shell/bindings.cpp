/*
 * Turns a program's table of controls into controller bindings and describes them as text and
 * JSON. map_controls walks the rows with a Builder: arrows go to the D-pad, Esc to Back, a pointer
 * row to the right stick, and the other keys, then the clicks of rows without keys, take the eight
 * face, shoulder and trigger buttons in turn, Space first. row_pad_text reads the resulting
 * Mapping for each row's one-line summary, and input_label for a binding's name. controls_json
 * puts rows, bindings and the window's own keys into one JSON text, cut to fit its buffer.
 */
#include "graphics/shell/bindings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/plan/plan.h"
#include "graphics/shell/window_keys.h"

namespace graphics::bindings {

namespace {

// The buttons that take the keys other than the arrows and Esc, in order.
constexpr Pad key_buttons[] = {Pad::a,
                               Pad::b,
                               Pad::x,
                               Pad::y,
                               Pad::left_shoulder,
                               Pad::right_shoulder,
                               Pad::left_trigger,
                               Pad::right_trigger};

// The code a typed Esc carries; a row that takes any typed key is bound to this one code instead.
constexpr int escape_byte = 27;
// Only these three buttons are bound, so a row's Shift or Ctrl bits never get a binding here.
constexpr int mouse_bits[] = {1, 2, 4};  // left, right, middle; 8 and 16 are Shift and Ctrl

// One arrow in both key forms, with the D-pad button and touch area it maps to; a held arrow
// matches its code directly, a typed one through typed_special.
struct Direction {
    int held;      // virtual-key code
    int extended;  // the code a typed arrow queues after its 0
    Pad pad;
    Touch touch;
};
constexpr Direction directions[] = {
    {vk::up, extended::up, Pad::dpad_up, Touch::pad_up},
    {vk::down, extended::down, Pad::dpad_down, Touch::pad_down},
    {vk::left, extended::left, Pad::dpad_left, Touch::pad_left},
    {vk::right, extended::right, Pad::dpad_right, Touch::pad_right},
};

// Returns the arrow whose code matches in the given kind's form, or nullptr when the key is not an
// arrow.
const Direction* direction_of(Kind kind, int code) {
    for (const Direction& d : directions) {
        if (kind == Kind::held ? code == d.held : code == typed_special(d.extended)) return &d;
    }
    return nullptr;
}

bool is_escape(Kind kind, int code) {
    return kind == Kind::held ? code == vk::escape : code == escape_byte;
}

bool is_space(const Binding& b) {
    return b.kind == Kind::held ? b.code == vk::space : b.code == ' ';
}

bool is_key(Kind kind) {
    return kind == Kind::held || kind == Kind::typed;
}

// Collects the bindings for one map_controls call; keys and mice hold indexes into m.bindings of
// those still waiting for a button from key_buttons, each in the order added.
struct Builder {
    Mapping m;
    // Bindings waiting for one of key_buttons, keys first, then mouse buttons.
    std::array<int, max_bindings> keys{}, mice{};
    int key_count = 0, mouse_count = 0;

    // Kind and code together identify a binding, so a key listed on two rows is bound only on the
    // first; pointer bindings all carry code 0 and are never counted as duplicates, so each
    // pointer row gets its own.
    bool has(Kind kind, int code) const {
        for (const Binding& b : m.all()) {
            if (b.kind == kind && b.code == code && kind != Kind::pointer) return true;
        }
        return false;
    }
    // Returns the new binding's index, or -1 when it is a duplicate or the mapping already holds
    // max_bindings; callers use -1 to keep it off the waiting lists.
    int add(int row, Kind kind, int code, Pad pad, Touch touch) {
        if (has(kind, code) || m.count == max_bindings) return -1;
        m.bindings[static_cast<std::size_t>(m.count)] = {row, kind, code, pad, touch};
        return m.count++;
    }
    // Arrows take their D-pad button and Esc takes Back at once; any other key waits with
    // Pad::none until map_controls hands out buttons, and a duplicate or overflowing key is
    // dropped.
    void key(int row, Kind kind, int code) {
        if (const Direction* d = direction_of(kind, code); d != nullptr) {
            add(row, kind, code, d->pad, d->touch);
        } else if (is_escape(kind, code)) {
            add(row, kind, code, Pad::back, Touch::button);
        } else if (const int i = add(row, kind, code, Pad::none, Touch::button); i >= 0) {
            keys[static_cast<std::size_t>(key_count++)] = i;
        }
    }
};

}  // namespace

const Binding* Mapping::of(Pad pad) const {
    for (const Binding& b : all()) {
        if (b.pad == pad) return &b;
    }
    return nullptr;
}

Mapping map_controls(std::span<const Control> controls) {
    Builder k;
    for (int row = 0; row < static_cast<int>(controls.size()); ++row) {
        const Control& c = controls[static_cast<std::size_t>(row)];
        // A pointer row is steered by the right stick, and its touch goes to the picture.
        if (c.pointer) k.add(row, Kind::pointer, 0, Pad::right_stick, Touch::picture);
        bool row_has_keys = false;
        for (int code : c.keys) {
            // Zero marks an unused slot in the row's keys.
            if (code == 0) continue;
            row_has_keys = true;
            // Any key at all: the one key that ends it, Esc.
            if (code == any_typed_key) code = escape_byte;
            k.key(row, c.typed ? Kind::typed : Kind::held, code);
        }
        for (int bit : mouse_bits) {
            if ((c.buttons & bit) == 0) continue;
            // Clicks touch the picture. On a row with keys they stay off the waiting list; on a
            // row without keys they queue behind every key.
            const int i = k.add(row, Kind::mouse_button, bit, Pad::none, Touch::picture);
            if (i >= 0 && !row_has_keys) k.mice[static_cast<std::size_t>(k.mouse_count++)] = i;
        }
    }
    // Space first, then the table's order; then the mouse buttons.
    std::array<int, 2 * max_bindings> order{};
    int n = 0;
    // Two passes put any Space binding first, so Space gets A whenever it is waiting; the other
    // keys then keep their table order.
    for (int j = 0; j < k.key_count; ++j) {
        if (is_space(k.m.bindings[static_cast<std::size_t>(k.keys[j])])) order[n++] = k.keys[j];
    }
    for (int j = 0; j < k.key_count; ++j) {
        if (!is_space(k.m.bindings[static_cast<std::size_t>(k.keys[j])])) order[n++] = k.keys[j];
    }
    for (int j = 0; j < k.mouse_count; ++j) order[n++] = k.mice[j];
    int next = 0;
    // Buttons go out in the order A, B, X, Y, LB, RB, LT, RT, and once all eight are taken, later
    // bindings keep Pad::none. left_over counts only keys. Example: with nine waiting keys and two
    // clicks, the ninth key sets left_over, and both clicks get no button without setting it.
    for (int j = 0; j < n; ++j) {
        Binding& b = k.m.bindings[static_cast<std::size_t>(order[j])];
        if (next < static_cast<int>(std::size(key_buttons))) {
            b.pad = key_buttons[next++];
        } else if (is_key(b.kind)) {
            k.m.left_over = true;
        }
    }
    return k.m;
}

// Names shown in the controls text; Pad::none gives an empty string. The D-pad names share the
// "D-pad " prefix, which row_pad_text and input_label cut off by its length, so that prefix must
// stay exactly as written.
const char* pad_name(Pad pad) {
    switch (pad) {
        case Pad::a:
            return "A";
        case Pad::b:
            return "B";
        case Pad::x:
            return "X";
        case Pad::y:
            return "Y";
        case Pad::left_shoulder:
            return "LB";
        case Pad::right_shoulder:
            return "RB";
        case Pad::left_trigger:
            return "LT";
        case Pad::right_trigger:
            return "RT";
        case Pad::back:
            return "Back";
        case Pad::start:
            return "Start";
        case Pad::dpad_up:
            return "D-pad up";
        case Pad::dpad_down:
            return "D-pad down";
        case Pad::dpad_left:
            return "D-pad left";
        case Pad::dpad_right:
            return "D-pad right";
        case Pad::right_stick:
            return "right stick";
        case Pad::none:
            break;
    }
    return "";
}

// Lower-case identifiers for the JSON's pad field; Pad::none gives an empty string.
const char* pad_id(Pad pad) {
    switch (pad) {
        case Pad::a:
            return "a";
        case Pad::b:
            return "b";
        case Pad::x:
            return "x";
        case Pad::y:
            return "y";
        case Pad::left_shoulder:
            return "lb";
        case Pad::right_shoulder:
            return "rb";
        case Pad::left_trigger:
            return "lt";
        case Pad::right_trigger:
            return "rt";
        case Pad::back:
            return "back";
        case Pad::start:
            return "start";
        case Pad::dpad_up:
            return "dpad_up";
        case Pad::dpad_down:
            return "dpad_down";
        case Pad::dpad_left:
            return "dpad_left";
        case Pad::dpad_right:
            return "dpad_right";
        case Pad::right_stick:
            return "right_stick";
        case Pad::none:
            break;
    }
    return "";
}

const char* touch_name(Touch touch) {
    switch (touch) {
        case Touch::pad_up:
            return "pad_up";
        case Touch::pad_down:
            return "pad_down";
        case Touch::pad_left:
            return "pad_left";
        case Touch::pad_right:
            return "pad_right";
        case Touch::button:
            return "button";
        case Touch::picture:
            return "picture";
        case Touch::none:
            break;
    }
    return "";
}

// The kind's name as written in the JSON bindings.
const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::held:
            return "held";
        case Kind::typed:
            return "typed";
        case Kind::mouse_button:
            return "mouse_button";
        case Kind::pointer:
            return "pointer";
    }
    return "";
}

// Writes one row's controller summary into out, always terminated, and cuts it short rather than
// overflow. Example: a row bound to held Up, Down and Z, with Z given A, gives "D-pad up / down,
// A"; a row whose only key got no button gives "keyboard only".
void row_pad_text(const Mapping& mapping, int row, std::span<char> out) {
    if (out.empty()) return;
    out[0] = '\0';
    std::size_t used = 0;
    auto put = [&](const char* text) {
        // snprintf returns the full length even when it cuts, so used is clamped to the last byte;
        // later puts then write only the terminator there.
        const int n = std::snprintf(out.data() + used, out.size() - used, "%s", text);
        if (n > 0) used = std::min(out.size() - 1, used + static_cast<std::size_t>(n));
    };
    bool any_pad = false, any_key = false;
    bool dpad = false;
    for (const Binding& b : mapping.all()) {
        if (b.row != row) continue;
        any_key = any_key || is_key(b.kind);
        if (b.pad == Pad::none) continue;
        any_pad = true;
        dpad = dpad || (b.pad >= Pad::dpad_up && b.pad <= Pad::dpad_right);
    }
    if (!any_pad) {
        put(any_key ? "keyboard only" : "mouse only");
        return;
    }
    // "D-pad up / down", then the other buttons, "A / B", a key without one as "-".
    const char* separator = "";
    if (dpad) {
        put("D-pad ");
        for (const Binding& b : mapping.all()) {
            if (b.row != row || b.pad < Pad::dpad_up || b.pad > Pad::dpad_right) continue;
            put(separator);
            // Skips the shared "D-pad " prefix, so the heading is written once and each direction
            // after it is one word.
            put(pad_name(b.pad) + std::strlen("D-pad "));
            separator = " / ";
        }
        separator = ", ";
    }
    bool first_other = true;
    for (const Binding& b : mapping.all()) {
        if (b.row != row || (b.pad >= Pad::dpad_up && b.pad <= Pad::dpad_right)) continue;
        if (b.pad == Pad::none && !is_key(b.kind)) continue;  // a key already does it
        put(first_other ? separator : " / ");
        put(b.pad == Pad::none ? "-" : pad_name(b.pad));
        first_other = false;
    }
}

// Returns a static label for a binding. Typed arrows read as lower-case directions cut from
// pad_name, typed letters keep their case, any click code other than 1 and 2 is called middle, and
// codes that fall through both kinds' cases are tried as capitals and digits before "?".
const char* input_label(const Binding& b) {
    static constexpr std::array<const char*, 26> capitals = {
        "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
        "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static constexpr std::array<const char*, 26> small = {
        "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
        "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    static constexpr std::array<const char*, 10> digits = {"0", "1", "2", "3", "4",
                                                           "5", "6", "7", "8", "9"};
    switch (b.kind) {
        case Kind::pointer:
            return "pointer";
        case Kind::mouse_button:
            return b.code == 1 ? "left button" : b.code == 2 ? "right button" : "middle button";
        case Kind::typed:
            if (const Direction* d = direction_of(b.kind, b.code); d != nullptr) {
                return pad_name(d->pad) + std::strlen("D-pad ");
            }
            if (b.code == escape_byte) return "Esc";
            if (b.code == ' ') return "Space";
            if (b.code >= 'a' && b.code <= 'z')
                return small[static_cast<std::size_t>(b.code - 'a')];
            break;
        case Kind::held:
            switch (b.code) {
                case vk::up:
                    return "Up";
                case vk::down:
                    return "Down";
                case vk::left:
                    return "Left";
                case vk::right:
                    return "Right";
                case vk::space:
                    return "Space";
                case vk::escape:
                    return "Esc";
                case vk::shift:
                    return "Shift";
                case vk::ctrl:
                    return "Ctrl";
                default:
                    break;
            }
            break;
    }
    if (b.code >= 'A' && b.code <= 'Z') return capitals[static_cast<std::size_t>(b.code - 'A')];
    if (b.code >= '0' && b.code <= '9') return digits[static_cast<std::size_t>(b.code - '0')];
    return "?";
}

// Builds the whole description in a std::string, then copies it into out; returns false when out
// is empty or the text had to be cut.
bool controls_json(const ProgramInfo& info, std::span<char> out) {
    if (out.empty()) return false;
    std::string text;
    plan::Json j(text);
    const Mapping m = map_controls(info.controls);
    j.text("name", info.name)
        .text("title", info.title)
        .integer("start", static_cast<int>(Pad::start));
    j.list("rows");
    for (int row = 0; row < static_cast<int>(info.controls.size()); ++row) {
        const Control& c = info.controls[static_cast<std::size_t>(row)];
        // 64 bytes bound each row's pad text; a longer summary is cut by row_pad_text, not by the
        // JSON.
        std::array<char, 64> pad{};
        row_pad_text(m, row, pad);
        j.object().text("input", c.input).text("action", c.action).text("pad", pad.data()).close();
    }
    j.close().list("bindings");
    for (const Binding& b : m.all()) {
        j.object()
            .integer("row", b.row)
            .text("kind", kind_name(b.kind))
            .integer("code", b.code)
            .text("label", input_label(b))
            .text("touch", touch_name(b.touch))
            .text("pad", pad_id(b.pad))
            .integer("button", b.pad == Pad::right_stick ? -1 : static_cast<int>(b.pad))
            .close();
    }
    j.close().list("window");
    for (const Control& c : window_controls) {
        j.object()
            .text("input", c.input)
            .text("action", c.action)
            .text("pad", window_pad_text(c))
            .close();
    }
    // These end the window list and then the object that the name, title and start fields went
    // into.
    j.close().close();
    // As much as out holds, always terminated.
    const std::size_t kept = std::min(text.size(), out.size() - 1);
    std::memcpy(out.data(), text.data(), kept);
    out[kept] = '\0';
    return kept == text.size();
}

// Of the window's own keys, only F1 has a controller button, Start; the rest get an empty pad
// text.
const char* window_pad_text(const Control& window_control) {
    return std::strcmp(window_control.input, "F1") == 0 ? "Start" : "";
}

}  // namespace graphics::bindings

// The real window's input: the system's keyboard, mouse and game controller
// events turned into the canvas's input state. The window's own keys (F1, F2,
// F3, F9, F11, F12, Alt+Enter), closing and resizing are returned as commands
// for the presenting side (backend.cpp) to act on; with --play the program's
// input comes from the script instead, and the keyboard and mouse are ignored.
#include <SDL.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdint>

#include "graphics/canvas/canvas.h"
#include "graphics/sdl/window_state.h"
#include "graphics/shell/bindings.h"
#include "graphics/shell/first_pointer.h"
#include "graphics/shell/letterbox.h"
#include "graphics/shell/plan_view.h"
#include "graphics/shell/program_info.h"
#include "graphics/shell/recorder.h"
#include "graphics/shell/taps.h"
#include "graphics/window.h"

namespace graphics::sdl {

namespace {

// What the input keeps between events.
struct Keys {
    // Held keys: the virtual-key code each scancode set when it went down (0
    // for none), and how many keys down hold each code (both Shifts are 0x10).
    std::array<std::uint8_t, SDL_NUM_SCANCODES> vk_of_scancode{};
    std::array<std::uint8_t, 256> holders{};
    // A key pressed and released between two frame boundaries still counts
    // as held for one frame (graphics/shell/taps.h), by scancode.
    Taps<SDL_NUM_SCANCODES> taps;
    int mouse_mask = 0;          // buttons down as 1 left, 2 right, 4 middle
    FirstPointer first_pointer;  // where the pointer rests, until the first mouse event
    // Presses of the plan's keys acted on this frame whose typed character
    // is still to come (and is then not acted on again).
    int plan_presses = 0;
};

Keys keys;

// What the event being read asks of the window, handed back to the
// presenting side (read_event, step_pointer), which acts on it.
WindowCommand asked;
void ask(Command what, int width = 0, int height = 0) {
    asked = {what, width, height};
}

volatile std::sig_atomic_t hung_up = 0;

void note_hangup(int) {
    hung_up = 1;
}

// While the plan shows, the keys that steer it ([ ] , . as the layout types
// them) are the window's; one the program already holds (pressed before F3)
// stays the program's until it is let go. Acts on each press and repeat.
bool plan_key(const SDL_KeyboardEvent& e) {
    const SDL_Keycode sym = e.keysym.sym;
    if (sym < 0 || sym > 0x7F || !plan_view::steers(static_cast<char>(sym))) return false;
    const SDL_Scancode sc = e.keysym.scancode;
    if (sc >= 0 && sc < SDL_NUM_SCANCODES &&
        keys.vk_of_scancode[static_cast<std::size_t>(sc)] != 0) {
        return false;
    }
    if (e.type == SDL_KEYDOWN) {
        plan_view::key(static_cast<char>(sym));
        ask(Command::repaint);
        ++keys.plan_presses;
    }
    return true;
}

// True for a key the window keeps for itself; acts on its press.
bool window_key(const SDL_KeyboardEvent& e) {
    if (plan_key(e)) return true;
    const SDL_Keycode sym = e.keysym.sym;
    const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
    const bool mine = sym == SDLK_F1 || sym == SDLK_F2 || sym == SDLK_F3 || sym == SDLK_F9 ||
                      sym == SDLK_F11 || sym == SDLK_F12 || (enter && (e.keysym.mod & KMOD_ALT));
    if (!mine) return false;
    if (e.type == SDL_KEYDOWN && e.repeat == 0) {
        ask(sym == SDLK_F12  ? Command::screenshot
            : sym == SDLK_F9 ? Command::record
            : sym == SDLK_F3 ? Command::plan
            : sym == SDLK_F1 ? Command::controls
            : sym == SDLK_F2 ? Command::stats
                             : Command::fullscreen);
    }
    return true;
}

// --- keys ---

// The virtual-key code of a key, 0 for none. Arrows, Space, Esc and the digit
// row go by physical position; letters by the letter they type on the user's
// layout, falling back to the position where the layout types no Latin letter.
int virtual_key(const SDL_Keysym& key) {
    switch (key.scancode) {
        case SDL_SCANCODE_UP:
            return vk::up;
        case SDL_SCANCODE_DOWN:
            return vk::down;
        case SDL_SCANCODE_LEFT:
            return vk::left;
        case SDL_SCANCODE_RIGHT:
            return vk::right;
        case SDL_SCANCODE_SPACE:
            return vk::space;
        case SDL_SCANCODE_ESCAPE:
            return vk::escape;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return vk::shift;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return vk::ctrl;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return 0x0D;
        case SDL_SCANCODE_BACKSPACE:
            return 0x08;
        case SDL_SCANCODE_TAB:
            return 0x09;
        case SDL_SCANCODE_0:
            return '0';
        default:
            break;
    }
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9) {
        return '1' + (key.scancode - SDL_SCANCODE_1);
    }
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) return 'A' + (key.sym - SDLK_a);
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
        return 'A' + (key.scancode - SDL_SCANCODE_A);
    }
    return 0;
}

// The extended code a special key queues after its 0, or 0 for none.
int extended_code(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_UP:
            return extended::up;
        case SDL_SCANCODE_DOWN:
            return extended::down;
        case SDL_SCANCODE_LEFT:
            return extended::left;
        case SDL_SCANCODE_RIGHT:
            return extended::right;
        case SDL_SCANCODE_HOME:
            return 71;
        case SDL_SCANCODE_END:
            return 79;
        case SDL_SCANCODE_PAGEUP:
            return 73;
        case SDL_SCANCODE_PAGEDOWN:
            return 81;
        case SDL_SCANCODE_INSERT:
            return 82;
        case SDL_SCANCODE_DELETE:
            return 83;
        default:
            break;
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
        return 59 + (scancode - SDL_SCANCODE_F1);
    }
    return 0;
}

// The code a control key queues; printable characters come as text events.
int control_code(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE:
            return 27;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return 13;
        case SDL_SCANCODE_BACKSPACE:
            return 8;
        case SDL_SCANCODE_TAB:
            return 9;
        default:
            return 0;
    }
}

void set_held(int code, bool down) {
    auto& n = keys.holders[static_cast<std::size_t>(code)];
    if (down) {
        ++n;
    } else if (n > 0) {  // guards a release whose press came before the window had focus
        --n;
    }
    input.held[static_cast<std::size_t>(code)] = n > 0;
}

// Releases the code the scancode set at its press, even if the layout
// changed meanwhile.
void release_scancode(std::size_t i) {
    if (keys.vk_of_scancode[i] != 0) set_held(keys.vk_of_scancode[i], false);
    keys.vk_of_scancode[i] = 0;
    keys.taps.forget(i);
}

// A typed key for the program's queue, noted for a recording.
void queue_key(std::uint8_t code) {
    input.push_key(code);
    recorder::typed(code);
}
void queue_special(std::uint8_t extended) {
    input.push_special(extended);
    recorder::typed_special(extended);
}

// --- game controllers ---
//
// A controller's buttons hold or type the program's keys as the mapping made
// from its table says (graphics/shell/bindings.h); the left stick pushed past
// half way holds the arrows as the d-pad does, the triggers pressed past
// half way are buttons; the right stick moves the pointer. A button held
// holds its key exactly as a key of the keyboard would, with the same
// holder count, so keyboard and controller together hold a key once, and a
// tap within one frame is still held for that frame.

constexpr int max_controllers = 4;
// Sources of a key: the buttons by their number in the standard mapping
// (bindings::Pad), then the left stick's four directions.
constexpr int stick_up = bindings::pad_buttons;
constexpr int source_count = stick_up + 4;
constexpr double press_depth = 0.5;         // a stick or trigger past this holds
constexpr double pointer_dead_zone = 0.15;  // the right stick rests within this
constexpr double pointer_speed = 12;        // pixels per frame at full deflection

struct Controller {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    std::array<bool, source_count> down{};
    Taps<source_count> taps;  // a tap within one frame holds for that frame
};

struct Controllers {
    bindings::Mapping mapping;
    std::array<Controller, max_controllers> pads{};
    int mouse_mask = 0;  // mouse buttons their buttons hold
    // The pointer the right stick moves, in client pixels; it starts where
    // the last mouse event was, or in the middle.
    double pointer_x = 0, pointer_y = 0;
    bool pointer_placed = false;
    bool stick_due = false;  // the frame's pointer step is still to come
};

Controllers pads;

// A mouse event at client pixel (x, y) with the buttons held now, noted for
// a recording.
void send_mouse_event(int x, int y) {
    input.mouse_event(x, y,
                      keys.mouse_mask | pads.mouse_mask | (input.held[vk::shift] ? 8 : 0) |
                          (input.held[vk::ctrl] ? 16 : 0));
    recorder::mouse_event();
}

// A mouse event from the mouse: the right stick goes on from there.
void mouse_event(int x, int y) {
    send_mouse_event(x, y);
    pads.pointer_x = x;
    pads.pointer_y = y;
    pads.pointer_placed = true;
}

// A mouse event from the controller, at its pointer's pixel. The pointer
// keeps its fraction of a pixel, so that small steps add up alike in every
// direction (cut to whole pixels each frame, they would lose a step to the
// right or down and gain one to the left or up).
void pad_mouse_event() {
    if (!pads.pointer_placed) {
        pads.pointer_x = input.mouse_seen ? input.mouse_x : win.width / 2;
        pads.pointer_y = input.mouse_seen ? input.mouse_y : win.height / 2;
        pads.pointer_placed = true;
    }
    // The pointer lies within the window, never left of or above it: the
    // cast takes its pixel.
    send_mouse_event(static_cast<int>(pads.pointer_x), static_cast<int>(pads.pointer_y));
}

// The binding a source drives: the left stick's directions are the d-pad's.
const bindings::Binding* binding_of(int source) {
    const int button = source >= stick_up
                           ? static_cast<int>(bindings::Pad::dpad_up) + (source - stick_up)
                           : source;
    return pads.mapping.of(static_cast<bindings::Pad>(button));
}

void act(int source, bool down) {
    if (source == static_cast<int>(bindings::Pad::start)) {
        if (down) ask(Command::controls);  // the controls, as F1 shows them
        return;
    }
    const bindings::Binding* b = binding_of(source);
    if (b == nullptr) return;
    switch (b->kind) {
        case bindings::Kind::held:
            set_held(b->code, down);
            break;
        case bindings::Kind::typed:
            if (!down) break;
            if (b->code >= typed_special(0)) {
                queue_special(static_cast<std::uint8_t>(b->code - typed_special(0)));
            } else {
                queue_key(static_cast<std::uint8_t>(b->code));
            }
            break;
        case bindings::Kind::mouse_button:
            pads.mouse_mask = down ? pads.mouse_mask | b->code : pads.mouse_mask & ~b->code;
            pad_mouse_event();
            break;
        case bindings::Kind::pointer:
            break;
    }
}

void press(Controller& c, int source, bool down) {
    const auto i = static_cast<std::size_t>(source);
    if (down) {
        if (c.down[i]) {
            c.taps.cancel_release(i);  // pressed again within the frame
            return;
        }
        c.down[i] = true;
        c.taps.pressed(i);
        act(source, true);
    } else if (c.down[i] && c.taps.released(i)) {
        c.down[i] = false;
        act(source, false);
    }
}

// Lets go of everything a controller holds, at once.
void release_controller(Controller& c) {
    for (int source = 0; source < source_count; ++source) {
        if (c.down[static_cast<std::size_t>(source)]) {
            c.down[static_cast<std::size_t>(source)] = false;
            act(source, false);
        }
    }
    c.taps.clear();
}

Controller* controller_of(SDL_JoystickID id) {
    for (Controller& c : pads.pads) {
        if (c.controller != nullptr && c.id == id) return &c;
    }
    return nullptr;
}

// Plugged in, before or while the program runs: it works at once.
void controller_added(int device) {
    if (controller_of(SDL_JoystickGetDeviceInstanceID(device)) != nullptr) return;
    for (Controller& c : pads.pads) {
        if (c.controller != nullptr) continue;
        c = Controller{};
        c.controller = SDL_GameControllerOpen(device);
        if (c.controller != nullptr) {
            c.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c.controller));
        }
        return;
    }
}

// Unplugged: every key it held is let go, unless the keyboard holds it too.
void controller_removed(SDL_JoystickID id) {
    Controller* c = controller_of(id);
    if (c == nullptr) return;
    release_controller(*c);
    SDL_GameControllerClose(c->controller);
    *c = Controller{};
}

// SDL's button to its number in the standard mapping, -1 for one not used.
int pad_button(int sdl_button) {
    switch (sdl_button) {
        case SDL_CONTROLLER_BUTTON_A:
            return static_cast<int>(bindings::Pad::a);
        case SDL_CONTROLLER_BUTTON_B:
            return static_cast<int>(bindings::Pad::b);
        case SDL_CONTROLLER_BUTTON_X:
            return static_cast<int>(bindings::Pad::x);
        case SDL_CONTROLLER_BUTTON_Y:
            return static_cast<int>(bindings::Pad::y);
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return static_cast<int>(bindings::Pad::left_shoulder);
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return static_cast<int>(bindings::Pad::right_shoulder);
        case SDL_CONTROLLER_BUTTON_BACK:
            return static_cast<int>(bindings::Pad::back);
        case SDL_CONTROLLER_BUTTON_START:
            return static_cast<int>(bindings::Pad::start);
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return static_cast<int>(bindings::Pad::dpad_up);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return static_cast<int>(bindings::Pad::dpad_down);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return static_cast<int>(bindings::Pad::dpad_left);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return static_cast<int>(bindings::Pad::dpad_right);
        default:
            return -1;
    }
}

double deflection(Sint16 value) {
    return std::clamp(value / 32767.0, -1.0, 1.0);
}

void button_event(const SDL_ControllerButtonEvent& e) {
    Controller* c = controller_of(e.which);
    const int source = pad_button(e.button);
    if (c != nullptr && source >= 0) press(*c, source, e.state == SDL_PRESSED);
}

// The left stick past half way holds an arrow; a trigger past half way is
// pressed. The right stick is read once a frame (move_pointer).
void axis_event(const SDL_ControllerAxisEvent& e) {
    Controller* c = controller_of(e.which);
    if (c == nullptr) return;
    const double d = deflection(e.value);
    switch (e.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            press(*c, stick_up + 2, d < -press_depth);
            press(*c, stick_up + 3, d > press_depth);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            press(*c, stick_up, d < -press_depth);
            press(*c, stick_up + 1, d > press_depth);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            press(*c, static_cast<int>(bindings::Pad::left_trigger), d > press_depth);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            press(*c, static_cast<int>(bindings::Pad::right_trigger), d > press_depth);
            break;
        default:
            break;
    }
}

// Once a frame, for a program that reads the pointer: the right stick moves
// it by its deflection times the speed, in each direction, clamped to the
// window; beyond the dead zone every frame is a mouse event, the first one
// included.
void move_pointer() {
    if (pads.mapping.of(bindings::Pad::right_stick) == nullptr) return;
    double dx = 0, dy = 0;
    bool pushed = false;
    for (const Controller& c : pads.pads) {
        if (c.controller == nullptr) continue;
        const double x =
            deflection(SDL_GameControllerGetAxis(c.controller, SDL_CONTROLLER_AXIS_RIGHTX));
        const double y =
            deflection(SDL_GameControllerGetAxis(c.controller, SDL_CONTROLLER_AXIS_RIGHTY));
        if (std::sqrt(x * x + y * y) <= pointer_dead_zone) continue;
        dx += x * pointer_speed;
        dy += y * pointer_speed;
        pushed = true;
    }
    if (!pushed) return;
    if (!pads.pointer_placed) {
        pads.pointer_x = input.mouse_seen ? input.mouse_x : win.width / 2;
        pads.pointer_y = input.mouse_seen ? input.mouse_y : win.height / 2;
        pads.pointer_placed = true;
    }
    pads.pointer_x = std::clamp(pads.pointer_x + dx, 0.0, static_cast<double>(win.width - 1));
    pads.pointer_y = std::clamp(pads.pointer_y + dy, 0.0, static_cast<double>(win.height - 1));
    pad_mouse_event();
}

// --- the keyboard ---

void key_event(const SDL_KeyboardEvent& e) {
    if (window_key(e)) return;
    if (play_script() != nullptr) return;  // a script plays: the keys are its
    const SDL_Scancode sc = e.keysym.scancode;
    // Guards a scancode outside the table (SDL's range is fixed, a driver's may not be).
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
    const auto i = static_cast<std::size_t>(sc);
    if (e.type == SDL_KEYUP) {
        if (keys.taps.released(i)) release_scancode(i);
        return;
    }
    // Pressed again while a tap's release waits: it stays held.
    if (e.repeat == 0 && !keys.taps.cancel_release(i) && keys.vk_of_scancode[i] == 0) {
        keys.vk_of_scancode[i] = static_cast<std::uint8_t>(virtual_key(e.keysym));
        if (keys.vk_of_scancode[i] != 0) set_held(keys.vk_of_scancode[i], true);
        keys.taps.pressed(i);
    }
    // Typed keys: auto-repeat queues again, as a keyboard's typematic does.
    if (const int ext = extended_code(sc); ext != 0) {
        queue_special(static_cast<std::uint8_t>(ext));
    } else if (const int code = control_code(sc); code != 0) {
        queue_key(static_cast<std::uint8_t>(code));
    }
}

// Printable characters as the layout types them; a character beyond Latin-1
// has no byte and is not queued. While the plan shows, [ ] , . steer it and
// are not queued either: one whose key press was not acted on already (typed
// with AltGr, say, where the key itself is another) steers it here.
void text_event(const SDL_TextInputEvent& e) {
    const bool scripted = play_script() != nullptr;  // a script plays: the keys are its
    const auto* s = reinterpret_cast<const unsigned char*>(e.text);
    while (*s != 0) {
        unsigned code = *s;
        int extra = 0;
        if (code >= 0xF0) {
            code &= 0x07;
            extra = 3;
        } else if (code >= 0xE0) {
            code &= 0x0F;
            extra = 2;
        } else if (code >= 0xC0) {
            code &= 0x1F;
            extra = 1;
        }
        ++s;
        for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s) code = code << 6 | (*s & 0x3F);
        if (extra != 0 || code >= 256) continue;
        if (plan_view::steers(static_cast<char>(code))) {
            if (keys.plan_presses > 0) {
                --keys.plan_presses;
            } else {
                plan_view::key(static_cast<char>(code));
                ask(Command::repaint);
            }
        } else if (!scripted) {
            queue_key(static_cast<std::uint8_t>(code));
        }
    }
}

// Releases every held key: the window lost the keyboard, and the releases
// will go to another window (without this a key would stay held for ever).
void release_keys() {
    keys.vk_of_scancode.fill(0);
    keys.holders.fill(0);
    keys.taps.clear();
    input.held.fill(false);
    for (Controller& c : pads.pads) {  // their holds went with the keyboard's
        c.down.fill(false);
        c.taps.clear();
    }
    pads.mouse_mask = 0;
}

// --- mouse ---

int button_bit(int sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 4;
        default:
            return 0;
    }
}

// A mouse event at window point (wx, wy): kept when it falls on the picture
// (never on the plan beside it), and once the first mouse event has come (see
// first_pointer.h). While the plan shows, the pointer over the picture moves
// its probe, where the pointer is not the program's input (or a script
// plays).
void mouse_at(int wx, int wy, PointerEvent kind) {
    int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(win.window, &win_w, &win_h);
    SDL_GetRendererOutputSize(win.renderer, &out_w, &out_h);
    if (win_w <= 0 || win_h <= 0) return;  // guards a window of no size: nothing to map
    // Window points to output pixels (they differ on a high-density display).
    const int px = static_cast<int>(std::int64_t{wx} * out_w / win_w);
    const int py = static_cast<int>(std::int64_t{wy} * out_h / win_h);
    int x = 0, y = 0;
    const bool on_picture = plan_view::to_picture(out_w, out_h, win.width, win.height,
                                                  plan_view::width(win.height), px, py, x, y);
    const bool scripted = play_script() != nullptr;
    // A click on the plan's map picks the probe's column.
    int plan_x = 0, plan_y = 0;
    if (kind == PointerEvent::press &&
        plan_view::to_plan(out_w, out_h, win.width, win.height, plan_view::width(win.height), px,
                           py, plan_x, plan_y) &&
        plan_view::pick(plan_x, plan_y)) {
        ask(Command::repaint);
    }
    // A pointer that has left is over nothing: SDL reports its leaving as a
    // last motion held to the window's edge, and that motion may be read
    // after a resize has moved the edge onto the picture.
    const bool pointer_in = SDL_GetMouseFocus() == win.window;
    if (on_picture && pointer_in && (scripted || !plan_view::pointer_is_the_programs()) &&
        plan_view::hover(x, win.width)) {
        ask(Command::repaint);
    }
    if (scripted) return;  // a script plays: the pointer is its
    if (!input.mouse_seen && !keys.first_pointer.first(kind, wx, wy)) return;
    if (on_picture) mouse_event(x, y);
}

// --- events ---

// The wheel over the plan zooms its map; anywhere else it is nobody's.
void wheel_event(const SDL_MouseWheelEvent& e) {
    if (!plan_view::shown() || e.y == 0) return;
    int wx = 0, wy = 0, win_w = 0, win_h = 0, out_w = 0, out_h = 0;
    SDL_GetMouseState(&wx, &wy);
    SDL_GetWindowSize(win.window, &win_w, &win_h);
    SDL_GetRendererOutputSize(win.renderer, &out_w, &out_h);
    if (win_w <= 0 || win_h <= 0) return;
    const int px = static_cast<int>(std::int64_t{wx} * out_w / win_w);
    const int py = static_cast<int>(std::int64_t{wy} * out_h / win_h);
    if (!plan_view::over_plan(out_w, out_h, win.width, win.height, plan_view::width(win.height), px,
                              py)) {
        return;
    }
    const int notches = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
    plan_view::zoom(notches);
    ask(Command::repaint);
}

void window_event(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            ask(Command::close);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            win.needs_repaint = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            ask(Command::resized, e.data1, e.data2);
            break;
        case SDL_WINDOWEVENT_ENTER:
            keys.first_pointer.entered();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            release_keys();
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            ask(Command::display_changed);  // perhaps another refresh rate
            break;
        default:
            break;
    }
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            ask(Command::close);
            break;
        case SDL_WINDOWEVENT:
            window_event(e.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key_event(e.key);
            break;
        case SDL_TEXTINPUT:
            text_event(e.text);
            break;
        case SDL_MOUSEMOTION:
            keys.mouse_mask = (e.motion.state & SDL_BUTTON_LMASK ? 1 : 0) |
                              (e.motion.state & SDL_BUTTON_RMASK ? 2 : 0) |
                              (e.motion.state & SDL_BUTTON_MMASK ? 4 : 0);
            mouse_at(e.motion.x, e.motion.y, PointerEvent::motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
            keys.mouse_mask |= button_bit(e.button.button);
            mouse_at(e.button.x, e.button.y, PointerEvent::press);
            break;
        case SDL_MOUSEBUTTONUP:
            keys.mouse_mask &= ~button_bit(e.button.button);
            mouse_at(e.button.x, e.button.y, PointerEvent::release);
            break;
        case SDL_MOUSEWHEEL:
            wheel_event(e.wheel);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            controller_added(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            controller_removed(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (play_script() == nullptr) button_event(e.cbutton);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (play_script() == nullptr) axis_event(e.caxis);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            ask(e.type == SDL_RENDER_DEVICE_RESET ? Command::device_reset : Command::targets_reset);
            break;
        default:
            break;
    }
}

}  // namespace

void reset_input() {
    keys = Keys{};
    pads = Controllers{};  // SDL_Quit closed the controllers of a window before
    if (const ProgramInfo* info = program_info(); info != nullptr) {
        pads.mapping = bindings::map_controls(info->controls);
    }
}

void catch_hangup() {
    struct sigaction action {};
    action.sa_handler = note_hangup;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}

// --- waiting for events ---

// Waits until the window has an event to read or timeout_ms pass
// (wait_for_ever: no limit).
//
// On X11 not with SDL_WaitEvent: while SDL waits, each event it queues makes
// it send a wake-up message to the window over its second connection to the
// X server. When that event ends the program (Esc, the close button), the
// window is destroyed over the first connection at once, and the server may
// read the destroy first: the wake-up then fails with BadWindow (X_SendEvent),
// which Xlib's default handler turns into exit status 1. Waiting on the
// connection itself sends nothing.
void wait_for_events(int timeout_ms) {
    if (win.x11_connection < 0) {
        SDL_WaitEventTimeout(nullptr, timeout_ms);
        return;
    }
    // Reads what Xlib already holds, which the descriptor no longer shows.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    pollfd connection{win.x11_connection, POLLIN, 0};
    poll(&connection, 1, timeout_ms);
}

// A new frame begins: the taps of the last one are released.
void start_key_frame() {
    keys.plan_presses = 0;
    keys.taps.next_frame([](std::size_t i) { release_scancode(i); });
    for (Controller& c : pads.pads) {
        c.taps.next_frame([&c](std::size_t i) {
            c.down[i] = false;
            act(static_cast<int>(i), false);
        });
    }
    pads.stick_due = play_script() == nullptr;
}

bool hangup_came() {
    return hung_up != 0;
}

WindowCommand read_event(const SDL_Event& e) {
    asked = {};
    handle(e);
    return asked;
}

WindowCommand step_pointer() {
    asked = {};
    if (pads.stick_due) {
        pads.stick_due = false;
        move_pointer();
    }
    return asked;
}

}  // namespace graphics::sdl

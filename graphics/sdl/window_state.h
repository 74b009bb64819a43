// What the real window's parts share: backend.cpp opens the window,
// presents, paces and closes it, and acts on what each event asks of the
// window; input.cpp reads the events, turning the keyboard, the mouse and
// the controllers into the canvas's input state and returning the window's
// own commands; plan_beside.cpp grows and shrinks the window for the plan.
// Included by those files only.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "graphics/shell/letterbox.h"

namespace graphics::sdl {

using placement::Size;

constexpr int wait_for_ever = -1;  // wait_for_events with no time limit

// What an event asks of the window itself: the input half reads the events
// and returns these, and the presenting half acts on them.
enum class Command : std::uint8_t {
    none,
    repaint,          // what the window shows changed without a new page (the plan's probe or rays)
    screenshot,       // F12
    record,           // F9
    plan,             // F3
    controls,         // F1, or a controller's Start
    stats,            // F2
    fullscreen,       // F11, Alt+Enter
    close,            // the close button: the program ends, cleanly
    resized,          // the window's size changed, to width x height
    display_changed,  // the window moved to another display
    targets_reset,    // the texture's contents are gone
    device_reset,     // and with the device, the texture itself
};
struct WindowCommand {
    Command what = Command::none;
    int width = 0, height = 0;  // resized: the new size
};

// The window as both halves see it.
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;   // client size
    bool needs_repaint = false;  // exposed or resized: show the texture again
    int x11_connection = -1;     // the X server connection's descriptor, -1 on another driver
    Size largest;                // the largest window the picture can be presented in
};

extern Window win;

// --- backend.cpp: the window and presenting ---

// Reads every event waiting and acts on what each asks of the window, then
// takes the right stick's step of the pointer.
void drain_events();

const char* program_name();
// The user closed the window: the program ends here, cleanly, with status 0.
[[noreturn]] void end_program();
// The window moved to another display, perhaps with another refresh rate.
void start_pacing();
// The window's size changed: one larger than the largest it can be
// presented in is taken back to that (the picture is scaled into it).
void window_resized(int width, int height);
// The texture's contents are gone, or with the device the texture itself.
void renderer_reset(bool device);
// The window's own keys.
void toggle_fullscreen();
void save_screenshot();
void toggle_overlay(bool controls);
void toggle_recording();
// The texture anew at the size of what it shows: the picture, and the plan
// beside it while F3 shows it.
void make_texture();
// The texture's width: the client's, and the plan's while it shows.
int texture_width();
// What the window shows changed without a new page (the plan's probe or
// rays): it is drawn and shown again.
void picture_changed();

// --- plan_beside.cpp: the plan beside the picture ---

// F3: shows the plan, the window grown to hold it beside the picture, or
// hides it, the window shrunk back.
void toggle_plan();

// --- input.cpp: the events, keys, mouse and controllers ---

// A new window: no key or button is held.
void reset_input();
// From now on a hangup (SIGHUP, the terminal closed) ends the program at the
// next pump of events as the close button does, the recording finished.
void catch_hangup();
// Waits until the window has an event to read or timeout_ms pass.
void wait_for_events(int timeout_ms);
// True once a hangup came (see catch_hangup).
bool hangup_came();
// Turns one event into the program's input (held keys, typed keys, the
// mouse, controllers), and returns what it asks of the window.
WindowCommand read_event(const SDL_Event& e);
// Once a frame, after the frame's events: the right stick's step of the
// pointer. Returns what it asks of the window.
WindowCommand step_pointer();
// A new frame begins: the taps of the last one are released.
void start_key_frame();

}  // namespace graphics::sdl

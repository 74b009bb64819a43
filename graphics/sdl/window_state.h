// What the real window's two halves share: sdl_backend.cpp opens the window,
// presents, paces and closes it; sdl_input.cpp pumps its events and turns the
// keyboard and the mouse into the canvas's input state. Included by those two
// files only.
#pragma once

#include <SDL.h>

#include "graphics/shell/letterbox.h"

namespace graphics::sdl {

using placement::Size;

constexpr int wait_for_ever = -1;  // wait_for_events with no time limit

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

// --- sdl_backend.cpp: the window and presenting ---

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

// --- sdl_plan.cpp: the plan beside the picture ---

// F3: shows the plan, the window grown to hold it beside the picture, or
// hides it, the window shrunk back.
void toggle_plan();

// --- sdl_input.cpp: the event pump, keys and mouse ---

// A new window: no key or button is held.
void reset_input();
// From now on a hangup (SIGHUP, the terminal closed) ends the program at the
// next pump of events as the close button does, the recording finished.
void catch_hangup();
// Waits until the window has an event to read or timeout_ms pass.
void wait_for_events(int timeout_ms);
// Handles every event waiting.
void drain_events();
// A new frame begins: the taps of the last one are released.
void start_key_frame();

}  // namespace graphics::sdl

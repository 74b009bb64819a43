// F9: the run recorded as a castrun script. The window keeps the input of
// every frame from the first (a replay must start where the program starts),
// written as script lines into a memory file; F9 copies that history into
// PROGRAM-NNN.script and goes on writing there until F9 again or the end of
// the program. No SDL here, and nothing allocated per frame. Programs never
// include this header.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/canvas/canvas.h"
#include "graphics/shell/numbered_file.h"

namespace graphics::recorder {

// At the window's opening: starts the history. False (with a reason) when no
// memory file can be made; recording is then unavailable.
bool start_history(std::string& error);

// Input as the window receives it, between two frame boundaries: a typed
// character, a special key (0 then its extended code), a mouse event.
void typed(std::uint8_t code);
void typed_special(std::uint8_t extended);
void mouse_event();

// A frame boundary, after the window's events: this frame's input (the held
// keys and the last mouse event in `now`, the typed keys and mouse events
// noted since the last boundary) joins the history. Returns the short note
// to show over the window when a recording started, ended or failed here
// (its line is already on standard output), else nullptr.
const char* end_of_events(const Input& now);

// F9: starts recording into PROGRAM-NNN.script (the history so far, then
// every frame) or, when recording, stops. The first line is a comment with
// the program, the seed, the map (the program's operand, nullptr for none)
// and the castrun command that replays it. Says what it did on standard
// output, and returns a short note for the window (or nullptr until the
// frame boundary acts on it: see end_of_events). A write that fails ends the
// recording on its last complete line, or removes the file when nothing was
// recorded past its header.
const char* toggle(const char* program, std::uint64_t seed, const char* map = nullptr);
bool recording();

// Writes what is pending and closes the recording, as F9 would (at the end
// of the program, also on SIGHUP, SIGINT, SIGTERM or a lost X server).
void finish();

// A script line as text: COUNT, the held keys, mouse= and type=, as castrun
// reads it. For the tests.
struct Line {
    long count = 0;
    std::array<bool, 256> held{};
    bool moves_mouse = false;
    int mouse_x = 0, mouse_y = 0, mouse_buttons = 0;
    std::array<char, 512> typed{};  // already in script form, e.g. "q<Up>"
    int typed_length = 0;
    int typed_dropped = 0;  // typed keys a script cannot hold (F-keys, Home, ...)
};
// Formats line into out (without a newline); returns the length.
int format_line(const Line& line, char* out, int size);

}  // namespace graphics::recorder

// What the program's arguments asked of the window, for the backends: the
// program's own description (F1 shows its controls) and a script to replay.
// Programs never include this header.
#pragma once

#include <span>

#include "graphics/script.h"
#include "graphics/window.h"

namespace graphics {

// The window's own keys, never seen by a program: --help lists them and F1
// shows them beside the program's controls.
constexpr Control window_controls[] = {
    {"F1", "show / hide these controls"},
    {"F2", "show / hide the frame rate and frame time"},
    {"F9", "record the run as PROGRAM-NNN.script / stop"},
    {"F11, Alt+Enter", "fullscreen on / off"},
    {"F12", "save the picture as PROGRAM-NNN.png"},
};

// The description given to take_arguments, or nullptr (castrun, tests).
const ProgramInfo* program_info();

// The script --play named, or nullptr when the window takes its input from
// the keyboard and the mouse.
const Script* play_script();

// Reads and parses a script file; on a problem returns false and sets error
// to one line naming the file and the problem.
bool read_script_file(const char* path, Script& script, std::string& error);

}  // namespace graphics

// The window's own keys, never seen by a program (F1, F2, F3, F9, F11, F12
// and the plan's keys): one table, which --help lists, F1 shows beside the
// program's controls and the page lists with its own. Programs never
// include this header.
#pragma once

#include "graphics/window.h"

namespace graphics {

// The window's own keys, never seen by a program: --help lists them and F1
// shows them beside the program's controls.
constexpr Control window_controls[] = {
    {"F1", "show / hide these controls"},
    {"F2", "show / hide the frame rate and frame time"},
    {"F3", "show / hide the plan beside the picture"},
    {"[ / ]", "while the plan shows: fewer / more rays in it"},
    {", / .", "while the plan shows: its probe a column left / right (or a click on the map)"},
    {"- / =", "while the plan shows: zoom its map out / in (or the wheel over it)"},
    {"9 / 0", "while the plan shows: the whole world / the usual frame"},
    {"/", "while the plan shows: its legend folded / shown"},
    {"\\", "while the plan shows: the slice along the probe / the map"},
    {"F9", "record the run as PROGRAM-NNN.script / stop"},
    {"F11, Alt+Enter", "fullscreen on / off"},
    {"F12", "save the picture as PROGRAM-NNN.png"},
};

}  // namespace graphics

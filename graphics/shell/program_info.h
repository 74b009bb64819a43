// What the program's arguments asked of the window, for the backends: the
// program's own description (F1 shows its controls) and a script to replay.
// Programs never include this header.
#pragma once

#include <cstdint>
#include <span>

#include "graphics/shell/script.h"
#include "graphics/window.h"

namespace graphics {

// The description given to take_arguments, or nullptr (castrun, tests).
const ProgramInfo* program_info();

// The script --play named, or nullptr when the window takes its input from
// the keyboard and the mouse.
const Script* play_script();

// The first line of the --play script, when it is a recording's header (the
// program named there is this one), else nullptr.
const ScriptHeader* play_header();

// The operand the program runs with (with --play of a recording that names
// its map and no MAP given, that map), or nullptr.
const char* program_operand();

// The run's random seed: the --play recording's, else that of CAST_SEED
// (cast_seed, nullptr when unset), else from_clock.
std::uint64_t run_seed(const char* cast_seed, std::uint64_t from_clock);

}  // namespace graphics

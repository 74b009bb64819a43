// castrun: runs any of the programs on the memory backend from a script,
// writes the picture it shows as a PNG and measures its frames.
#pragma once

#include <iosfwd>
#include <vector>

#include "graphics/window.h"

namespace castrun {

struct Program {
    const char* name;
    int (*run)();                                  // start-up, frames until the end, close_window
    const graphics::ProgramInfo* info;             // its description, controls and plan
    int (*run_with_operand)(const char* operand);  // the same with info->operand given, or nullptr
};

// Every program that is built, in the suite's order.
const std::vector<Program>& programs();

// The whole command: parses the arguments (without the command's own name),
// runs the program and reports. Returns the exit status: 0, or 2 for a bad
// argument, an unknown program, a script that cannot be read or is malformed,
// counts beyond the limits that --help gives, or an output that is the same
// file as an input or as another output (nothing is run or written then; a
// file the program read unnamed, bspcast's default map, is known once it
// has run, and nothing is written), or 1 when the PNG or the output cannot
// be written.
int run_command(const std::vector<const char*>& args, std::ostream& out, std::ostream& err);

}  // namespace castrun

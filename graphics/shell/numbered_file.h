// Files the window saves in the current directory, PROGRAM-NNN.png (F12) and
// PROGRAM-NNN.script (F9), under the next free number. Programs never include
// this header.
#pragma once

#include <array>
#include <string>

namespace graphics {

constexpr int last_numbered_file = 999;  // PROGRAM-001 .. PROGRAM-999

using FileName = std::array<char, 256>;

// Creates PROGRAM-NNN.EXTENSION with the lowest free number, exclusively and
// without following a link (O_CREAT | O_EXCL | O_NOFOLLOW): a name that
// exists as anything, a dangling link included, is taken and the next one is
// tried, so nothing outside the folder is ever written through a link.
// Returns the descriptor open for writing and sets name; -1 with a reason.
int create_numbered_file(const char* program, const char* extension, FileName& name,
                         std::string& error);

// Saves the shown page as PROGRAM-NNN.png: the name is reserved by creating
// it exclusively, the PNG is written through that descriptor, and a failed
// write removes the half-written file. Sets name; false with a reason.
bool save_screenshot(const char* program, FileName& name, std::string& error);

}  // namespace graphics

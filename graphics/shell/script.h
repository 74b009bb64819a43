// Scripts of input for the memory backend: what castrun reads and what the
// tests write. One line per run of frames:
//
//   COUNT TOKEN...      # a comment
//
// COUNT frames (1 or more) with the named keys held (Up Down Left Right Space
// Esc Shift Ctrl, A..Z, 0..9); mouse=X,Y,B moves the pointer at the line's
// first frame; type=TEXT queues typed keys there (<Up> <Down> <Left> <Right>
// queue the special keys, <Esc> 27, <Space> 32, <Enter> 13).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/window.h"

namespace graphics {

// The longest run a script (or castrun's --frames) may ask for: a line's
// count and the sum of all counts are at most this, so no frame number or
// total can overflow. At a thousand frames a second it is over a day.
constexpr long max_frames = 100'000'000;
// The largest script file castrun reads.
constexpr std::size_t max_script_bytes = 4 << 20;  // 4 MiB

struct ScriptLine {
    long count = 1;
    std::vector<int> held;  // virtual-key codes
    bool moves_mouse = false;
    int mouse_x = 0, mouse_y = 0, mouse_buttons = 0;
    std::vector<unsigned char> typed;  // bytes for the typed-key queue
};

// What the first line of a recording made in the window says of its run:
//
//   # PROGRAM seed N[ map NAME]: the command that replays it
//
// NAME is the map operand the program was given, its bytes outside printable
// ASCII, and space, colon, quote and backslash, written as \xNN.
struct ScriptHeader {
    std::string program;
    std::uint64_t seed = 0;
    std::optional<std::string> map;
};

struct Script {
    std::vector<ScriptLine> lines;
    std::optional<ScriptHeader> header;  // when the first line is one
    long frames() const;
};

// The header line for a recording (without its command or newline), and the
// header a first line holds, if it is one.
std::string format_script_header(const ScriptHeader& header);
std::optional<ScriptHeader> parse_script_header(const std::string& first_line);

// Parses a whole script. On a malformed line, or counts beyond max_frames,
// returns nothing and sets error to one line naming the line number and the
// problem, with the bad text quoted (non-printable bytes as \xNN).
std::optional<Script> parse_script(const std::string& text, std::string& error);

// Reads and parses the script at path ("-" for standard input) through one
// bounded reader: at most max_script_bytes, a pipe or FIFO read until its
// writer closes it, a directory or device refused. On a problem returns false
// and sets error to one line naming the script (escaped) and the problem.
bool read_script_file(const std::string& path, Script& script, std::string& error);

// The keys a script line can hold, by name, in the order a line names them
// (castrun reads them, F9 writes them).
struct ScriptKey {
    int code;  // virtual-key code
    const char* name;
};
constexpr ScriptKey script_keys[] = {
    {vk::up, "Up"},       {vk::down, "Down"},  {vk::left, "Left"},   {vk::right, "Right"},
    {vk::space, "Space"}, {vk::escape, "Esc"}, {vk::shift, "Shift"}, {vk::ctrl, "Ctrl"},
    {'A', "A"},           {'B', "B"},          {'C', "C"},           {'D', "D"},
    {'E', "E"},           {'F', "F"},          {'G', "G"},           {'H', "H"},
    {'I', "I"},           {'J', "J"},          {'K', "K"},           {'L', "L"},
    {'M', "M"},           {'N', "N"},          {'O', "O"},           {'P', "P"},
    {'Q', "Q"},           {'R', "R"},          {'S', "S"},           {'T', "T"},
    {'U', "U"},           {'V', "V"},          {'W', "W"},           {'X', "X"},
    {'Y', "Y"},           {'Z', "Z"},          {'0', "0"},           {'1', "1"},
    {'2', "2"},           {'3', "3"},          {'4', "4"},           {'5', "5"},
    {'6', "6"},           {'7', "7"},          {'8', "8"},           {'9', "9"},
};

// The keys a type= text names between < and >: a special key (queued as 0
// then its extended code) or a byte.
struct ScriptTypedKey {
    const char* name;
    int code;
    bool special;
};
constexpr ScriptTypedKey script_typed_keys[] = {
    {"Up", extended::up, true},
    {"Down", extended::down, true},
    {"Left", extended::left, true},
    {"Right", extended::right, true},
    {"Esc", 27, false},
    {"Space", 32, false},
    {"Enter", 13, false},
};

// The virtual-key code of a key name (any case), or -1.
int key_code(const std::string& name);

}  // namespace graphics

// The programs' command line: --help, --version, --play FILE and an optional
// operand, answered the same way by all nine.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "graphics/shell/bindings.h"
#include "graphics/shell/control_text.h"
#include "graphics/shell/program_info.h"
#include "graphics/shell/window_keys.h"
#include "graphics/window.h"
#include "io/checked_io.h"

namespace graphics {

namespace {

// Set first in take_arguments, before any argument is looked at.
const ProgramInfo* described = nullptr;
Script played;
// Guards played: play_script and play_header expose it only after read_script_file succeeded.
bool playing = false;
// Copied at the end of take_arguments, so it is only set when the run goes on.
const char* operand_given = nullptr;
// Must outlive take_arguments, because the operand then points into its buffer.
std::string recorded_map;  // the --play script's map, when no MAP was given

// A bad argument printed as one short line: bytes outside printable ASCII
// escaped, cut at a sane length.
std::string quoted(const char* text) {
    return common::quoted(text, 60);
}

// One row a line: the keys, the gamepad's inputs, what they do. Keys or
// gamepad inputs too long for their column go on in lines below, so that
// the action stays in its column. PROGRAM in the text is the program's name.
void print_controls(std::span<const Control> controls, const bindings::Mapping* mapping,
                    const char* program) {
    // The width of pad_column matches the %-20 field in the line format below.
    constexpr std::size_t keys_column = 34, pad_column = 20;  // characters
    for (int row = 0; row < static_cast<int>(controls.size()); ++row) {
        const Control& c = controls[static_cast<std::size_t>(row)];
        std::array<char, 64> pad{};
        if (mapping != nullptr) {
            // With a mapping, the gamepad text comes from the button chosen for this row; without
            // one (the window's own keys), window_pad_text gives it.
            bindings::row_pad_text(*mapping, row, pad);
        } else {
            std::snprintf(pad.data(), pad.size(), "%s", bindings::window_pad_text(c));
        }
        std::array<char, 256> input_text{}, action_text{};
        std::string_view keys = with_program_name(c.input, program, input_text);
        std::string_view pads = pad.data();
        const std::string_view action = with_program_name(c.action, program, action_text);
        // The keys' lines after the first are indented by two more.
        std::size_t indent = 0;
        // Runs at least once, so a row with empty keys still prints its action; it ends when both
        // keys and pads are used up.
        do {
            const std::size_t room = keys_column - indent;
            // Each pass takes the part of keys that fits into room and leaves the rest in keys for
            // the next line.
            const std::string_view k = first_line(
                keys, [&](std::string_view s) { return s.size() <= room; }, keys);
            const std::string_view p = first_line(
                pads, [&](std::string_view s) { return s.size() <= pad_column; }, pads);
            // Only the first line carries the action; later lines hold the keys or pad text that
            // did not fit.
            const std::string_view a = indent == 0 ? action : std::string_view{};
            std::array<char, 512> line{};
            // On later lines the indent is 2 and room is 32, so the pad column still starts after
            // 34 characters.
            const int n = std::snprintf(
                line.data(), line.size(), "  %*s%-*.*s %-20.*s %.*s", static_cast<int>(indent), "",
                static_cast<int>(room), static_cast<int>(k.size()), k.data(),
                static_cast<int>(p.size()), p.data(), static_cast<int>(a.size()), a.data());
            // snprintf returns the length it wanted, which may be negative or longer than the
            // buffer, so end is clamped to what the buffer holds.
            std::size_t end = std::min(static_cast<std::size_t>(n < 0 ? 0 : n), line.size() - 1);
            while (end > 0 && line[end - 1] == ' ') --end;
            std::printf("%.*s\n", static_cast<int>(end), line.data());
            indent = 2;
        } while (!keys.empty() || !pads.empty());
    }
}

void print_help(const ProgramInfo& info) {
    const char* operand = info.operand;
    std::printf("%s: \"%s\"\n%s\n\n", info.name, info.title, info.shows);
    std::printf("usage: %s%s%s%s [--play FILE] [--help] [--version]\n", info.name,
                operand != nullptr ? " [" : "", operand != nullptr ? operand : "",
                operand != nullptr ? "]" : "");
    if (operand != nullptr) std::printf("  %-12s %s\n", operand, info.operand_help);
    std::printf("  %-12s %s\n", "--play FILE",
                "replay a castrun script (as F9 records) in the window, then end");
    std::printf("  %-12s %s\n", "--help", "print this help and exit");
    std::printf("  %-12s %s\n", "--version", "print the version and exit");
    // Built once here; it serves both the control rows and the right-stick and left_over notes
    // below.
    const bindings::Mapping mapping = bindings::map_controls(info.controls);
    std::printf("\ncontrols (keys and mouse, gamepad, what they do):\n");
    print_controls(info.controls, &mapping, info.name);
    std::printf("gamepad: the left stick is the d-pad too%s%s\n",
                mapping.of(bindings::Pad::right_stick) != nullptr
                    ? "; the right stick moves the pointer"
                    : "",
                mapping.left_over ? "; a key marked keyboard only has no button" : "");
    std::printf("\nthe window's own keys:\n");
    print_controls(window_controls, nullptr, info.name);
    std::printf("\nCAST_SEED=N fixes the random seed; headless runs: castrun %s --help\n",
                info.name);
}

// The status after --help or --version: 0 when standard output took all
// of it, else 1 and one line on standard error (a full disk, a closed pipe).
int printed(const ProgramInfo& info) {
    // ferror also catches failures of earlier buffered writes that fflush alone would not report.
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output\n", info.name);
    return 1;
}

}  // namespace

const ProgramInfo* program_info() {
    return described;
}

const Script* play_script() {
    return playing ? &played : nullptr;
}

const ScriptHeader* play_header() {
    return playing && played.header ? &*played.header : nullptr;
}

const char* program_operand() {
    return operand_given;
}

std::uint64_t run_seed(const char* cast_seed, std::uint64_t from_clock) {
    // A recording's seed wins over CAST_SEED, so a replay draws the same random numbers.
    if (const ScriptHeader* header = play_header(); header != nullptr) return header->seed;
    // strtoull reads base 10; text with no leading digits gives 0.
    if (cast_seed != nullptr) return std::strtoull(cast_seed, nullptr, 10);
    return from_clock;
}

int take_arguments(int argc, char** argv, const ProgramInfo& info, const char*& operand) {
    operand = nullptr;
    described = &info;
    const char* play_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Help is printed at its first occurrence, before any later argument is checked.
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            print_help(info);
            return printed(info);
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s %s\n", info.name, CAST_VERSION);
            return printed(info);
        }
        if (std::strcmp(arg, "--play") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: --play needs a script FILE\n", info.name);
                return 2;
            }
            // A later --play replaces an earlier one.
            play_path = argv[++i];
            continue;
        }
        // A lone "-" is not an option, so it can be the operand.
        const bool option = arg[0] == '-' && arg[1] != '\0';
        // Also rejects any operand when the program takes none, and a second operand.
        if (option || info.operand == nullptr || operand != nullptr) {
            std::fprintf(stderr, "%s: unknown argument %s (try %s --help)\n", info.name,
                         quoted(arg).c_str(), info.name);
            return 2;
        }
        operand = arg;
    }
    // Reset so that a failed or missing --play leaves no earlier script showing.
    playing = false;
    if (play_path != nullptr) {
        std::string error;
        if (!read_script_file(play_path, played, error)) {
            std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
            return 2;
        }
        const ScriptHeader* header = played.header ? &*played.header : nullptr;
        // A header naming another program gives status 2 rather than replaying another program's
        // input.
        if (header != nullptr && header->program != info.name) {
            std::fprintf(stderr, "%s: script %s was recorded in %s, not in %s\n", info.name,
                         common::quoted(play_path, 200).c_str(),
                         common::quoted(header->program).c_str(), info.name);
            return 2;
        }
        // A recording replays on the map it was recorded on, unless told otherwise.
        if (header != nullptr && header->map && info.operand != nullptr && operand == nullptr) {
            recorded_map = *header->map;
            operand = recorded_map.c_str();
        }
        playing = true;
    }
    operand_given = operand;
    // -1 means "run"; 0, 1 and 2 are exit statuses.
    return -1;
}

int program_main(int argc, char** argv, const ProgramInfo& info, int (*run)()) {
    const char* operand = nullptr;
    const int status = take_arguments(argc, argv, info, operand);
    // Any status of 0 or more ends the program without running it.
    return status >= 0 ? status : run();
}

int program_main_with_operand(int argc, char** argv, const ProgramInfo& info,
                              int (*run)(const char* operand)) {
    const char* operand = nullptr;
    const int status = take_arguments(argc, argv, info, operand);
    return status >= 0 ? status : run(operand);
}

}  // namespace graphics

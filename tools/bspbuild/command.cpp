// The bspbuild command: its arguments, its files and its exit status.
#include <ostream>

#include "bspbuild.h"
#include "io/checked_io.h"

namespace bspbuild {

namespace {

using bspcast::map_file::max_file_bytes;
using bspcast::map_file::max_problems_shown;
using bspcast::map_file::max_walls;
using common::quoted;

// Prints the limits from the constants themselves, so the help follows them: max_list_bytes >> 20
// turns 1 << 20 bytes into "1 MiB".
void usage(std::ostream& out) {
    out << "usage: bspbuild LIST [-o MAP]   build a bspcast map from a wall list; without -o\n"
           "                                the map is written to standard output\n"
           "       bspbuild --check MAP     check a map file against every rule of the format\n"
           "       bspbuild --help | -h     print this help\n"
           "       bspbuild --version       print the version\n"
           "wall list: '#' comments; a line 'start X Y HEADING' and one line per wall:\n"
           "  x1 y1 x2 y2 top1 bottom1 top2 bottom2 colour\n"
           "limits: at most "
        << max_walls << " walls, after splitting too; X, Y and the ends within "
        << coordinate_range()
        << " (map units);\n  heights finite; HEADING (whole degrees) and colour " << min_int16
        << ".." << max_int16 << "; a wall list of at most " << (max_list_bytes >> 20)
        << " MiB, a map of at most " << (max_file_bytes >> 20)
        << " MiB\n"
           "exit status: 0 done (a valid map), 1 an invalid map or a failed write, 2 a bad\n"
           "  argument, a file that cannot be read or a wall list that cannot be built\n";
}

// The first few problems, each after the file's name, then a count of the
// rest. A problem of check_map that has a line starts with its number:
// "FILE:LINE: text"; any other is "FILE: text".
std::string located_lines(const std::string& path, const std::vector<std::string>& problems) {
    const std::string name = common::escaped(path, 200);
    std::vector<std::string> lines;
    for (const std::string& p : problems) {
        // A problem that starts with a digit carries its own line number, so it is joined with ":"
        // alone ("3: bad x" becomes "map:3: bad x"); an empty problem or plain text gets ": ".
        const bool numbered = !p.empty() && p[0] >= '0' && p[0] <= '9';
        lines.push_back(name + (numbered ? ":" : ": ") + p);
    }
    // The name plus ": " also prefixes the count of the problems past max_problems_shown.
    return common::first_lines(lines, max_problems_shown, name + ": ");
}

bool read_input(const std::string& path, std::size_t max_bytes, std::string& text,
                std::ostream& err) {
    std::string reason;
    // Only ReadResult::read counts as a success; any other result prints the path and the reason,
    // and the caller exits with status 2.
    if (common::read_regular_file(path, max_bytes, text, reason) == common::ReadResult::read) {
        return true;
    }
    err << "bspbuild: " << quoted(path, 200) << ' ' << reason << '\n';
    return false;
}

// The output went where it was sent, or one line and status 1.
int written(std::ostream& out, std::ostream& err, int status) {
    // Flushing first brings out a write error that would otherwise stay hidden in the buffer until
    // exit, when the status could no longer change.
    out.flush();
    if (out) return status;
    err << "bspbuild: cannot write to standard output\n";
    return 1;
}

// has_check and has_output record that the option was given at all, which parse needs for its
// conflict checks.
struct Arguments {
    bool help = false, version = false;
    std::string check, list, output;
    bool has_check = false, has_output = false;
};

// Fills arguments; on a problem returns one line naming it.
std::string parse(const std::vector<std::string>& args, Arguments& a) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            a.help = true;
        } else if (arg == "--version") {
            a.version = true;
        } else if (arg == "--check" || arg == "-o") {
            // An option given as the last argument has no value to take.
            if (i + 1 >= args.size()) return arg + " needs MAP";
            // A repeated -o or --check overwrites the earlier value.
            std::string& value = arg == "-o" ? a.output : a.check;
            (arg == "-o" ? a.has_output : a.has_check) = true;
            value = args[++i];
            if (value.empty()) return arg + " needs MAP, not an empty name";
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + quoted(arg) + " (try --help)";
        } else if (!a.list.empty()) {
            return "unexpected argument " + quoted(arg) + " (one wall list at a time)";
        } else {
            a.list = arg;
            if (a.list.empty()) return "the wall list has an empty name";
        }
    }
    // The conflict checks run only after the whole loop, so an unknown option still fails even
    // alongside --help, while --help or --version excuses a missing list or a clash.
    if (a.help || a.version) return "";
    if (a.has_check && (!a.list.empty() || a.has_output))
        return "--check takes one MAP and nothing else";
    if (!a.has_check && a.list.empty()) return "no wall list named (try --help)";
    return "";
}

}  // namespace

// Works in this order: arguments, help, version, then --check or a build; a bad argument stops
// everything with status 2 before any file is touched.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments a;
    if (const std::string problem = parse(args, a); !problem.empty()) {
        err << "bspbuild: " << problem << '\n';
        return 2;
    }
    if (a.help) {
        usage(out);
        return written(out, err, 0);
    }
    if (a.version) {
        out << "bspbuild " << BSPBUILD_VERSION << '\n';
        return written(out, err, 0);
    }
    std::string text;
    if (a.has_check) {
        if (!read_input(a.check, max_file_bytes, text, err)) return 2;
        // For --check, the problems go to standard output with status 1, and an unreadable map
        // gives status 2.
        const std::vector<std::string> problems = check_map(text);
        if (!problems.empty()) {
            out << located_lines(a.check, problems);
            return written(out, err, 1);
        }
        out << common::escaped(a.check, 200) << ": a valid map\n";
        return written(out, err, 0);
    }
    // The map written over its own wall list would lose the list.
    if (a.has_output && common::same_file(a.list, a.output)) {
        err << "bspbuild: the output " << quoted(a.output, 200) << " is the wall list "
            << quoted(a.list, 200) << " itself: nothing written\n";
        return 2;
    }
    if (!read_input(a.list, max_list_bytes, text, err)) return 2;
    std::string map, summary;
    std::vector<std::string> errors;
    // A list that cannot be built writes nothing to the output and exits with status 2.
    if (!build_map_text(text, map, summary, errors)) {
        err << located_lines(a.list, errors);
        return 2;
    }
    if (a.has_output) {
        std::string error;
        if (!common::write_whole_file(a.output, map, error)) {
            err << "bspbuild: " << error << '\n';
            return 1;
        }
    } else {
        out << map;
        // A failed write to standard output returns its status before the summary is printed.
        if (const int status = written(out, err, 0); status != 0) return status;
    }
    // The summary goes to the error stream, so standard output holds only the map.
    err << common::escaped(a.list, 200) << ": " << summary << '\n';
    return 0;
}

}  // namespace bspbuild

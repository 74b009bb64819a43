/*
 * Runs one of the listed programs headless on the memory backend, driven by the command line.
 * run_command parses the arguments into Options through a table-driven parser, then checks the
 * program name, its operand, output files against inputs and each other, the script and the plan
 * options, in that order, returning 2 before anything runs. It then sets the random seed, plan
 * capture and frame timing, and runs the program until it returns or the backend throws RunEnded.
 * Afterwards it checks outputs against any file the program read and writes the plan, trace, PNG,
 * benchmark line or a one-line report.
 */
#include "castrun.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <optional>
#include <ostream>
#include <string>

#include "graphics/canvas/canvas.h"
#include "graphics/canvas/random.h"
#include "graphics/memory/backend.h"
#include "graphics/plan/plan.h"
#include "graphics/shell/script.h"
#include "io/checked_io.h"

namespace castrun {

namespace {

using Clock = std::chrono::steady_clock;

// A benchmark keeps the time of every frame: this bounds what it holds.
constexpr long max_bench_frames = 1'000'000;

// Each field starts as "not given": frames -1 means the script's count or 1, probe -1 with
// probe_text null means no probe, and every starts at the plan settings' default, so leaving out
// --every changes nothing.
struct Options {
    std::string program;
    std::optional<std::string> operand;  // bspcast's MAP, as the program takes it
    long frames = -1;
    std::string script_path;
    std::optional<std::uint64_t> seed;
    std::string png_path;
    std::string plan_path, trace_path;
    int probe = -1;
    const char* probe_text = nullptr;  // as given: its range is the program's
    int every = graphics::plan::Settings{}.every;
    // These flags separate an explicit value from the default, since --every or --zoom without
    // --plan is refused even when the value equals the default.
    bool every_given = false;
    int zoom = 0;
    bool zoom_given = false, whole = false, slice = false;
    bool bench = false;
    bool help = false, version = false;
};

// One value per option; parse_args handles each in one switch case.
enum class Kind {
    frames,
    script,
    seed,
    png,
    plan,
    probe,
    every,
    zoom,
    whole,
    slice,
    trace,
    bench,
    help,
    version
};

// One table drives the parser and the usage text.
struct OptionSpec {
    // Matched exactly, as is short_name; no abbreviations or "--name=value" forms are accepted.
    const char* name;
    const char* short_name;  // nullptr when there is none
    const char* value;       // nullptr for a flag
    Kind kind;
    const char* help;
};

// Defined before option_table in this file, so they are built before the table takes their c_str()
// pointers, and the usage text follows the same limits the checks use.
const std::string frames_help = "run N frames, 0.." + std::to_string(graphics::max_frames) +
                                " (default: the script's frame count, or 1)";
const std::string script_help =
    "take the input of each frame from FILE (- for standard input; at most " +
    std::to_string(graphics::max_script_bytes >> 20) + " MiB)";
const std::string bench_help = "print frames, seconds, frames/s and ms per frame (at most " +
                               std::to_string(max_bench_frames) + " frames)";

// Row order is the order of the usage synopsis and the help list; matching is by name, so a new
// option needs a row, a Kind and a switch case.
const OptionSpec option_table[] = {
    {"--frames", nullptr, "N", Kind::frames, frames_help.c_str()},
    {"--script", nullptr, "FILE", Kind::script, script_help.c_str()},
    {"--seed", nullptr, "N", Kind::seed, "seed the random generator with N instead of the clock"},
    {"--png", nullptr, "FILE", Kind::png, "write the picture the window shows at the end to FILE"},
    {"--plan", nullptr, "FILE", Kind::plan,
     "write the plan of the picture shown at the end (the world from above, its rays) to FILE"},
    {"--probe", nullptr, "COLUMN", Kind::probe,
     "with --plan: draw that column's ray in full, with its side view"},
    {"--every", nullptr, "N", Kind::every, "with --plan: draw a ray every N columns, 1..64 (8)"},
    {"--zoom", nullptr, "STEPS", Kind::zoom,
     "with --plan: the map larger around the viewer by STEPS steps of the square root of 2, "
     "-4..8 (0)"},
    {"--whole", nullptr, nullptr, Kind::whole, "with --plan: frame the whole world on the map"},
    {"--slice", nullptr, nullptr, Kind::slice,
     "with --plan and --probe: the slice along the probe in place of the map"},
    {"--trace", nullptr, "FILE", Kind::trace,
     "write what the rays of that picture did to FILE as JSON (docs/trace.md)"},
    {"--bench", nullptr, nullptr, Kind::bench, bench_help.c_str()},
    {"--help", "-h", nullptr, Kind::help, "print this help and exit"},
    {"--version", nullptr, nullptr, Kind::version, "print the version and exit"},
};

std::string with_value(const OptionSpec& o) {
    // e.g. "--frames N", or just "--whole" for a flag.
    return std::string(o.name) + (o.value != nullptr ? std::string(" ") + o.value : "");
}

std::string program_names() {
    std::string names;
    // Names separated by single spaces, with none leading.
    for (const Program& p : programs()) names += std::string(names.empty() ? "" : " ") + p.name;
    return names;
}

void usage(std::ostream& out) {
    out << "usage: castrun PROGRAM [MAP]";
    // --help and --version are left out of the synopsis line but listed below.
    for (const OptionSpec& o : option_table) {
        if (o.kind != Kind::help && o.kind != Kind::version) out << " [" << with_value(o) << ']';
    }
    out << "\nRuns PROGRAM headless on the memory backend; without --png, --plan, --trace or\n"
        << "--bench it says on standard error how many frames ran and how the run ended. MAP\n"
        << "is the operand of a program that takes one (bspcast's map), as the program takes "
           "it.\n\n"
        << "programs: " << program_names() << "\n\noptions:\n";
    for (const OptionSpec& o : option_table) {
        const std::string left =
            (o.short_name != nullptr ? std::string(o.short_name) + ", " : "") + with_value(o);
        // setw(16) pads the name column so the help texts line up; std::left stays set on the
        // stream afterwards.
        out << "  " << std::left << std::setw(16) << left << o.help << '\n';
    }
    out << "\nscript lines: COUNT [KEY...] [mouse=X,Y,B] [type=TEXT]   # comment\n"
        << "keys: Up Down Left Right Space Esc Shift Ctrl A..Z 0..9;"
        << " in TEXT: <Up> <Down> <Left> <Right> <Esc> <Space> <Enter>\n"
        << "COUNT is 1.." << graphics::max_frames
        << " and the counts of a script add up to at most " << graphics::max_frames
        << "; X, Y and B are 0..65535.\n"
        << "exit status: 0 done, 1 a write failed, 2 a bad argument or script (nothing is run)\n"
        << "  or an output over a file the program read (nothing is written)\n";
}

template <typename T>
bool parse_number(const char* text, T& out) {
    // The number must use every character (p == end) and at least one (p != text); from_chars
    // takes no spaces or '+', and a value out of T's range sets ec, so "", " 5", "+5" and "12x"
    // all fail.
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc{} && p == end && p != text;
}

// Fills options; on a problem returns one line naming it.
std::optional<std::string> parse_args(const std::vector<const char*>& args, Options& options) {
    // Operands and options may come in any order: the first operand is the program, the second its
    // MAP, a third is an error.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string arg = args[i];
        // An empty argument counts as an operand; "-" alone starts with '-' and so is looked up as
        // an option and refused as unknown.
        if (arg.empty() || arg[0] != '-') {
            if (options.program.empty()) {
                options.program = arg;
            } else if (!options.operand) {
                options.operand = arg;
            } else {
                return "unexpected argument " + common::quoted(arg);
            }
            continue;
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& o : option_table) {
            if (arg == o.name || (o.short_name != nullptr && arg == o.short_name)) spec = &o;
        }
        if (spec == nullptr) return "unknown option " + common::quoted(arg) + " (try --help)";
        const char* value = nullptr;
        if (spec->value != nullptr) {
            // The value is the next argument taken as it is, even if it starts with '-': "--script
            // --png" reads a script named "--png".
            if (i + 1 >= args.size()) return std::string(spec->name) + " needs " + spec->value;
            value = args[++i];
        }
        switch (spec->kind) {
            case Kind::frames:
                if (!parse_number(value, options.frames) || options.frames < 0 ||
                    options.frames > graphics::max_frames) {
                    return "--frames takes a whole number from 0 to " +
                           std::to_string(graphics::max_frames) + ", not " + common::quoted(value);
                }
                break;
            case Kind::seed: {
                std::uint64_t seed = 0;
                // Parsed into a local so options.seed stays unset unless the whole text is a valid
                // number; 0 is accepted as a seed.
                if (!parse_number(value, seed)) {
                    return "--seed takes a whole number from 0 to " + std::to_string(UINT64_MAX) +
                           ", not " + common::quoted(value);
                }
                options.seed = seed;
                break;
            }
            case Kind::script:
            case Kind::png:
            case Kind::plan:
            case Kind::trace:
                // Only an empty name is refused here; the conditional picks which path field
                // receives it, and a repeated option keeps the last name.
                if (*value == '\0')
                    return std::string(spec->name) + " needs a FILE, not an empty name";
                (spec->kind == Kind::script ? options.script_path
                 : spec->kind == Kind::png  ? options.png_path
                 : spec->kind == Kind::plan ? options.plan_path
                                            : options.trace_path) = value;
                break;
            case Kind::probe:
                // Kept as text because its range comes from the program's plan, known only once
                // run_command has found the program.
                options.probe_text = value;
                break;
            case Kind::every:
                if (!parse_number(value, options.every) || options.every < 1 ||
                    options.every > 64) {
                    return "--every takes a whole number from 1 to 64, not " +
                           common::quoted(value);
                }
                options.every_given = true;
                break;
            case Kind::zoom:
                if (!parse_number(value, options.zoom) || options.zoom < graphics::plan::min_zoom ||
                    options.zoom > graphics::plan::max_zoom) {
                    return "--zoom takes a whole number from " +
                           std::to_string(graphics::plan::min_zoom) + " to " +
                           std::to_string(graphics::plan::max_zoom) + ", not " +
                           common::quoted(value);
                }
                options.zoom_given = true;
                break;
            case Kind::whole:
                options.whole = true;
                break;
            case Kind::slice:
                options.slice = true;
                break;
            case Kind::bench:
                options.bench = true;
                break;
            case Kind::help:
                options.help = true;
                break;
            case Kind::version:
                options.version = true;
                break;
        }
    }
    // --help and --version skip the program check, so castrun --help needs no program; arguments
    // after them are still parsed and can still fail.
    if (options.help || options.version) return std::nullopt;
    if (options.program.empty()) return "no program named (try --help)";
    return std::nullopt;
}

// A file castrun reads or writes, as a message names it.
struct NamedFile {
    // The path stat and same_file are given.
    std::string path;
    // The form used in messages, e.g. the option with its quoted file name.
    std::string named;
};

// The outputs asked for, each as a message names it.
std::vector<NamedFile> outputs_of(const Options& options) {
    std::vector<NamedFile> outputs;
    // Fixed order png, plan, trace: overwritten compares each output only with those before it in
    // this order.
    const std::pair<const char*, const std::string*> written[] = {{"--png", &options.png_path},
                                                                  {"--plan", &options.plan_path},
                                                                  {"--trace", &options.trace_path}};
    for (const auto& [option, path] : written) {
        // The parentheses make ' ' + the quoted string a std::string first, so the const char*
        // option is added to a string rather than to a char.
        if (!path->empty()) outputs.push_back({*path, option + (' ' + common::quoted(*path, 200))});
    }
    return outputs;
}

// Whether writing path would replace a file (or make one): a device or FIFO
// is written in place, one output after the other, and replaces nothing.
bool replaced(const std::string& path) {
    struct stat info {};
    // A failed stat counts as replacing, so a path that does not exist yet is still compared; only
    // an existing file that is not regular is exempt.
    return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

// One line when an output would be written over an input or over another
// output (the same file, by whatever name or link); nothing otherwise.
std::optional<std::string> overwritten(const Options& options, bool takes_map) {
    std::vector<NamedFile> inputs;
    // "-" is compared under the name /dev/stdin.
    if (options.script_path == "-") {
        inputs.push_back({"/dev/stdin", "the script on standard input"});
    } else if (!options.script_path.empty()) {
        inputs.push_back(
            {options.script_path, "--script " + common::quoted(options.script_path, 200)});
    }
    // The operand is an input only for a program that takes one; for any other, run_command has
    // already refused it.
    if (options.operand && takes_map) {
        inputs.push_back({*options.operand, "the map " + common::quoted(*options.operand, 200)});
    }
    const std::vector<NamedFile> outputs = outputs_of(options);
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        // An output that replaces nothing is skipped, both against the inputs and against earlier
        // outputs.
        if (!replaced(outputs[k].path)) continue;
        for (const NamedFile& in : inputs) {
            if (common::same_file(outputs[k].path, in.path)) {
                return outputs[k].named + " is the same file as " + in.named + ": nothing written";
            }
        }
        // Only earlier outputs are compared, so each clashing pair is reported once, under the
        // later one.
        for (std::size_t j = 0; j < k; ++j) {
            if (common::same_file(outputs[k].path, outputs[j].path)) {
                return outputs[k].named + " is the same file as " + outputs[j].named +
                       ": nothing written";
            }
        }
    }
    return std::nullopt;
}

// The same for the file the program read without being named it (bspcast's
// map when none is given), known once it has run.
std::optional<std::string> over_file_read(const Options& options, const char* program) {
    const std::string read = graphics::file_read();
    // An empty name means no file read was noted, so there is nothing to compare.
    if (read.empty()) return std::nullopt;
    for (const NamedFile& out : outputs_of(options)) {
        if (replaced(out.path) && common::same_file(out.path, read)) {
            return out.named + " is the same file as " + common::quoted(read, 200) + ", which " +
                   program + " read: nothing written";
        }
    }
    return std::nullopt;
}

void report_bench(std::ostream& out, const std::string& name,
                  const std::vector<Clock::time_point>& marks) {
    std::vector<double> ms;
    ms.reserve(marks.size());
    // n marks give n - 1 frame times, so with fewer than two marks the report shows 0 frames.
    for (std::size_t i = 1; i < marks.size(); ++i) {
        ms.push_back(std::chrono::duration<double, std::milli>(marks[i] - marks[i - 1]).count());
    }
    double total = 0;
    for (double m : ms) total += m;
    const double seconds = total / 1000;
    double p99 = 0;
    if (!ms.empty()) {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        // Nearest-rank 99th percentile: (99n + 99) / 100 - 1 is ceil(0.99n) - 1, e.g. n = 10 gives
        // index 9, the slowest, and n = 200 gives index 197.
        p99 = sorted[std::min(sorted.size() - 1, (sorted.size() * 99 + 99) / 100 - 1)];
    }
    // With zero total time, frames/s prints as 0 rather than dividing by zero.
    out << std::fixed << "castrun " << name << ": " << ms.size() << " frames in "
        << std::setprecision(3) << seconds << " s (start-up excluded): " << std::setprecision(1)
        << (seconds > 0 ? static_cast<double>(ms.size()) / seconds : 0.0) << " frames/s, "
        << std::setprecision(3) << (ms.empty() ? 0.0 : total / static_cast<double>(ms.size()))
        << " ms/frame mean, " << p99 << " ms/frame 99th percentile\n";
}

// The plan and the trace of the last page shown, as --plan and --trace asked.
int write_plan(const Options& options, const Program& program, std::ostream& err) {
    // False when the program presented no page while capture was on, so there is nothing to write.
    if (!graphics::plan::captured()) {
        err << "castrun: " << program.name << " showed no page, so there is no plan\n";
        return 1;
    }
    std::string problem;
    // The plan is written before the trace; a failed plan returns 1 before the trace is tried.
    if (!options.plan_path.empty() &&
        !graphics::write_rgb_png(options.plan_path, graphics::plan::canvas.pixels.data(),
                                 graphics::plan::canvas.width, graphics::plan::canvas.height,
                                 problem)) {
        err << "castrun: " << problem << '\n';
        return 1;
    }
    if (!options.trace_path.empty() &&
        !common::write_whole_file(options.trace_path, graphics::plan::captured_trace(), problem)) {
        err << "castrun: " << problem << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

// The output went where it was sent, or one line and status 1.
int finished(std::ostream& out, std::ostream& err) {
    // Flushing first makes a write error still held in the buffer show in the stream state.
    out.flush();
    if (out) return 0;
    err << "castrun: cannot write to standard output\n";
    return 1;
}

int run_command(const std::vector<const char*>& args, std::ostream& out, std::ostream& err) {
    Options options;
    // A parse problem returns 2 before anything is looked up, read or run.
    if (auto problem = parse_args(args, options)) {
        err << "castrun: " << *problem << '\n';
        return 2;
    }
    // Help is checked before version, so it wins when both are given.
    if (options.help) {
        usage(out);
        return finished(out, err);
    }
    if (options.version) {
        out << "castrun " << CASTRUN_VERSION << '\n';
        return finished(out, err);
    }
    const Program* program = nullptr;
    // Exact name match; if two entries shared a name, the last would be used.
    for (const Program& p : programs()) {
        if (options.program == p.name) program = &p;
    }
    if (program == nullptr) {
        err << "castrun: unknown program " << common::quoted(options.program)
            << "; the programs are: " << program_names() << '\n';
        return 2;
    }
    if (options.operand && program->run_with_operand == nullptr) {
        err << "castrun: unexpected argument " << common::quoted(*options.operand) << " ("
            << program->name << " takes none)\n";
        return 2;
    }
    // Done before the script is read or the program run, so a clash costs nothing and writes
    // nothing.
    if (auto problem = overwritten(options, program->run_with_operand != nullptr)) {
        err << "castrun: " << *problem << '\n';
        return 2;
    }
    graphics::Script script;
    if (!options.script_path.empty()) {
        std::string problem;
        if (!graphics::read_script_file(options.script_path, script, problem)) {
            err << "castrun: " << problem << '\n';
            return 2;
        }
    }
    const bool planning = !options.plan_path.empty() || !options.trace_path.empty();
    // A plan or trace needs the program's plan description; info or its plan may be null.
    const graphics::plan::Program* plan = program->info != nullptr ? program->info->plan : nullptr;
    if (planning && plan == nullptr) {
        err << "castrun: " << program->name << " draws no plan yet\n";
        return 2;
    }
    // --probe, --every, --zoom, --whole and --slice choose what the plan draws: alone
    // they would do nothing.
    const char* plan_option = options.probe_text != nullptr ? "--probe"
                              : options.every_given         ? "--every"
                              : options.zoom_given          ? "--zoom"
                              : options.whole               ? "--whole"
                              : options.slice               ? "--slice"
                                                            : nullptr;
    if (plan_option != nullptr && options.plan_path.empty()) {
        err << "castrun: " << plan_option
            << " chooses what the plan shows, so it needs --plan FILE\n";
        return 2;
    }
    if (options.slice && options.probe_text == nullptr) {
        err << "castrun: --slice shows the slice along the probe, so it needs --probe COLUMN\n";
        return 2;
    }
    // With --probe here, --plan was given and the program has a plan, so plan->columns bounds the
    // column, e.g. 0..319 for a 320-column plan.
    if (options.probe_text != nullptr && plan != nullptr &&
        (!parse_number(options.probe_text, options.probe) || options.probe < 0 ||
         options.probe >= plan->columns)) {
        err << "castrun: --probe takes a column from 0 to " << plan->columns - 1 << " of "
            << program->name << "'s view, not " << common::quoted(options.probe_text) << '\n';
        return 2;
    }
    // An explicit --frames wins, even 0; then the script's frame count; otherwise 1.
    const long frames = options.frames >= 0            ? options.frames
                        : !options.script_path.empty() ? script.frames()
                                                       : 1;
    // Bounds the marks a benchmark keeps in memory, one per frame.
    if (options.bench && frames > max_bench_frames) {
        err << "castrun: --bench runs at most " << max_bench_frames << " frames, not " << frames
            << '\n';
        return 2;
    }

    // Unfixing when no --seed is given keeps a seed fixed by an earlier call from carrying into
    // this run.
    if (options.seed) {
        graphics::fix_random_seed(*options.seed);
    } else {
        graphics::unfix_random_seed();
    }
    std::vector<Clock::time_point> marks;
    // Room for the marks the backend records plus the one pushed when the program ends by itself.
    if (options.bench) marks.reserve(static_cast<std::size_t>(frames) + 2);
    // The plan hooks are on only when a plan or trace was asked for, and are switched off again
    // after the run.
    graphics::plan::follow(planning ? plan : nullptr);
    graphics::plan::settings = {.every = options.every,
                                .probe = options.probe,
                                .zoom = options.zoom,
                                .whole = options.whole,
                                .slice = options.slice};
    graphics::plan::look(planning);
    graphics::plan::capture_each_present(planning, !options.trace_path.empty());
    graphics::note_file_read(nullptr);
    // The run then ends either by the program returning or by the backend throwing RunEnded,
    // caught below.
    graphics::memory::start_run(script, frames);
    graphics::memory::record_pump_times(options.bench ? &marks : nullptr);
    bool ended_by_itself = true;
    try {
        if (options.operand) {
            program->run_with_operand(options.operand->c_str());
        } else {
            program->run();
        }
        // The program ended by itself: its last frame ends here.
        if (options.bench) marks.push_back(Clock::now());
    } catch (const graphics::memory::RunEnded&) {
        // The backend stopped the program: at the frame limit or at a wait for input the script no
        // longer had; the closing report tells which from the pump count.
        ended_by_itself = false;
    }
    // Undone whether the program returned or was stopped, before any output is written.
    graphics::memory::record_pump_times(nullptr);
    graphics::plan::look(false);
    graphics::plan::capture_each_present(false);
    // Checked only now because the file the program read is known after the run; no output has
    // been written yet, so status 2 leaves them all untouched.
    if (auto problem = over_file_read(options, program->name)) {
        err << "castrun: " << *problem << '\n';
        return 2;
    }
    if (planning) {
        if (int status = write_plan(options, *program, err); status != 0) return status;
    }

    // The PNG is written after the plan and trace, so a failure there returns 1 first.
    if (!options.png_path.empty()) {
        std::string problem;
        if (!graphics::write_png(options.png_path, problem)) {
            err << "castrun: " << problem << '\n';
            return 1;
        }
    }
    if (options.bench) {
        report_bench(out, program->name, marks);
        return finished(out, err);
    }
    // With no file output and no benchmark, this line on standard error is the run's only result.
    if (options.png_path.empty() && !planning) {
        // Nothing else shows that the run happened: say what ran.
        const long pumps = graphics::memory::pump_count();
        err << "castrun: " << program->name;
        if (ended_by_itself) {
            err << " ended by itself in frame " << pumps << '\n';
        } else if (pumps > frames) {
            err << " ran " << frames << (frames == 1 ? " frame" : " frames")
                << " and was stopped at the frame limit\n";
        } else {
            err << " waited for a typed key in frame " << pumps
                << " and the script has none left to give: stopped\n";
        }
    }
    return 0;
}

}  // namespace castrun

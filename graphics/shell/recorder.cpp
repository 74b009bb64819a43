#include "graphics/shell/recorder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "graphics/shell/script.h"
#include "graphics/window.h"
#include "io/checked_io.h"

namespace graphics::recorder {

namespace {

struct Recorder {
    int history = -1;    // memory file of every line so far
    int recording = -1;  // PROGRAM-NNN.script while recording
    FileName name{};
    long frames = 0;  // frames in the history
    Line open;        // the line being counted, not yet written
    Line next;        // this frame's input, gathered between two boundaries
    bool toggle_asked = false;
    const char* program = "";
    std::uint64_t seed = 0;
    std::string map;      // the map operand the program runs with, "" for none
    std::string castrun;  // castrun as a shell names it, for the replay command
    // Bytes of the recording that end in a complete line, and of its header.
    off_t complete = 0, header_bytes = 0;
    std::array<char, 1024> text{};   // one formatted line
    std::array<char, 65536> copy{};  // the history, copied into a recording
    std::array<char, 160> note{};    // the last short note said for the window
    bool note_said = false;          // and not yet handed over
};

Recorder rec;

// A line for standard output, and a short note in the window (never in the
// picture) for the user who cannot see standard output.
void say(const char* note, const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    std::snprintf(rec.note.data(), rec.note.size(), "%s", note);
    rec.note_said = true;
}

// The note said since the last call, or nullptr.
const char* take_note() {
    if (!rec.note_said) return nullptr;
    rec.note_said = false;
    return rec.note.data();
}

// Writes bytes at the end of the recording; `complete` moves past the last
// newline written.
bool write_recording(const char* data, std::size_t size) {
    if (!common::write_all(rec.recording, {data, size})) return false;
    for (std::size_t i = size; i > 0; --i) {
        if (data[i - 1] == '\n') {
            rec.complete = ::lseek(rec.recording, 0, SEEK_CUR) - static_cast<off_t>(size - i);
            break;
        }
    }
    return true;
}

// A write failed (a full disk, a file size limit): the recording ends on its
// last complete line, or is removed when nothing past its header was
// recorded, so that what is left always replays. Says which.
void abandon_recording(int error_number) {
    const bool keep = rec.complete > rec.header_bytes;
    const bool cut = keep && ::ftruncate(rec.recording, rec.complete) == 0;
    ::close(rec.recording);
    rec.recording = -1;
    if (!keep) ::unlink(rec.name.data());
    std::string line = std::string("recording stopped: cannot write ") + rec.name.data() + " (" +
                       std::strerror(error_number) + "); ";
    line += !keep ? "removed it: nothing was recorded"
            : cut ? "kept it up to its last complete line"
                  : std::string("it may end in a broken line: ") + std::strerror(errno);
    say((std::string("recording stopped: ") + rec.name.data() + (keep ? " cut short" : " removed"))
            .c_str(),
        line);
}

void append(const char* data, std::size_t size) {
    if (rec.history >= 0) common::write_all(rec.history, {data, size});
    if (rec.recording >= 0 && !write_recording(data, size)) abandon_recording(errno);
}

// The command that replays the recording, every name quoted for the shell.
std::string replay_command(const char* png) {
    // Appended piece by piece: GCC 12 warns of a false -Wrestrict at
    // "literal" + a temporary string.
    std::string command = rec.castrun + " " + rec.program;
    if (!rec.map.empty()) {
        command += ' ';
        command += common::shell_quoted(rec.map);
    }
    command += " --seed ";
    command += std::to_string(rec.seed);
    command += " --script ";
    command += common::shell_quoted(rec.name.data());
    command += " --png ";
    command += common::shell_quoted(png);
    return command;
}

// castrun as it belongs to this program: the one beside it (an installed
// program), else the one of the build tree it was built in, else by name.
std::string find_castrun() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    std::vector<std::filesystem::path> places;
    if (!error) places.push_back(self.parent_path() / "castrun");
#ifdef CAST_BUILD_CASTRUN
    places.emplace_back(CAST_BUILD_CASTRUN);
#endif
    for (const auto& place : places) {
        if (::access(place.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(place, error)) {
            return common::shell_quoted(place.string());
        }
    }
    return "castrun";
}

// Writes the open line, if it has frames, and starts none.
void flush_open() {
    if (rec.open.count == 0) return;
    int n = format_line(rec.open, rec.text.data(), static_cast<int>(rec.text.size()) - 1);
    rec.text[static_cast<std::size_t>(n++)] = '\n';
    append(rec.text.data(), static_cast<std::size_t>(n));
    rec.open = Line{};
}

void add_typed(const char* text) {
    Line& l = rec.next;
    const int n = static_cast<int>(std::strlen(text));
    if (l.typed_length + n >= static_cast<int>(l.typed.size())) {
        ++l.typed_dropped;  // more typing in one frame than a line keeps
        return;
    }
    std::memcpy(l.typed.data() + l.typed_length, text, static_cast<std::size_t>(n));
    l.typed_length += n;
}

void start_recording() {
    std::string error;
    const int fd = create_numbered_file(rec.program, "script", rec.name, error);
    if (fd < 0) {
        say("could not record", "could not record: " + error);
        return;
    }
    ScriptHeader header{rec.program, rec.seed, std::nullopt};
    if (!rec.map.empty()) header.map = rec.map;
    const std::string head = format_script_header(header) + ": " + replay_command("out.png") +
                             "\n# recorded from the start of the run; F9 came after frame " +
                             std::to_string(rec.frames) + "\n";
    rec.recording = fd;
    rec.complete = 0;
    rec.header_bytes = static_cast<off_t>(head.size());
    bool ok = write_recording(head.data(), head.size());
    // The history so far, then the open line stays open: its count goes on.
    for (off_t at = 0; ok;) {
        const ssize_t got = ::pread(rec.history, rec.copy.data(), rec.copy.size(), at);
        if (got <= 0) break;
        ok = write_recording(rec.copy.data(), static_cast<std::size_t>(got));
        at += got;
    }
    if (!ok) {
        abandon_recording(errno);
        return;
    }
    say((std::string("recording ") + rec.name.data() + "; F9 stops").c_str(),
        std::string("recording ") + rec.name.data() + " (seed " + std::to_string(rec.seed) +
            "); F9 stops");
}

void stop_recording() {
    flush_open();
    if (rec.recording < 0) return;  // the last line could not be written: said so
    const bool ok = ::close(rec.recording) == 0;
    rec.recording = -1;
    say((std::string(ok ? "recorded " : "could not finish ") + rec.name.data()).c_str(),
        ok ? std::string("recorded ") + rec.name.data() + ": " +
                 replay_command((std::string(rec.program) + ".png").c_str()) + " replays it"
           : std::string("could not finish ") + rec.name.data());
}

}  // namespace

int format_line(const Line& line, char* out, int size) {
    int n = std::snprintf(out, static_cast<std::size_t>(size), "%ld", line.count);
    auto add = [&](const char* format, auto... values) {
        if (n < size)
            n += std::snprintf(out + n, static_cast<std::size_t>(size - n), format, values...);
    };
    for (const auto& key : script_keys) {
        if (line.held[static_cast<std::size_t>(key.code)]) add(" %s", key.name);
    }
    if (line.moves_mouse) add(" mouse=%d,%d,%d", line.mouse_x, line.mouse_y, line.mouse_buttons);
    if (line.typed_length > 0) add(" type=%.*s", line.typed_length, line.typed.data());
    if (line.typed_dropped > 0)
        add("  # %d typed keys a script cannot hold left out", line.typed_dropped);
    return n < size ? n : size - 1;
}

bool start_history(std::string& error) {
    if (rec.history >= 0) ::close(rec.history);
    rec = Recorder{};
    rec.castrun = find_castrun();
    rec.history = ::memfd_create("castrun-history", MFD_CLOEXEC);
    if (rec.history < 0) {
        error = std::string("cannot keep the run's input: ") + std::strerror(errno);
        return false;
    }
    return true;
}

namespace {

// A typed key as a type= text names it: <Name> from the script's table.
void add_named(const ScriptTypedKey& key) {
    char named[16];
    std::snprintf(named, sizeof named, "<%s>", key.name);
    add_typed(named);
}

}  // namespace

void typed(std::uint8_t code) {
    char one[8];
    for (const ScriptTypedKey& key : script_typed_keys) {
        if (!key.special && key.code == code) {
            add_named(key);
            return;
        }
    }
    // Whitespace ends a script word, # starts a comment and < a special key.
    if (code <= 32 || code >= 127 || code == '#' || code == '<') {
        ++rec.next.typed_dropped;
        return;
    }
    one[0] = static_cast<char>(code);
    one[1] = '\0';
    add_typed(one);
}

void typed_special(std::uint8_t extended) {
    for (const ScriptTypedKey& key : script_typed_keys) {
        if (key.special && key.code == extended) {
            add_named(key);
            return;
        }
    }
    ++rec.next.typed_dropped;
}

void mouse_event() {
    rec.next.moves_mouse = true;
}

const char* end_of_events(const Input& now) {
    if (rec.history < 0) return nullptr;
    if (rec.toggle_asked) {
        // F9 came in this frame's events: the recording ends before this
        // frame, on the picture the window shows now, or starts with it.
        rec.toggle_asked = false;
        if (rec.recording >= 0) {
            stop_recording();
        } else {
            start_recording();
        }
    }
    Line& l = rec.next;
    for (const auto& key : script_keys) {
        l.held[static_cast<std::size_t>(key.code)] = now.held[static_cast<std::size_t>(key.code)];
    }
    if (l.moves_mouse) {
        l.mouse_x = now.mouse_x;
        l.mouse_y = now.mouse_y;
        l.mouse_buttons = now.mouse_buttons;
    }
    // Mouse and typed keys act at a line's first frame: they start a line.
    const bool events = l.moves_mouse || l.typed_length > 0 || l.typed_dropped > 0;
    if (rec.open.count > 0 && !events && l.held == rec.open.held) {
        ++rec.open.count;
    } else {
        flush_open();
        rec.open = l;
        rec.open.count = 1;
    }
    rec.next = Line{};
    ++rec.frames;
    return take_note();
}

const char* toggle(const char* program, std::uint64_t seed, const char* map) {
    if (rec.history < 0) {
        say("could not record", "could not record: the run's input was not kept");
        return take_note();
    }
    rec.program = program;
    rec.seed = seed;
    rec.map = map != nullptr ? map : "";
    rec.toggle_asked = true;  // acted on at the frame boundary
    return nullptr;
}

bool recording() {
    return rec.recording >= 0;
}

void finish() {
    if (rec.recording >= 0) stop_recording();
}

}  // namespace graphics::recorder

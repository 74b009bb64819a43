/*
 * Turns castrun script text into a Script and reads or writes the header line that opens a
 * recording. read_script_file does the bounded read, then parse_script splits the text into lines
 * and drops everything after '#'. On each line the first word is the frame count, and the words
 * after it are mouse=, type= or key names. The first line also goes through parse_script_header,
 * which reads back what format_script_header writes. Both header functions share the escape rule
 * of header_escaped.
 */
#include "graphics/shell/script.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "graphics/window.h"
#include "io/checked_io.h"

namespace graphics {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The whole string must be consumed, so "12x", " 12", "+12" and the empty string all fail.
bool parse_long(const std::string& s, long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc{} && p == end;
}

// Splits "X,Y,B" at its first two commas; the third field runs to the end. For "10,20,1" the
// fields are "10", "20" and "1". For "1,2,3,4" the third field is "3,4", which fails. Line is
// changed only when all three fields are valid.
bool parse_mouse(const std::string& value, ScriptLine& line) {
    long v[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = i < 2 ? value.find(',', start) : value.size();
        if (comma == std::string::npos) return false;
        if (!parse_long(value.substr(start, comma - start), v[i]) || v[i] < 0 || v[i] > 65535) {
            return false;
        }
        start = comma + 1;
    }
    line.moves_mouse = true;
    line.mouse_x = static_cast<int>(v[0]);
    line.mouse_y = static_cast<int>(v[1]);
    line.mouse_buttons = static_cast<int>(v[2]);
    return true;
}

// Plain bytes are queued as they are. A <name> is matched against script_typed_keys in any case.
// For example "q<Up>" queues 'q', then 0 and extended::up. The text is a single whitespace-free
// word, so a space has to be written <Space>.
bool parse_typed(const std::string& text, ScriptLine& line, std::string& problem) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            line.typed.push_back(static_cast<unsigned char>(text[i]));
            continue;
        }
        const std::size_t close = text.find('>', i);
        if (close == std::string::npos) {
            problem = "unclosed '<' in type=";
            return false;
        }
        const std::string name = upper(text.substr(i + 1, close - i - 1));
        const ScriptTypedKey* key = nullptr;
        for (const ScriptTypedKey& k : script_typed_keys) {
            if (name == upper(k.name)) key = &k;
        }
        if (key == nullptr) {
            problem = "unknown special key " + common::quoted(text.substr(i, close - i + 1));
            return false;
        }
        if (key->special) line.typed.push_back(0);
        line.typed.push_back(static_cast<unsigned char>(key->code));
        i = close;
    }
    return true;
}

// A byte the header's map name writes as \xNN.
bool header_escaped(unsigned char c) {
    // Covers space and control bytes, DEL and bytes above 127, plus ':' (it ends the map),
    // backslash (it starts an escape) and quote.
    return c <= ' ' || c > '~' || c == ':' || c == '\\' || c == '\'';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string format_script_header(const ScriptHeader& header) {
    std::string line = "# " + header.program + " seed " + std::to_string(header.seed);
    if (header.map) {
        line += " map ";
        for (const char c : *header.map) {
            if (header_escaped(static_cast<unsigned char>(c))) {
                char code[5];
                // Four characters plus the terminator fit in code. The digits are uppercase, but
                // the parser accepts either case.
                std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(c));
                line += code;
            } else {
                line += c;
            }
        }
    }
    return line;
}

// For example "# doom2 seed 42 map a\x20b: castrun ..." gives program "doom2", seed 42 and map "a
// b". The program name may hold only lowercase letters and digits.
std::optional<ScriptHeader> parse_script_header(const std::string& first_line) {
    // "# PROGRAM seed N", then " map NAME" or nothing, then ':'.
    std::size_t at = 0;
    auto take = [&](const char* word) {
        const std::size_t n = std::strlen(word);
        if (first_line.compare(at, n, word) != 0) return false;
        at += n;
        return true;
    };
    auto take_while = [&](auto allowed) {
        const std::size_t start = at;
        while (at < first_line.size() && allowed(first_line[at])) ++at;
        return first_line.substr(start, at - start);
    };
    ScriptHeader header;
    if (!take("# ")) return std::nullopt;
    header.program = take_while([](char c) {
        return std::islower(static_cast<unsigned char>(c)) ||
               std::isdigit(static_cast<unsigned char>(c));
    });
    if (header.program.empty() || !take(" seed ")) return std::nullopt;
    const std::string digits =
        take_while([](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), header.seed);
    // from_chars into the 64-bit seed also fails when the digits overflow it.
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    if (take(" map ")) {
        std::string map;
        while (at < first_line.size() && first_line[at] != ':') {
            const char c = first_line[at];
            if (c != '\\') {
                // A byte that ought to be escaped but appears bare rejects the header.
                if (header_escaped(static_cast<unsigned char>(c))) return std::nullopt;
                map += c;
                ++at;
                continue;
            }
            // An escape needs all four bytes: backslash, 'x' and two hex digits.
            if (at + 3 >= first_line.size() || first_line[at + 1] != 'x') return std::nullopt;
            const int high = hex_digit(first_line[at + 2]), low = hex_digit(first_line[at + 3]);
            if (high < 0 || low < 0) return std::nullopt;
            map += static_cast<char>(high * 16 + low);
            at += 4;
        }
        if (map.empty()) return std::nullopt;
        header.map = map;
    }
    if (!take(":")) return std::nullopt;
    return header;
}

bool read_script_file(const std::string& path, Script& script, std::string& error) {
    // "-" reads standard input, so messages name it that way instead of quoting a path.
    const std::string name = path == "-" ? "standard input" : common::quoted(path, 200);
    std::string text, reason;
    if (common::read_input_file(path, max_script_bytes, text, reason) != common::ReadResult::read) {
        error = "script " + name + " " + reason;
        return false;
    }
    std::string problem;
    auto parsed = parse_script(text, problem);
    if (!parsed) {
        error = name + ": " + problem;
        return false;
    }
    script = std::move(*parsed);
    return true;
}

long Script::frames() const {
    long n = 0;
    for (const ScriptLine& line : lines) n += line.count;
    return n;
}

int key_code(const std::string& name) {
    const std::string n = upper(name);
    for (const ScriptKey& key : script_keys) {
        if (n == upper(key.name)) return key.code;
    }
    return -1;
}

std::optional<Script> parse_script(const std::string& text, std::string& error) {
    Script script;
    std::istringstream in(text);
    std::string raw;
    long number = 0;
    // Keeps the running sum of all line counts, so that it can be checked against max_frames.
    long total = 0;  // frames of the lines so far, at most max_frames
    while (std::getline(in, raw)) {
        ++number;
        // The header starts with '#', so the line parser below treats it as a comment and skips
        // it.
        if (number == 1) script.header = parse_script_header(raw);
        const std::size_t hash = raw.find('#');
        std::istringstream words(raw.substr(0, hash));
        std::string word;
        if (!(words >> word)) continue;  // blank or comment only
        auto fail = [&](const std::string& problem) {
            error = "script line " + std::to_string(number) + ": " + problem;
            return std::nullopt;
        };
        ScriptLine line;
        // Zero, negative or non-numeric counts are rejected here.
        if (!parse_long(word, line.count) || line.count < 1 || line.count > max_frames) {
            return fail("the frame count " + common::quoted(word) +
                        " is not a whole number from 1 to " + std::to_string(max_frames));
        }
        // Subtracting instead of adding keeps the check free of overflow. With total 99,999,999
        // and a count of 2, 2 > 1 fails.
        if (line.count > max_frames - total) {
            return fail("the script lasts more than " + std::to_string(max_frames) + " frames");
        }
        total += line.count;
        // Tokens may come in any order. A later mouse= overwrites an earlier one, and several
        // type= words append to one another.
        while (words >> word) {
            std::string problem;
            if (word.rfind("mouse=", 0) == 0) {
                if (!parse_mouse(word.substr(6), line)) {
                    return fail(common::quoted(word) + " is not mouse=X,Y,BUTTONS (each 0..65535)");
                }
            } else if (word.rfind("type=", 0) == 0) {
                if (!parse_typed(word.substr(5), line, problem)) return fail(problem);
            } else if (const int code = key_code(word); code >= 0) {
                line.held.push_back(code);
            } else {
                return fail("unknown key " + common::quoted(word));
            }
        }
        script.lines.push_back(std::move(line));
    }
    return script;
}

}  // namespace graphics

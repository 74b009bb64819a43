/*
 * Turns the text of an input script into a Script of ScriptLines, one per non-blank line: a frame
 * count, then tokens that hold keys, move the mouse or queue typed bytes. Small helpers parse
 * whole numbers, the mouse= value and the type= text into the line being built. parse_script keeps
 * a running total so the sum of counts never passes max_frames, which lets Script::frames add them
 * again without overflow. The first bad line ends the parse with nothing and an error naming its
 * number.
 */
#include "graphics/script.h"

#include <cctype>
#include <charconv>
#include <sstream>

#include "common/checked_io.h"
#include "graphics/window.h"

namespace graphics {

namespace {

std::string upper(std::string s) {
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool parse_long(const std::string& s, long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // The whole string must be the number. "12x" fails because p stops before end, "" fails, and
    // "+5" or " 5" fail because from_chars takes neither. A value beyond long gives a nonzero ec.
    return ec == std::errc{} && p == end;
}

bool parse_mouse(const std::string& value, ScriptLine& line) {
    long v[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // The third field runs to the end of the string, so "1,2,3,4" fails on "3,4".
        const std::size_t comma = i < 2 ? value.find(',', start) : value.size();
        if (comma == std::string::npos) return false;
        if (!parse_long(value.substr(start, comma - start), v[i]) || v[i] < 0 || v[i] > 65535) {
            return false;
        }
        start = comma + 1;
    }
    // Fields are set only after all three parse, so a failure leaves the line as it was. A second
    // mouse= token on the line overwrites the first.
    line.moves_mouse = true;
    line.mouse_x = static_cast<int>(v[0]);
    line.mouse_y = static_cast<int>(v[1]);
    line.mouse_buttons = static_cast<int>(v[2]);
    return true;
}

bool parse_typed(const std::string& text, ScriptLine& line, std::string& problem) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            line.typed.push_back(static_cast<unsigned char>(text[i]));
            continue;
        }
        // The first '>' after the '<' closes the name, so "<<Up>" asks for "<UP" and fails.
        const std::size_t close = text.find('>', i);
        if (close == std::string::npos) {
            problem = "unclosed '<' in type=";
            return false;
        }
        const std::string name = upper(text.substr(i + 1, close - i - 1));
        if (name == "UP" || name == "DOWN" || name == "LEFT" || name == "RIGHT") {
            // An arrow key queues two bytes, 0 then its code: "a<up>" gives 97, 0, 72.
            line.typed.push_back(0);
            line.typed.push_back(name == "UP"     ? 72
                                 : name == "DOWN" ? 80
                                 : name == "LEFT" ? 75
                                                  : 77);
        } else if (name == "ESC") {
            line.typed.push_back(27);
        } else if (name == "SPACE") {
            line.typed.push_back(32);
        } else if (name == "ENTER") {
            line.typed.push_back(13);
        } else {
            problem = "unknown special key " + common::quoted(text.substr(i, close - i + 1));
            return false;
        }
        // The loop's ++i then steps past the '>'.
        i = close;
    }
    return true;
}

}  // namespace

long Script::frames() const {
    long n = 0;
    // parse_script keeps this sum at most max_frames.
    for (const ScriptLine& line : lines) n += line.count;
    return n;
}

int key_code(const std::string& name) {
    const std::string n = upper(name);
    if (n == "UP") return vk::up;
    if (n == "DOWN") return vk::down;
    if (n == "LEFT") return vk::left;
    if (n == "RIGHT") return vk::right;
    if (n == "SPACE") return vk::space;
    if (n == "ESC") return vk::escape;
    if (n == "SHIFT") return vk::shift;
    if (n == "CTRL") return vk::ctrl;
    // A single letter or digit is its own code after upper-casing, so "a" and "A" both give 65.
    // Any other unknown name gives -1.
    if (n.size() == 1 && (std::isupper(static_cast<unsigned char>(n[0])) ||
                          std::isdigit(static_cast<unsigned char>(n[0])))) {
        return n[0];
    }
    return -1;
}

std::optional<Script> parse_script(const std::string& text, std::string& error) {
    Script script;
    std::istringstream in(text);
    std::string raw;
    long number = 0;
    long total = 0;  // frames of the lines so far, at most max_frames
    while (std::getline(in, raw)) {
        ++number;
        // A '#' anywhere starts the comment, even inside type= text. With none, npos keeps the
        // whole line.
        const std::size_t hash = raw.find('#');
        std::istringstream words(raw.substr(0, hash));
        std::string word;
        if (!(words >> word)) continue;  // blank or comment only
        // number counts every line read, blank and comment lines included, so the message matches
        // the line in the file.
        auto fail = [&](const std::string& problem) {
            error = "script line " + std::to_string(number) + ": " + problem;
            return std::nullopt;
        };
        ScriptLine line;
        if (!parse_long(word, line.count) || line.count < 1 || line.count > max_frames) {
            return fail("the frame count " + common::quoted(word) +
                        " is not a whole number from 1 to " + std::to_string(max_frames));
        }
        // Written as a subtraction so the test itself cannot overflow. With a total of 99,999,990,
        // a count of 20 fails, since 20 > 10.
        if (line.count > max_frames - total) {
            return fail("the script lasts more than " + std::to_string(max_frames) + " frames");
        }
        total += line.count;
        while (words >> word) {
            std::string problem;
            // rfind at position 0 only tests for the prefix.
            if (word.rfind("mouse=", 0) == 0) {
                if (!parse_mouse(word.substr(6), line)) {
                    return fail(common::quoted(word) + " is not mouse=X,Y,BUTTONS (each 0..65535)");
                }
            } else if (word.rfind("type=", 0) == 0) {
                if (!parse_typed(word.substr(5), line, problem)) return fail(problem);
            } else if (const int code = key_code(word); code >= 0) {
                // Keys are appended as given, so a repeated key is held twice in the list.
                line.held.push_back(code);
            } else {
                return fail("unknown key " + common::quoted(word));
            }
        }
        // A line with only a count still lasts that many frames, with nothing held.
        script.lines.push_back(std::move(line));
    }
    return script;
}

}  // namespace graphics

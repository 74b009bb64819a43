// The text of a table of controls as --help prints it and F1 draws it: the
// program's own name in place of PROGRAM, and an input too long for its
// column wrapped at spaces, so that every action starts in its column.
// Nothing here allocates.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace graphics {

// text with every "PROGRAM" replaced by name, into out as a NUL-terminated
// string, cut to fit; returns out's text.
inline std::string_view with_program_name(std::string_view text, std::string_view name,
                                          std::span<char> out) {
    constexpr std::string_view placeholder = "PROGRAM";
    std::size_t n = 0;
    auto put = [&](std::string_view part) {
        for (char c : part) {
            if (n + 1 >= out.size()) return;
            out[n++] = c;
        }
    };
    while (!text.empty()) {
        const std::size_t at = text.find(placeholder);
        put(text.substr(0, at));
        if (at == std::string_view::npos) break;
        put(name);
        text.remove_prefix(at + placeholder.size());
    }
    if (!out.empty()) out[n] = '\0';
    return {out.data(), n};
}

// The first line of text wrapped at spaces: the most whole words that
// fits(words) accepts, and at least the first word however long it is. rest
// is what follows, without the spaces that led it.
template <typename Fits>
std::string_view first_line(std::string_view text, Fits fits, std::string_view& rest) {
    constexpr std::size_t none = std::string_view::npos;
    std::size_t end = text.find(' ');  // the first word, however long
    if (end == none) end = text.size();
    while (end < text.size()) {
        const std::size_t word = text.find_first_not_of(' ', end);
        if (word == none) break;  // only spaces are left
        std::size_t next = text.find(' ', word);
        if (next == none) next = text.size();
        if (!fits(text.substr(0, next))) break;
        end = next;
    }
    rest = text.substr(end);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return text.substr(0, end);
}

}  // namespace graphics

#include "graphics/shell/overlay.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string_view>

#include "graphics/canvas/text.h"
#include "graphics/shell/bindings.h"
#include "graphics/shell/control_text.h"
#include "graphics/shell/program_info.h"
#include "graphics/shell/window_keys.h"

namespace graphics::overlay {

namespace {

using Seconds = std::chrono::duration<double>;

constexpr auto hint_time = std::chrono::seconds(3);
constexpr auto note_time = std::chrono::seconds(4);
constexpr auto figures_every = std::chrono::milliseconds(500);  // readable, not flickering
constexpr int text_px = 16;                                     // character height
constexpr int line_px = 20;
constexpr std::uint32_t white = 0xFFFFFF, grey = 0xB0B0B0;
constexpr std::uint32_t pad_colour = 0x80C8FF;   // the gamepad's inputs beside the keys
constexpr std::uint32_t mark_colour = 0xFF3030;  // the recording mark

struct Overlay {
    bool controls = false, stats = false;
    Clock::time_point hint_until{};
    bool hint_drawn = false;  // the last drawing showed the hint
    // The first picture goes up without the hint: drawing text loads the
    // font, which would hold that picture back by tens of milliseconds. The
    // hint follows a frame later.
    bool first_drawn = false;
    bool dirty = true;             // toggled since the last drawing
    std::array<char, 160> note{};  // F9's or F12's note, "" for none
    Clock::time_point note_until{};
    bool note_drawn = false, mark_drawn = false;
    bool recording = false;  // F9 records: the REC mark shows
    // Times of the frame boundaries of the last second or so, a ring.
    std::array<Clock::time_point, 2048> frames{};
    std::size_t next = 0, count = 0;
    Clock::time_point figures_at{};  // when the figures were last worked out
    std::array<char, 96> figures{};  // "60.0 frames/s ..."
    std::array<char, 96> figures_drawn{};
};

Overlay ov;

// Darkens a box so that text over the picture reads.
void shade(std::uint32_t* pixels, int width, int height, int stride, int x0, int y0, int x1,
           int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = x0; x < x1; ++x) row[x] = 0xFF000000u | (row[x] >> 2 & 0x3F3F3F);
    }
}

// The frame rate and the mean and worst frame time of the last second.
void work_out_figures(Clock::time_point now) {
    ov.figures_at = now;
    int n = 0;
    Clock::duration worst{};
    Clock::time_point oldest = now;
    Clock::time_point later = now;
    for (std::size_t k = 0; k < ov.count; ++k) {
        const Clock::time_point t =
            ov.frames[(ov.next + ov.frames.size() - 1 - k) % ov.frames.size()];
        if (now - t > std::chrono::seconds(1)) break;
        if (k > 0) worst = std::max(worst, later - t);
        later = oldest = t;
        ++n;
    }
    const double span = Seconds(now - oldest).count();
    const double mean_ms =
        n > 1 ? 1000.0 *
                    Seconds(ov.frames[(ov.next + ov.frames.size() - 1) % ov.frames.size()] - oldest)
                        .count() /
                    (n - 1)
              : 0.0;
    std::snprintf(
        ov.figures.data(), ov.figures.size(), "%.1f frames/s   %.2f ms mean   %.2f ms worst",
        span > 0 ? n / std::max(span, 1.0) : 0.0, mean_ms, 1000.0 * Seconds(worst).count());
}

// Text that is not NUL-terminated, as the text calls take it, cut to fit.
using Line = std::array<char, 256>;
const char* terminated(std::string_view text, Line& line) {
    const std::size_t n = std::min(text.size(), line.size() - 1);
    std::copy_n(text.data(), n, line.data());
    line[n] = '\0';
    return line.data();
}

void draw_controls(std::uint32_t* pixels, int width, int height, int stride) {
    const ProgramInfo* info = program_info();
    const std::span<const Control> own =
        info != nullptr ? info->controls : std::span<const Control>{};
    const char* program = info != nullptr ? info->name : "PROGRAM";
    const int x_input = 24, x_action = width * 2 / 5, gap = 8, pad_gap = 10, indent = 16;
    int y = 16;
    shade(pixels, width, height, stride, 0, 0, width, height);
    auto text = [&](int x, std::string_view s, std::uint32_t colour) {
        Line line;
        render_text_argb(pixels, width, height, stride, x, y, terminated(s, line), text_px, 0, 0,
                         colour);
    };
    // The gamepad's inputs follow the keys, in their own colour. Keys too
    // wide for their column go on in lines below, indented, and so do the
    // gamepad's inputs where they do not fit beside the keys: the action
    // still starts in its column.
    auto line = [&](const char* left, const char* pad, const char* right, std::uint32_t colour) {
        if (right == nullptr) {
            text(x_input, left, colour);
            y += line_px;
            return;
        }
        Line input_text, action_text, measured;
        auto width_of = [&](std::string_view s) {
            return text_width(terminated(s, measured), text_px);
        };
        std::string_view keys = with_program_name(left, program, input_text);
        text(x_action, with_program_name(right, program, action_text), colour);
        int x = x_input, end = x_input;
        do {
            const std::string_view part = first_line(
                keys, [&](std::string_view s) { return x + width_of(s) + gap <= x_action; }, keys);
            text(x, part, colour);
            end = x + width_of(part);
            y += line_px;
            x = x_input + indent;
        } while (!keys.empty());
        std::string_view pads = pad != nullptr ? pad : "";
        if (pads.empty()) return;
        if (end + pad_gap + width_of(pads) + gap <= x_action) {
            y -= line_px;  // beside the keys' last line
            text(end + pad_gap, pads, pad_colour);
            y += line_px;
            return;
        }
        do {
            const std::string_view part = first_line(
                pads, [&](std::string_view s) { return x + width_of(s) + gap <= x_action; }, pads);
            text(x, part, pad_colour);
            y += line_px;
        } while (!pads.empty());
    };
    line(info != nullptr ? info->title : "controls", nullptr, nullptr, white);
    y += line_px / 2;
    const bindings::Mapping mapping = bindings::map_controls(own);
    for (int row = 0; row < static_cast<int>(own.size()); ++row) {
        std::array<char, 64> pad{};
        bindings::row_pad_text(mapping, row, pad);
        const Control& c = own[static_cast<std::size_t>(row)];
        line(c.input, pad.data(), c.action, white);
    }
    y += line_px / 2;
    line("the window's own keys", nullptr, nullptr, grey);
    for (const Control& c : window_controls) {
        line(c.input, bindings::window_pad_text(c), c.action, grey);
    }
}

}  // namespace

void start(Clock::time_point now) {
    ov = Overlay{};
    ov.hint_until = now + hint_time;
}

void toggle(bool controls) {
    (controls ? ov.controls : ov.stats) = !(controls ? ov.controls : ov.stats);
    ov.dirty = true;
}

void note(const char* text) {
    std::snprintf(ov.note.data(), ov.note.size(), "%s", text);
    ov.note_until = Clock::now() + note_time;
    ov.dirty = true;
}

void count_frame(Clock::time_point now) {
    ov.frames[ov.next] = now;
    ov.next = (ov.next + 1) % ov.frames.size();
    ov.count = std::min(ov.count + 1, ov.frames.size());
    if (ov.stats && now - ov.figures_at >= figures_every) work_out_figures(now);
}

namespace {

bool hint_shows(Clock::time_point now) {
    return ov.first_drawn && now < ov.hint_until && !ov.controls;
}

}  // namespace

void show_recording(bool on) {
    ov.recording = on;
}

bool changed(Clock::time_point now) {
    const bool hint = hint_shows(now);
    const bool note_shows = now < ov.note_until;
    return ov.dirty || hint != ov.hint_drawn || note_shows != ov.note_drawn ||
           ov.recording != ov.mark_drawn || (ov.stats && ov.figures != ov.figures_drawn);
}

void draw(std::uint32_t* pixels, int width, int height, int stride, Clock::time_point now) {
    ov.dirty = false;
    ov.hint_drawn = hint_shows(now);
    ov.first_drawn = true;
    if (ov.controls) draw_controls(pixels, width, height, stride);
    int bottom = height;  // the notes stack up from the bottom left
    if (ov.hint_drawn) {
        const char* hint = "F1: controls";
        shade(pixels, width, height, stride, 0, height - line_px - 8,
              text_width(hint, text_px) + 16, height);
        render_text_argb(pixels, width, height, stride, 8, height - 6, hint, text_px, 0, 1, white);
        bottom -= line_px + 8;
    }
    ov.note_drawn = now < ov.note_until;
    if (ov.note_drawn) {
        shade(pixels, width, height, stride, 0, bottom - line_px - 8,
              text_width(ov.note.data(), text_px) + 16, bottom);
        render_text_argb(pixels, width, height, stride, 8, bottom - 6, ov.note.data(), text_px, 0,
                         1, white);
    }
    // While recording: a red dot and REC in the top left corner.
    ov.mark_drawn = ov.recording;
    if (ov.mark_drawn) {
        const int w = 20 + text_width("REC", text_px);
        shade(pixels, width, height, stride, 0, 0, w + 12, line_px + 8);
        for (int y = 7; y < 19; ++y) {
            for (int x = 6; x < 18; ++x) {
                if ((x - 12) * (x - 12) + (y - 13) * (y - 13) <= 30 && x < width && y < height) {
                    pixels[static_cast<std::size_t>(y) * stride + x] = 0xFF000000u | mark_colour;
                }
            }
        }
        render_text_argb(pixels, width, height, stride, 22, 4, "REC", text_px, 0, 0, mark_colour);
    }
    if (ov.stats) {
        if (ov.figures[0] == '\0') work_out_figures(now);
        ov.figures_drawn = ov.figures;
        const int w = text_width(ov.figures.data(), text_px);
        shade(pixels, width, height, stride, width - w - 16, 0, width, line_px + 8);
        render_text_argb(pixels, width, height, stride, width - 8, 4, ov.figures.data(), text_px, 2,
                         0, white);
    }
}

}  // namespace graphics::overlay

/*
 * Keeps the window's side of the plan (whether F3 shows it, and which column the probe marks) and
 * passes it on through plan::settings, plan::follow and plan::look, which the plan's drawer reads.
 * While the plan is hidden, steers, zoom, key, hover, pick and mark_probe do nothing or return
 * false, and width returns 0. At presenting, draw renders the followed program's plan into the
 * shared plan::canvas, or a panel when there is none, and copies it opaque into the window's
 * texture beside the picture.
 */
#include "graphics/shell/plan_view.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "graphics/plan/plan.h"
#include "graphics/shell/program_info.h"
#include "graphics/window.h"

namespace graphics::plan_view {

namespace {

// '[' doubles s.every up to this cap and ']' halves it down to 1, so from 1 the spacing goes 2, 4,
// ... 64 and then stays at 64.
constexpr int most_rays_apart = 64;  // the plan's widest spacing of rays

// toggle is the only writer; every other entry point reads it first.
bool showing = false;

// The columns the probe chooses among: the followed program's, 0 without a plan.
int columns() {
    const plan::Program* program = plan::followed();
    return program != nullptr ? program->columns : 0;
}

// The panel of a program that draws no plan, in the plan's own pixels.
void draw_no_plan(int height) {
    // Fills the same shared canvas that plan::draw fills, so draw copies from one place in either
    // case.
    plan::Canvas& c = plan::canvas;
    c.height = height;
    c.width = plan::width_for(height);
    c.clear(plan::Role::background);
    const int middle_x = c.width / 2, middle_y = height / 2;
    const ProgramInfo* info = program_info();
    // snprintf cuts a long program name to the 96 bytes instead of running past the buffer.
    std::array<char, 96> line{};
    std::snprintf(line.data(), line.size(), "%s draws no plan yet",
                  info != nullptr ? info->name : "this program");
    c.text(middle_x, middle_y - 4, line.data(), plan::Role::text, 1, 1);
    c.text(middle_x, middle_y + 4, "F3 hides this panel", plan::Role::dim_text, 1, 0);
    c.place_texts();
    c.frame_rect(0, 0, 0, height - 1, plan::Role::divider);
}

}  // namespace

void toggle() {
    showing = !showing;
    const ProgramInfo* info = program_info();
    // Follows the program's plan only while showing and only when a description exists; hiding
    // passes nullptr.
    plan::follow(showing && info != nullptr ? info->plan : nullptr);
    plan::look(showing);
}

bool shown() {
    return showing;
}

int width(int client_h) {
    // 0 while hidden, so the letterbox then holds the picture alone.
    return showing ? plan_width(client_h, plan::max_height) : 0;
}

bool steers(char key) {
    // Any key in this set is taken from the program while the plan shows, even '0' and '9'.
    constexpr std::string_view keys = "[],.-=+09/\\";
    return showing && key != '\0' && keys.find(key) != std::string_view::npos;
}

void zoom(int notches) {
    if (!showing) return;
    plan::Settings& s = plan::settings;
    // The inner clamp limits one wheel burst to 16 notches before the zoom limits apply: zoom 3
    // with 40 notches adds 16, and the result is then clamped to max_zoom.
    s.zoom = std::clamp(s.zoom + std::clamp(notches, -16, 16), plan::min_zoom, plan::max_zoom);
}

void key(char key) {
    if (!steers(key)) return;
    plan::Settings& s = plan::settings;
    if (key == '[') s.every = std::min(s.every * 2, most_rays_apart);  // fewer rays
    if (key == ']') s.every = std::max(s.every / 2, 1);                // more rays
    if (key == '-') zoom(-1);
    if (key == '=' || key == '+') zoom(1);
    if (key == '0') {  // the program's own frame
        s.zoom = 0;
        s.whole = false;
    }
    if (key == '9') {  // the whole world
        s.zoom = 0;
        s.whole = true;
    }
    if (key == '/') s.legend = !s.legend;
    if (key == '\\') s.slice = !s.slice;  // the map, or the slice along the probe
    const int n = columns();
    if ((key == ',' || key == '.') && n > 0) {
        // On the first press, or when the probe is out of range for this plan's columns, the probe
        // goes to the middle: n = 320 gives 160.
        if (s.probe < 0 || s.probe >= n) {
            s.probe = n / 2;
        } else {
            // At either edge a further press keeps the probe where it is.
            s.probe = std::clamp(s.probe + (key == ',' ? -1 : 1), 0, n - 1);
        }
    }
}

bool hover(int x, int client_w) {
    const int n = columns();
    if (!showing || n <= 0 || client_w <= 0 || x < 0 || x >= client_w) return false;
    // The product is taken in 64 bits so that x * n cannot overflow; x = 200, n = 320, client_w =
    // 640 gives column 100.
    const int column = static_cast<int>(std::int64_t{x} * n / client_w);
    // Returning false lets the caller skip showing the window again when the column is unchanged.
    if (column == plan::settings.probe) return false;
    plan::settings.probe = column;
    return true;
}

bool pick(int x, int y) {
    if (!showing) return false;
    const int column = plan::pick(x, y);
    // plan::pick gives a negative column when the click is near no ray.
    if (column < 0 || column == plan::settings.probe) return false;
    plan::settings.probe = column;
    return true;
}

bool pointer_is_the_programs() {
    const ProgramInfo* info = program_info();
    if (info == nullptr) return false;
    for (const Control& c : info->controls) {
        // One control that binds the pointer or any mouse button is enough.
        if (c.pointer || c.buttons != 0) return true;
    }
    return false;
}

void mark_probe(std::uint32_t* pixels, int stride, int client_w, int client_h) {
    int first = 0, last = 0;
    // probe_span fills first and last, and fails for a probe of -1 or a column no pixel covers.
    if (!showing || !probe_span(plan::settings.probe, columns(), client_w, first, last)) return;
    // A picture shorter than probe_mark_rows gets a shorter mark.
    const int rows = std::min(probe_mark_rows, client_h);
    for (int y = 0; y < rows; ++y) {
        std::uint32_t* row = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = first; x <= last; ++x) row[x] = 0xFF000000u | plan::colour::probe;
    }
}

void draw(std::uint32_t* pixels, int stride, int x0, int plan_h) {
    if (plan::followed() != nullptr) {
        plan::draw(plan_h);
    } else {
        // Clamped to 1..max_height so the panel always has at least one row.
        draw_no_plan(std::clamp(plan_h, 1, plan::max_height));
    }
    const plan::Canvas& c = plan::canvas;
    // Copies no more rows than the canvas holds; its columns come from plan_width, the same rule
    // width() uses, while c.width is the canvas's row stride.
    const int rows = std::min(c.height, plan_h), columns = plan_width(rows, plan::max_height);
    for (int y = 0; y < rows; ++y) {
        std::uint32_t* row = pixels + static_cast<std::size_t>(y) * stride + x0;
        const std::uint32_t* from = c.pixels.data() + static_cast<std::size_t>(y) * c.width;
        // The alpha is forced to full, so the texture shows the plan opaque.
        for (int x = 0; x < columns; ++x) row[x] = 0xFF000000u | from[x];
    }
}

}  // namespace graphics::plan_view

// voxelmouse's plan: the height map from above in the terrain's colours, the
// march of every Nth column to its last sample, the samples that painted
// rows marked; the probe's column from the side, which sample painted which
// pixel rows as the covered part rose, and how far ahead each lay.
#include <cmath>
#include <cstdio>

#include "common/common.h"
#include "graphics/plan/plan.h"
#include "voxelmouse/trace.h"
#include "voxelmouse/voxelmouse.h"

namespace voxelmouse {

Trace& frame_trace() {
    static Trace trace;
    return trace;
}

namespace {

using graphics::plan::Canvas;
using graphics::plan::palette_rgb;
using graphics::plan::Point;
using graphics::plan::Settings;
using graphics::plan::View;
namespace colour = graphics::plan::colour;

// A march takes 257 steps, each one unit further along the heading and up to
// as far to the side: the plan spans most of the fan, its centre well out.
constexpr double units_across = 440;
constexpr double ahead = 150;

// The terrain's colour at half strength, so that the rays and the dots over
// its pale floor stand out.
std::uint32_t dimmed(std::uint8_t index) {
    const std::uint32_t c = palette_rgb(index);
    return (c >> 1) & 0x7F7F7F;  // each component halved
}

// The map repeats without end and the viewer is never wrapped: every cell
// the plan shows, wrapped as the renderer wraps it.
void draw_terrain(Canvas& canvas, const View& view, const World& w) {
    const double left = std::floor(view.centre_x - view.middle.x / view.scale);
    const double top = std::floor(view.centre_y - view.middle.y / view.scale);
    const int cells = static_cast<int>(std::ceil(canvas.height / view.scale)) + 2;
    for (int m = 0; m < cells; ++m) {
        const double i = left + m;
        const auto ci = static_cast<std::size_t>(common::truncated_cell(i));
        for (int n = 0; n < cells; ++n) {
            const double j = top + n;
            const auto cj = static_cast<std::size_t>(common::truncated_cell(j));
            const Point a = view.at(i, j), b = view.at(i + 1, j + 1);
            canvas.fill_rect(static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                             static_cast<int>(std::lround(b.x)) - 1,
                             static_cast<int>(std::lround(b.y)) - 1,
                             graphics::plan::Paint::own(
                                 dimmed(static_cast<std::uint8_t>(w.colour_map[ci][cj]))));
        }
    }
}

const TracedSample& sample(const Trace& trace, const TracedColumn& c, int k) {
    return trace.samples[c.first + k];
}

// The probe's column from the side: each painting sample's stretch of pixel
// rows in its colour, labelled with how far ahead it lay (one unit a step)
// where there is room; the rows left as cleared framed above.
void draw_side_view(Canvas& canvas, const Trace& trace, int x) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    const graphics::plan::Panel panel = graphics::plan::side_panel(canvas, trace.frame.max_y + 1);
    const int strip_left = panel.strip_left, strip_right = panel.strip_right;
    const auto row_y = [&](int row) { return panel.y(row); };
    const int label_x = panel.label_right;
    const int step = graphics::plan::line_pitch;
    const int header_end = 4 + 5 * step;
    char line[64];
    int painters = 0;
    int last_label = 1 << 20;
    for (int k = 0; k < c.count; ++k) {
        const TracedSample& s = sample(trace, c, k);
        if (s.painted == 0) continue;
        ++painters;
        const int top = s.first_row - s.painted + 1;
        canvas.fill_rect(strip_left, row_y(top), strip_right, row_y(s.first_row + 1) - 1,
                         palette_rgb(s.colour));
        canvas.frame_rect(strip_left - 4, row_y(s.first_row), strip_left - 2, row_y(s.first_row),
                          colour::text);
        const int mid = (row_y(top) + row_y(s.first_row + 1)) / 2;
        if (last_label - mid < step || mid - step / 2 < header_end) continue;
        std::snprintf(line, sizeof line, "%d ahead: %d row%s", k + 1, s.painted,
                      s.painted == 1 ? "" : "s");
        canvas.text(label_x - 2, mid, line, colour::text, 2, 2);
        last_label = mid;
    }
    if (c.background_rows > 0) {
        canvas.frame_rect(strip_left, 0, strip_right, row_y(c.background_rows) - 1, colour::field);
    }
    std::snprintf(line, sizeof line, "column %d", x);
    canvas.heading(label_x, 4, line, colour::probe, 2, 0);
    std::snprintf(line, sizeof line, "%d samples", c.count);
    canvas.text(label_x, 4 + step, line, colour::dim_text, 2, 0);
    std::snprintf(line, sizeof line, "%d painted", painters);
    canvas.text(label_x, 4 + 2 * step, line, colour::dim_text, 2, 0);
    if (c.close == Close::top) {
        canvas.text(label_x, 4 + 3 * step, "painted to the top", colour::dim_text, 2, 0);
    } else if (c.background_rows > 0) {
        std::snprintf(line, sizeof line, "cleared: rows 0-%d", c.background_rows - 1);
        canvas.text(label_x, 4 + 3 * step, line, colour::dim_text, 2, 0);
    }
}

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    if (!trace.traced) {
        graphics::plan::untraced(canvas, "voxelmouse");
        return;
    }
    const Viewer& v = trace.viewer;
    const double a = v.view_angle;
    // The whole world: the height map's cells, which repeat, around
    // the viewer.
    const View view = graphics::plan::framed(
        graphics::plan::view_around(v.pos_x + ahead * std::cos(a), v.pos_y + ahead * std::sin(a),
                                    units_across, canvas.height, true),
        graphics::plan::view_around(v.pos_x, v.pos_y, map_size + 4, canvas.height, true), v.pos_x,
        v.pos_y, settings);
    draw_terrain(canvas, view, *trace.world);
    const Point eye = view.at(v.pos_x, v.pos_y);
    const auto end_of = [&](const TracedColumn& c) {
        const TracedSample& s = sample(trace, c, c.count - 1);
        return view.at(s.x, s.y);
    };
    if (trace.columns > 0) {
        for (const int x : {0, trace.columns - 1}) {
            const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
            if (c.count > 0) canvas.line(eye, end_of(c), graphics::plan::Role::field);
        }
    }
    for (int x = 0; x < trace.columns; x += settings.every) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
        if (c.count == 0) continue;
        canvas.line(eye, end_of(c), graphics::plan::Role::ray);
        for (int k = 0; k < c.count; ++k) {
            const TracedSample& s = sample(trace, c, k);
            // A pixel each: a column paints from up to 257 samples.
            if (s.painted > 0) canvas.marker(view.at(s.x, s.y), 0, graphics::plan::Role::sample);
        }
    }
    const int probe = settings.probe < trace.columns ? settings.probe : -1;
    if (probe >= 0) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(probe)];
        if (c.count > 0) {
            graphics::plan::probe_ray(canvas, eye, end_of(c));
            for (int k = 0; k < c.count; ++k) {
                const TracedSample& s = sample(trace, c, k);
                canvas.marker(
                    view.at(s.x, s.y), s.painted > 0 ? 2 : 0,
                    s.painted > 0 ? graphics::plan::Role::sample : graphics::plan::Role::hidden);
            }
        }
    }
    graphics::plan::viewer(canvas, eye);
    char line[96];
    graphics::plan::rays_caption(canvas, "terrain march", settings.every);
    std::snprintf(line, sizeof line, "viewer at %.1f, %.1f, eye level %.1f", v.pos_x, v.pos_y,
                  v.eye_level);
    graphics::plan::caption(canvas, 1, line);
    graphics::plan::caption(canvas, 2, "dots: samples that painted rows");
    if (trace.columns_cut || trace.samples.cut) graphics::plan::cut_short(canvas, "samples");
    if (probe >= 0) draw_side_view(canvas, trace, probe);
}

void write_trace(std::string& out) {
    const Trace& trace = frame_trace();
    graphics::plan::Json json(out, "voxelmouse", trace.traced);
    if (!json.traced()) return;
    const Viewer& v = trace.viewer;
    const FrameValues& f = trace.frame;
    json.object("viewer")
        .real("x", v.pos_x)
        .real("y", v.pos_y)
        .real("angle", v.view_angle)
        .real("eye_level", v.eye_level)
        .close();
    json.object("frame")
        .boolean("pointer_seen", f.pointer_seen)
        .list("pointer")
        .integer(nullptr, f.pointer_x)
        .integer(nullptr, f.pointer_y)
        .integer(nullptr, f.pointer_buttons)
        .close()
        .integer("max_x", f.max_x)
        .integer("max_y", f.max_y)
        .real("pixel_slope", f.pixel_slope)
        .real("far_limit", f.far_limit)
        .real("start_slope", f.start_slope)
        .close();
    json.boolean("cut", trace.columns_cut || trace.samples.cut).list("columns", true);
    for (int x = 0; x < trace.columns; ++x) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
        json.object().integer("column", x).point("step", c.dir_x, c.dir_y).list("samples");
        for (int k = 0; k < c.count; ++k) {
            const TracedSample& s = sample(trace, c, k);
            json.list()
                .real(nullptr, s.x)
                .real(nullptr, s.y)
                .real(nullptr, s.z)
                .integer(nullptr, s.level)
                .integer(nullptr, s.colour)
                .integer(nullptr, s.first_row)
                .integer(nullptr, s.painted)
                .close();
        }
        json.close()
            .boolean("samples_cut", c.cut)
            .text("close", c.close == Close::top ? "top" : "limit")
            .integer("background_rows", c.background_rows)
            .close();
    }
    json.end();
}

// The trace into `to`, its lists as far as the frame filled them.
void copy_trace(const Trace& from, Trace& to) {
    to.traced = from.traced;
    to.world = from.world;
    to.viewer = from.viewer;
    to.frame = from.frame;
    to.columns = from.columns;
    to.column = from.column;
    graphics::plan::copy_used(from.samples, to.samples);
    to.columns_cut = from.columns_cut;
    to.current = from.current;
}

}  // namespace

const graphics::plan::Program plan_program = {
    Trace::max_columns, draw, write_trace,
    graphics::plan::keep_with_world<Trace, World, &Trace::world, frame_trace, copy_trace>,
    graphics::plan::column_ray<Trace, frame_trace>};

}  // namespace voxelmouse

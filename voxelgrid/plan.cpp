// voxelgrid's plan: the height map from above in the terrain's colours, the
// march of every Nth column to its last sample, the samples that painted
// rows marked; the probe's column from the side, which sample painted which
// rows as the covered part rose.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/common.h"
#include "graphics/plan/plan.h"
#include "voxelgrid/trace.h"
#include "voxelgrid/voxelgrid.h"

namespace voxelgrid {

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

constexpr double units_across = 270;  // the plan spans the whole march, ahead of the eye
constexpr double ahead = 64;          // the plan's centre lies this far along the heading

// The map repeats without end: every cell the plan shows, wrapped.
void draw_terrain(Canvas& canvas, const View& view, const World& w) {
    const double left = view.centre_x - view.middle.x / view.scale;
    const double top = view.centre_y - view.middle.y / view.scale;
    const double across = canvas.height / view.scale;
    for (int i = static_cast<int>(std::floor(left));
         i <= static_cast<int>(std::ceil(left + across)); ++i) {
        for (int j = static_cast<int>(std::floor(top));
             j <= static_cast<int>(std::ceil(top + across)); ++j) {
            const Point a = view.at(i, j), b = view.at(i + 1, j + 1);
            const int ci = common::near_cell(i), cj = common::near_cell(j);
            canvas.fill_rect(
                static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                static_cast<int>(std::lround(b.x)) - 1, static_cast<int>(std::lround(b.y)) - 1,
                graphics::plan::Paint::own(palette_rgb(
                    w.colour_map[static_cast<std::size_t>(ci)][static_cast<std::size_t>(cj)])));
        }
    }
}

const TracedSample& sample(const Trace& trace, const TracedColumn& c, int k) {
    return trace.samples[c.first + k];
}

void draw_side_view(Canvas& canvas, const Trace& trace, int x) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    const graphics::plan::Panel panel = graphics::plan::side_panel(canvas, 240);
    const int size = panel.height;
    const int strip_left = panel.strip_left, strip_right = panel.strip_right;
    // Big-pixel row y is the picture's pixel rows 2y, 2y + 1 of its 480.
    const auto row_y = [&](int row) { return row * size / 240; };
    const int label_x = panel.label_right;
    const int step = graphics::plan::line_pitch;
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
        const int mid = (row_y(top) + row_y(s.first_row + 1)) / 2;
        if (row_y(s.first_row + 1) - row_y(top) < graphics::plan::text_height ||
            last_label - mid < step) {
            continue;
        }
        std::snprintf(line, sizeof line, "step %d: %d rows", k + 1, s.painted);
        canvas.text(label_x, mid, line, colour::text, 2, 2);
        last_label = mid;
    }
    if (c.sky_rows > 0) {
        canvas.frame_rect(strip_left, 0, strip_right, row_y(c.sky_rows) - 1, colour::field);
    }
    std::snprintf(line, sizeof line, "column %d", x);
    canvas.heading(label_x, 4, line, colour::probe, 2, 0);
    std::snprintf(line, sizeof line, "%d samples, %d painted", c.count, painters);
    canvas.text(label_x, 4 + step, line, colour::dim_text, 2, 0);
    std::snprintf(line, sizeof line, "sky: rows 0-%d", c.sky_rows - 1);
    if (c.sky_rows > 0) canvas.text(label_x, 4 + 2 * step, line, colour::dim_text, 2, 0);
}

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    if (!trace.traced) {
        graphics::plan::untraced(canvas, "voxelgrid");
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
    for (const int x : {0, columns - 1}) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
        if (c.count > 0) canvas.line(eye, end_of(c), graphics::plan::Role::field);
    }
    for (int x = 0; x < columns; x += settings.every) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
        if (c.count == 0) continue;
        canvas.line(eye, end_of(c), graphics::plan::Role::ray);
        for (int k = 0; k < c.count; ++k) {
            const TracedSample& s = sample(trace, c, k);
            if (s.painted > 0) canvas.mark(view.at(s.x, s.y), graphics::plan::Role::sample);
        }
    }
    if (settings.probe >= 0) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(settings.probe)];
        if (c.count > 0) {
            canvas.line(eye, end_of(c), graphics::plan::Role::probe);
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
    std::snprintf(line, sizeof line, "viewer at %.2f, %.2f; dots painted rows", v.pos_x, v.pos_y);
    graphics::plan::caption(canvas, 1, line);
    if (trace.samples.cut) graphics::plan::cut_short(canvas, "samples");
    if (settings.probe >= 0) draw_side_view(canvas, trace, settings.probe);
}

void write_trace(std::string& out) {
    const Trace& trace = frame_trace();
    graphics::plan::Json json(out, "voxelgrid", trace.traced);
    if (!json.traced()) return;
    const Viewer& v = trace.viewer;
    json.object("viewer")
        .real("x", v.pos_x)
        .real("y", v.pos_y)
        .real("angle", v.view_angle)
        .real("eye_level", v.eye_level)
        .close();
    json.boolean("cut", trace.samples.cut).list("columns", true);
    for (int x = 0; x < columns; ++x) {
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
        json.close().boolean("samples_cut", c.cut).integer("sky_rows", c.sky_rows).close();
    }
    json.end();
}

// The trace into `to`, its lists as far as the frame filled them.
void copy_trace(const Trace& from, Trace& to) {
    to.traced = from.traced;
    to.world = from.world;
    to.viewer = from.viewer;
    to.column = from.column;
    graphics::plan::copy_used(from.samples, to.samples);
    to.current = from.current;
}

}  // namespace

const graphics::plan::Program plan_program = {
    columns, draw, write_trace,
    graphics::plan::keep_with_world<Trace, World, &Trace::world, frame_trace, copy_trace>,
    graphics::plan::column_ray<Trace, frame_trace>};

}  // namespace voxelgrid

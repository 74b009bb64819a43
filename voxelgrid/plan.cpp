// voxelgrid's plan: the height map from above in the terrain's colours, the
// march of every Nth column to its last sample, the samples that painted
// rows marked; the probe's column from the side, which sample painted which
// rows as the covered part rose; or, in place of the map, the slice along
// the probe's ray.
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

// The window's pixel rows: 240 big rows of two (rows 200..239 unused).
constexpr int window_rows = 480;

// Big-pixel row `row`'s window rows as the picture shows them. plot_block
// paints a 3 x 3 square and each column is painted upward, so every big
// pixel's bottom row of pixels is covered by the one above it: big row 0
// shows on window rows 0-2, every other row r on 2r + 1 and 2r + 2, and
// window rows 401..479 are never painted.
int top_window_row(int row) {
    return row == 0 ? 0 : 2 * row + 1;
}
int bottom_window_row(int row) {
    return 2 * row + 2;
}
// The big row a window row shows (those below the big rows: the last).
int big_row_of(int window_row) {
    return std::min(std::max(window_row - 1, 0) / 2, rows - 1);
}

// A column's runs from the top: the sky left above the terrain, each
// painting sample's rows from the last one marched (the highest rows) down
// to the first, and the window rows below the picture, never painted. Each
// big column is two window columns; the first is its own (the column after
// paints over the third).
bool runs(int x, graphics::plan::ColumnRuns& out) {
    const Trace& trace = frame_trace();
    if (!trace.traced) return false;
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    if (c.cut) return false;  // some of its samples were not kept
    out.clear(2 * x, window_rows);
    if (c.sky_rows > 0) {
        out.add(0, bottom_window_row(c.sky_rows - 1), palette_rgb(sky_colour))
            .says("sky")
            .details("above the terrain, big rows 0-%d", c.sky_rows - 1);
    }
    for (int k = c.count - 1; k >= 0; --k) {
        const TracedSample& s = sample(trace, c, k);
        if (s.painted == 0) continue;
        const int top = s.first_row - s.painted + 1;
        graphics::plan::Run& run =
            out.add(top_window_row(top), bottom_window_row(s.first_row), palette_rgb(s.colour))
                .says("terrain at %d,%d", common::near_cell(s.x), common::near_cell(s.y))
                .details("%d ahead, level %d", k + 1, s.level);
        run.distance = k + 1;  // the march's k-th step lies k units along the heading
    }
    out.add(bottom_window_row(rows - 1) + 1, window_rows - 1, palette_rgb(sky_colour))
        .says("never painted")
        .details("below the %d big rows", rows);
    return true;
}

// The terrain's colour at half strength, under the rows' lines.
std::uint32_t dimmed(std::uint8_t index) {
    return (palette_rgb(index) >> 1) & 0x7F7F7F;  // each component halved
}

// The probe's column from the side: its rows as painted, and what each run
// came from.
void draw_side_view(Canvas& canvas, const Trace& trace, int x) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    int painters = 0;
    for (int k = 0; k < c.count; ++k) painters += sample(trace, c, k).painted > 0;
    char title[64];
    std::snprintf(title, sizeof title, "column %d: %d steps, %d painted", x, c.count, painters);
    graphics::plan::column_view(canvas, title, graphics::plan::probe_runs());
}

}  // namespace

graphics::plan::Slice draw_slice(Canvas& canvas, const Trace& trace, int x,
                                 const graphics::plan::ColumnRuns& column_runs) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    const Viewer& v = trace.viewer;
    const double eye = v.eye_level;  // heights above the eye are eye - level
    // A big row is two window rows, and its rays climb pixel_slope apart: a
    // unit of height at a unit of distance is 2 / pixel_slope window rows.
    // The horizon's big row shows on window rows 2h + 1 and 2h + 2, whose
    // middle is row 2h + 1.5.
    const double far = c.count;
    const graphics::plan::Slice slice =
        graphics::plan::slice_frame(canvas, window_rows, 2 * horizon_row + 1.5, 2 / pixel_slope,
                                    far, eye - 64 - 3, std::max(eye - dome_top_level, 0.0) + 6);
    const int size = canvas.height;
    // The terrain under the ray, a plan column at a time, filled downward in
    // its colours at half strength, its surface at full strength.
    for (int px = static_cast<int>(std::ceil(slice.eye.x)); px < size; ++px) {
        const double d = (px - slice.eye.x) / slice.across;
        if (d > far) break;
        const int i = common::near_cell(v.pos_x + d * c.dir_x);
        const int j = common::near_cell(v.pos_y + d * c.dir_y);
        const std::uint8_t level =
            trace.world->height_map[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        const std::uint8_t index =
            trace.world->colour_map[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        const int surface = static_cast<int>(std::lround(slice.at(d, eye - level).y));
        canvas.fill_rect(px, surface, px, size - 1, graphics::plan::Paint::own(dimmed(index)));
        canvas.pixel(px, surface, graphics::plan::Paint::own(palette_rgb(index)));
    }
    // Each run's rows: the line of its first and last rows, and of every
    // fourth big row between, from the eye to where those rows met the
    // terrain (the sky's to the march's end).
    for (int n = 0; n < column_runs.count; ++n) {
        const graphics::plan::Run& r = column_runs.runs[static_cast<std::size_t>(n)];
        if (r.first > bottom_window_row(rows - 1)) continue;  // never painted: no row of the view
        const double to = r.distance >= 0 ? r.distance : far;
        const graphics::plan::Paint paint = r.distance >= 0
                                                ? graphics::plan::Paint::own(r.rgb)
                                                : graphics::plan::Paint(graphics::plan::Role::ray);
        const int first = big_row_of(r.first), last = big_row_of(r.last);
        for (int b = first; b <= last; b = b == last ? last + 1 : std::min(b + 4, last)) {
            graphics::plan::slice_row(canvas, slice, 2 * b + 1.5, to, paint);
        }
    }
    // The samples on the terrain's surface, those that painted larger.
    for (int k = 0; k < c.count; ++k) {
        const TracedSample& s = sample(trace, c, k);
        canvas.marker(slice.at(k + 1, eye - s.level), s.painted > 0 ? 1 : 0,
                      s.painted > 0 ? graphics::plan::Role::sample : graphics::plan::Role::hidden);
    }
    char line[96];
    std::snprintf(line, sizeof line, "the slice along column %d's ray", x);
    graphics::plan::caption(canvas, 0, line);
    std::snprintf(line, sizeof line, "the terrain under it, heights x%.1f; dots: samples",
                  slice.up / slice.across);
    graphics::plan::caption(canvas, 1, line);
    graphics::plan::caption(canvas, 2, "lines: each run's rows, to the sample that painted them");
    return slice;
}

namespace {

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    if (!trace.traced) {
        graphics::plan::untraced(canvas, "voxelgrid");
        return;
    }
    if (settings.slice && settings.probe >= 0) {
        draw_slice(canvas, trace, settings.probe, graphics::plan::probe_runs());
        if (trace.samples.cut) graphics::plan::cut_short(canvas, "samples");
        draw_side_view(canvas, trace, settings.probe);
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
    columns,
    draw,
    write_trace,
    graphics::plan::keep_with_world<Trace, World, &Trace::world, frame_trace, copy_trace>,
    graphics::plan::column_ray<Trace, frame_trace>,
    runs};

}  // namespace voxelgrid

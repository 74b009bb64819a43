// voxelmouse's plan: the height map from above in the terrain's colours, the
// march of every Nth column to its last sample, the samples that painted
// rows marked; the probe's column from the side, which sample painted which
// pixel rows as the covered part rose, and how far ahead each lay; or, in
// place of the map, the slice along the probe's ray.
#include <algorithm>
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

// clear_page fills the page with palette index 0: what shows where the
// march painted nothing.
constexpr std::uint8_t cleared = 0;

// A column's runs from the top: the rows left as cleared above the terrain
// (none when the column was painted to the top), each painting sample's
// rows from the last one marched (the highest rows) down to the first, and
// the last row, which no march paints. Pixel for pixel: column x is the
// window's column x.
bool runs(int x, graphics::plan::ColumnRuns& out) {
    const Trace& trace = frame_trace();
    if (!trace.traced || x >= trace.columns) return false;
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    if (c.cut) return false;  // some of its samples were not kept
    const FrameValues& f = trace.frame;
    out.clear(x, f.max_y + 1);
    if (c.background_rows > 0) {
        out.add(0, c.background_rows - 1, palette_rgb(cleared))
            .says("sky: the page as cleared")
            .details("above the terrain, %d ahead", c.count);
    }
    for (int k = c.count - 1; k >= 0; --k) {
        const TracedSample& s = sample(trace, c, k);
        if (s.painted == 0) continue;
        graphics::plan::Run& run =
            out.add(s.first_row - s.painted + 1, s.first_row, palette_rgb(s.colour))
                .says("terrain at %d,%d", common::truncated_cell(s.x), common::truncated_cell(s.y))
                .details("%d ahead, level %d", k + 1, s.level);
        run.distance = k + 1;  // the march's k-th step lies k units along the heading
    }
    out.add(f.max_y, f.max_y, palette_rgb(cleared)).says("the last row, never painted");
    return true;
}

// The probe's column from the side: its rows as painted, and what each run
// came from.
void draw_side_view(Canvas& canvas, const Trace& trace, int x) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    int painters = 0;
    for (int k = 0; k < c.count; ++k) painters += sample(trace, c, k).painted > 0;
    char title[80];
    std::snprintf(title, sizeof title, "column %d: %d sample%s, %d painted%s", x, c.count,
                  c.count == 1 ? "" : "s", painters, c.close == Close::top ? " to the top" : "");
    graphics::plan::column_view(canvas, title, graphics::plan::probe_runs());
}

}  // namespace

graphics::plan::Slice draw_slice(Canvas& canvas, const Trace& trace, int x,
                                 const graphics::plan::ColumnRuns& column_runs) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    const Viewer& v = trace.viewer;
    const FrameValues& f = trace.frame;
    const double eye = v.eye_level;  // heights above the eye are eye - level
    // The lowest drawn row, max_y - 1, sinks start_slope a unit of distance
    // and each row up pixel_slope less: level with the eye start_slope /
    // pixel_slope = max_y / 2 - horizon_offset rows up, and a unit of height
    // at a unit of distance is 1 / pixel_slope rows.
    const double horizon = f.max_y - 1 - (f.max_y / 2.0 - f.horizon_offset);
    const double far = std::max(c.count, 16);  // a march ended at once still shows what is near
    // The terrain never rises above the eye (its level stays above 48): room
    // above it for the sky's lines.
    const graphics::plan::Slice slice = graphics::plan::slice_frame(
        canvas, f.max_y + 1, horizon, 1 / f.pixel_slope, far, eye - 64 - 3, 6);
    const int size = canvas.height;
    // The terrain under the ray, a plan column at a time, filled downward in
    // its colours at half strength, its surface at full strength.
    for (int px = static_cast<int>(std::ceil(slice.eye.x)); px < size; ++px) {
        const double d = (px - slice.eye.x) / slice.across;
        if (d > far) break;
        const auto i = static_cast<std::size_t>(common::truncated_cell(v.pos_x + d * c.dir_x));
        const auto j = static_cast<std::size_t>(common::truncated_cell(v.pos_y + d * c.dir_y));
        const auto index = static_cast<std::uint8_t>(trace.world->colour_map[i][j]);
        const int surface =
            static_cast<int>(std::lround(slice.at(d, eye - trace.world->height_map[i][j]).y));
        canvas.fill_rect(px, surface, px, size - 1, graphics::plan::Paint::own(dimmed(index)));
        canvas.pixel(px, surface, graphics::plan::Paint::own(palette_rgb(index)));
    }
    // Each run's rows: the line of its first and last rows, and of every
    // eighth row between, from the eye to where those rows met the terrain
    // (the sky's to the march's end).
    for (int n = 0; n < column_runs.count; ++n) {
        const graphics::plan::Run& r = column_runs.runs[static_cast<std::size_t>(n)];
        if (r.first >= f.max_y) continue;  // the last row: no ray of the view
        const double to = r.distance >= 0 ? r.distance : c.count;
        const graphics::plan::Paint paint = r.distance >= 0
                                                ? graphics::plan::Paint::own(r.rgb)
                                                : graphics::plan::Paint(graphics::plan::Role::ray);
        for (int row = r.first; row <= r.last;
             row = row == r.last ? r.last + 1 : std::min(row + 8, r.last)) {
            graphics::plan::slice_row(canvas, slice, row, to, paint);
        }
    }
    // The samples on the terrain's surface, those that painted larger.
    for (int k = 0; k < c.count; ++k) {
        const TracedSample& s = sample(trace, c, k);
        canvas.marker(slice.at(k + 1, eye - s.level), s.painted > 0 ? 1 : 0,
                      s.painted > 0 ? graphics::plan::Role::sample : graphics::plan::Role::hidden);
    }
    char line[96];
    std::snprintf(line, sizeof line, "the slice along column %d's ray, eye level %.1f", x, eye);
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
        graphics::plan::untraced(canvas, "voxelmouse");
        return;
    }
    const int probe = settings.probe < trace.columns ? settings.probe : -1;
    if (settings.slice && probe >= 0) {
        draw_slice(canvas, trace, probe, graphics::plan::probe_runs());
        if (trace.columns_cut || trace.samples.cut) graphics::plan::cut_short(canvas, "samples");
        draw_side_view(canvas, trace, probe);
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
    Trace::max_columns,
    draw,
    write_trace,
    graphics::plan::keep_with_world<Trace, World, &Trace::world, frame_trace, copy_trace>,
    graphics::plan::column_ray<Trace, frame_trace>,
    runs};

}  // namespace voxelmouse

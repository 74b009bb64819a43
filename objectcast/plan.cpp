// objectcast's plan: the height cells around the viewer from above, each
// ray drawn through its samples to where it stopped, the samples that
// painted marked; the probe's column from the side, which sample painted
// which rows, with the distance.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "graphics/plan/plan.h"
#include "objectcast/objectcast.h"
#include "objectcast/trace.h"

namespace objectcast {

Trace& frame_trace() {
    static Trace trace;
    return trace;
}

namespace {

using graphics::plan::Canvas;
using graphics::plan::Point;
using graphics::plan::Settings;
using graphics::plan::View;
namespace colour = graphics::plan::colour;

constexpr double cells_across = 24;  // cells the plan spans
constexpr double unit = cell_units;  // position units to a cell

std::uint32_t rgb(std::int32_t c) {
    const Rgb6& p = ramp_palette[static_cast<std::size_t>(std::clamp(c, 0, 255))];
    return static_cast<std::uint32_t>((4 * p.red) << 16 | (4 * p.green) << 8 | 4 * p.blue);
}

// Ramp colour c as the picture shows it: the window's palette entry nearest
// to it, as the renderer chose.
std::uint32_t shown_rgb(std::int32_t c) {
    const Rgb6& p = ramp_palette[static_cast<std::size_t>(std::clamp(c, 0, 255))];
    return graphics::plan::palette_rgb(
        static_cast<std::uint8_t>(graphics::rgb_colour(4 * p.red, 4 * p.green, 4 * p.blue)));
}

Point at(const View& view, std::int32_t x, std::int32_t y) {
    return view.at(x / unit, y / unit);
}

// The cells as built: floors in their surface's colour, walls in their
// ramp's, the moving objects framed.
void draw_cells(Canvas& canvas, const View& view, const World& w) {
    for (int a = 1; a <= grid_size; ++a) {
        for (int b = 1; b <= grid_size; ++b) {
            const Point p = view.at(a, b), q = view.at(a + 1, b + 1);
            const int x1 = static_cast<int>(std::lround(p.x)),
                      y1 = static_cast<int>(std::lround(p.y));
            const int x2 = static_cast<int>(std::lround(q.x)) - 1;
            const int y2 = static_cast<int>(std::lround(q.y)) - 1;
            if (x2 < 0 || y2 < 0 || x1 >= canvas.height || y1 >= canvas.height) continue;
            const std::int32_t t = w.type_map[a][b];
            const std::uint32_t fill = t > 15     ? rgb(t)
                                       : t < -128 ? 0x000000
                                                  : rgb(w.colour_map[a][b]);
            canvas.fill_rect(x1, y1, x2, y2, graphics::plan::Paint::own(fill));
            canvas.frame_rect(x1, y1, x2 + 1, y2 + 1, graphics::plan::Role::grid);
        }
    }
    for (int k = 1; k <= w.object_count; ++k) {
        const MovingObject& o = w.object_table[static_cast<std::size_t>(k)];
        const Point p = view.at(o.cell_x, o.cell_y), q = view.at(o.cell_x + 1, o.cell_y + 1);
        canvas.frame_rect(static_cast<int>(std::lround(p.x)) + 1,
                          static_cast<int>(std::lround(p.y)) + 1,
                          static_cast<int>(std::lround(q.x)) - 2,
                          static_cast<int>(std::lround(q.y)) - 2, graphics::plan::Role::object);
    }
}

// The ray of block column x: the one whose group of columns holds it.
int ray_of(const Trace& trace, int x) {
    int r = 0;
    while (r + 1 < trace.rays.count && trace.rays[r + 1].column <= x) ++r;
    return r;
}

const TracedSample& sample(const Trace& trace, const TracedRay& r, int k) {
    return trace.samples[r.first + k];
}

// Cells along the heading from the viewer to a sample.
double distance(const Trace& trace, const TracedSample& s) {
    const Viewer& v = trace.viewer;
    const auto h = static_cast<std::size_t>(v.heading);
    const double along = -(s.x - v.pos_x) * (trace.world.cos_table[h] / 409.0) -
                         (s.y - v.pos_y) * (trace.world.sin_table[h] / 409.0);
    return along / unit;
}

const char* close_text(Close c) {
    return c == Close::wall  ? "a wall closed it"
           : c == Close::top ? "painted to the top"
                             : "ray length ran out: sky";
}

void draw_probe_ray(Canvas& canvas, const View& view, const Trace& trace, const TracedRay& r) {
    const Point eye = at(view, trace.viewer.pos_x, trace.viewer.pos_y);
    if (r.count == 0) return;
    const TracedSample& last = sample(trace, r, r.count - 1);
    canvas.line(eye, at(view, last.x, last.y), graphics::plan::Role::probe);
    for (int k = 0; k < r.count; ++k) {
        const TracedSample& s = sample(trace, r, k);
        canvas.marker(at(view, s.x, s.y), s.painted ? 2 : 0,
                      s.painted ? graphics::plan::Role::sample : graphics::plan::Role::probe_step);
    }
    canvas.mark(at(view, last.x, last.y), graphics::plan::Role::probe);
}

// The window's rows: the view's 200 rows of blocks cover rows 0..400 (402
// under a wide box's end blocks); the help line is written below.
constexpr int window_rows = 480;

// A box a ray painted, as draw_box paints it: blocks of columns c1..c2 and
// rows r1..r2 (cut to the view, or the end blocks of a wide box, uncut),
// each block 3 x 3 pixels two apart; and what it was.
struct Box {
    std::int32_t c1 = 0, c2 = -1, r1 = 0, r2 = -1;
    std::int32_t colour = 0;
    const TracedRay* ray = nullptr;
    const TracedSample* sample = nullptr;  // nullptr: the sky or the backdrop
    bool sky = false;
};

// The boxes of draw_box(x1, y1, x2, y2, c) in the order painted.
template <typename Put>
void boxes_of(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Box box,
              Put put) {
    const auto span = [&](std::int32_t c1, std::int32_t c2, std::int32_t r1, std::int32_t r2) {
        box.c1 = c1, box.c2 = c2, box.r1 = r1, box.r2 = r2;
        put(box);
    };
    std::int32_t low = std::min(y1, y2), high = std::max(y1, y2);
    const std::int32_t first = std::max(low, 0), last = std::min(high, view_rows - 1);
    if (x1 == x2) {
        if (first <= last) span(x1, x1, first, last);
        return;
    }
    if (x2 < x1) std::swap(x1, x2);
    if (first <= last) span(std::max(x1, 0), std::min(x2, view_columns - 1), first, last);
    span(x1, x2, y1, y1);  // the end blocks, uncut
    span(x1, x2, y2, y2);
}

// Every box of ray r in the order painted: each painting sample's, then the
// sky and the backdrop.
template <typename Put>
void ray_boxes(const Trace& trace, const TracedRay& r, Put put) {
    for (int k = 0; k < r.count; ++k) {
        const TracedSample& s = sample(trace, r, k);
        if (s.painted)
            boxes_of(r.column, s.y1, r.right, s.y2, {.colour = s.colour, .ray = &r, .sample = &s},
                     put);
    }
    if (!r.sky_box) return;
    boxes_of(r.column, r.sky_y1, r.right, r.sky_y2, {.colour = sky_colour, .ray = &r, .sky = true},
             put);
    if (r.back_box)
        boxes_of(r.column, r.back_y1, r.right, r.back_y2, {.colour = r.wall_colour, .ray = &r},
                 put);
}

// The box each row of a column shows: the window's column 2x, where block
// column x begins, shows the last box painted over each of its pixels: the
// blocks of column x, and of column x - 1 (the ray before, where x begins a
// ray) which reach over it, each block reaching into the next block row's
// first pixel row too. False when none is traced.
bool column_boxes(const Trace& trace, int x, std::array<Box, window_rows>& shown) {
    if (!trace.traced || trace.rays.count == 0) return false;
    const int r = ray_of(trace, x);
    if (trace.rays[r].cut) return false;
    const int px = 2 * x;
    shown.fill(Box{});  // c2 < c1: none
    const auto put = [&](const Box& b) {
        if (px < 2 * b.c1 || px > 2 * b.c2 + 2) return;
        for (int row = std::max(2 * b.r1, 0); row <= std::min(2 * b.r2 + 2, window_rows - 1); ++row)
            shown[static_cast<std::size_t>(row)] = b;
    };
    if (x > 0 && ray_of(trace, x - 1) != r) ray_boxes(trace, trace.rays[r - 1], put);
    ray_boxes(trace, trace.rays[r], put);
    return true;
}

bool runs(int x, graphics::plan::ColumnRuns& out) {
    const Trace& trace = frame_trace();
    static std::array<Box, window_rows> shown;  // the box each row shows
    if (!column_boxes(trace, x, shown)) return false;
    const int r = ray_of(trace, x);
    const int px = 2 * x;
    out.clear(px, window_rows);
    const auto same = [](const Box& a, const Box& b) {
        return a.ray == b.ray && a.sample == b.sample && a.sky == b.sky && a.colour == b.colour &&
               (a.c2 < a.c1) == (b.c2 < b.c1);
    };
    for (int first = 0; first < window_rows;) {
        const Box& b = shown[static_cast<std::size_t>(first)];
        int last = first;
        while (last + 1 < window_rows && same(shown[static_cast<std::size_t>(last + 1)], b)) ++last;
        if (b.c2 < b.c1) {
            // Never painted this frame: the page as cleared, and under the view
            // the help line written on it.
            if (first > 2 * view_rows) {
                out.add(first, last, graphics::plan::palette_rgb(0))
                    .says("under the view: the help line");
                out.runs[static_cast<std::size_t>(out.count - 1)].flat = false;
            } else {
                out.add(first, last, graphics::plan::palette_rgb(0))
                    .says("a seam of the cleared page");
            }
        } else if (b.sample != nullptr) {
            const TracedSample& s = *b.sample;
            graphics::plan::Run& run = out.add(first, last, shown_rgb(b.colour));
            run.distance = distance(trace, s);
            run.says("cell %d,%d, height %d", s.x / cell_units, s.y / cell_units, s.height)
                .details("step %d, %.2f cells%s", s.step, run.distance,
                         b.ray != &trace.rays[r] ? ", ray to the left" : "");
        } else if (b.sky) {
            out.add(first, last, shown_rgb(b.colour)).says("sky");
        } else {
            const TracedRay& ray = *b.ray;
            graphics::plan::Run& run = out.add(first, last, shown_rgb(b.colour));
            run.says("%s", ray.close == Close::wall  ? "the wall's backdrop"
                           : ray.close == Close::top ? "backdrop, painted to the top"
                                                     : "sky");
            if (ray.count > 0) {
                const TracedSample& end = sample(trace, ray, ray.count - 1);
                run.distance = distance(trace, end);
                run.details("cell %d,%d, step %d", end.x / cell_units, end.y / cell_units,
                            end.step);
            }
        }
        first = last + 1;
    }
    return true;
}

// The window row level with the eye, and the rows a height climbs at unit
// distance: block row y covers window rows 2y..2y + 2, its middle 2y + 1,
// and a surface of drawn height h lies (1024 - eye - 10 h) / steps block
// rows below the horizon's block row: the eye stands 1024 - eye high, a
// surface 10 h.
double slice_horizon(const Viewer& v) {
    return 2.0 * v.horizon + 1;
}
constexpr double slice_focal = 2;
double eye_height(const Viewer& v) {
    return 1024.0 - v.eye_level;
}

// How many steps along the ray row `row` (which shows box b) met the world:
// a sample's box top where the row's line meets its height within its step,
// or its face at the step's near edge; the backdrop at the last step; the
// sky at `far`; -1 for a row nothing painted.
double meets(const Trace& trace, const Box& b, int row, double far) {
    if (b.c2 < b.c1) return -1;
    if (b.sky) return far;
    if (b.sample == nullptr) {
        const TracedRay& r = *b.ray;
        return r.count > 0 ? sample(trace, r, r.count - 1).step : far;
    }
    const TracedSample& s = *b.sample;
    const double h = eye_height(trace.viewer), horizon = slice_horizon(trace.viewer);
    const double below = h - 10.0 * s.height;
    if (row <= horizon || below <= 0) return below <= 0 ? s.step : s.step + 1;
    return std::clamp(below * slice_focal / (row - horizon), double(s.step), s.step + 1.0);
}

// The slice along the probe's ray, distances in steps: each sample's box at
// its drawn height from its step to the next, in the colour it painted (or
// dim where it painted nothing), the backdrop where a wall closed the ray
// with the sky above it, the eye at its height, and the line of each run's
// first and last row, and every few rows between, from the eye to where that
// row met a box's top or side, the backdrop or the sky, in the run's colour.
void draw_slice(Canvas& canvas, const Trace& trace, int x) {
    using graphics::plan::Paint;
    using graphics::plan::Role;
    const TracedRay& r = trace.rays[ray_of(trace, x)];
    const Viewer& v = trace.viewer;
    const double eye = eye_height(v);
    double low = -1, high = std::max(2048 - eye, 1.0);  // the backdrop's top
    for (int k = 0; k < r.count && !r.cut; ++k)
        low = std::min(low, 10.0 * sample(trace, r, k).height - eye);
    const double last_step = r.count > 0 && !r.cut ? sample(trace, r, r.count - 1).step : 1;
    const double far = r.close == Close::wall ? last_step + 4 : last_step + 1;
    const double margin = (high - low) * 0.05;
    const graphics::plan::Slice slice = graphics::plan::slice_frame(
        canvas, window_rows, slice_horizon(v), slice_focal, far, low - margin, high + margin);
    if (r.count == 0 || r.cut) return;
    const int size = canvas.height;
    const auto column_at = [&](double d) {
        return static_cast<int>(std::lround(std::min(slice.at(d, 0).x, size - 1.0)));
    };
    const auto row_at = [&](double height) {
        return static_cast<int>(std::lround(std::clamp(slice.at(0, height).y, 0.0, size - 1.0)));
    };
    // The sky over everything, the backdrop where a wall closed the ray.
    canvas.fill_rect(0, 0, size - 1, row_at(2048 - eye), Paint::own(shown_rgb(sky_colour)));
    if (r.close == Close::wall)
        canvas.fill_rect(column_at(last_step), row_at(2048 - eye), size - 1, size - 1,
                         Paint::own(shown_rgb(r.wall_colour)));
    for (int k = 0; k < r.count; ++k) {
        const TracedSample& s = sample(trace, r, k);
        const double top = 10.0 * s.height - eye;
        if (s.painted) {
            canvas.fill_rect(column_at(s.step), row_at(top), column_at(s.step + 1), size - 1,
                             Paint::own(shown_rgb(s.colour)));
        } else {
            canvas.line(slice.at(s.step, top), slice.at(s.step + 1, top), Role::hidden);
        }
    }
    static std::array<Box, window_rows> shown;
    if (column_boxes(trace, x, shown)) {
        constexpr int every = 12;
        for (int first = 0; first < window_rows;) {
            const Box& b = shown[static_cast<std::size_t>(first)];
            int last = first;
            while (last + 1 < window_rows &&
                   shown[static_cast<std::size_t>(last + 1)].sample == b.sample &&
                   shown[static_cast<std::size_t>(last + 1)].sky == b.sky &&
                   shown[static_cast<std::size_t>(last + 1)].ray == b.ray &&
                   (shown[static_cast<std::size_t>(last + 1)].c2 <
                    shown[static_cast<std::size_t>(last + 1)].c1) == (b.c2 < b.c1))
                ++last;
            if (b.c2 >= b.c1) {
                for (int row = first; row <= last;) {
                    graphics::plan::slice_row(canvas, slice, row, meets(trace, b, row, far),
                                              Paint::own(shown_rgb(b.colour)));
                    row = row == last ? row + 1 : std::min(row + every, last);
                }
            }
            first = last + 1;
        }
    }
    canvas.mark(slice.eye, Role::viewer);
}

double row_meets_in(const Trace& trace, int x, int row) {
    static std::array<Box, window_rows> shown;
    if (!column_boxes(trace, x, shown)) return -1;
    const TracedRay& r = trace.rays[ray_of(trace, x)];
    const double last_step = r.count > 0 ? sample(trace, r, r.count - 1).step : 1;
    const double far = r.close == Close::wall ? last_step + 4 : last_step + 1;
    return meets(trace, shown[static_cast<std::size_t>(row)], row, far);
}

// The probe's column from the side: its rows as painted, and which sample
// (or the backdrop, or the sky) painted each run.
void draw_side_view(Canvas& canvas, const Trace& trace, int x) {
    const TracedRay& r = trace.rays[ray_of(trace, x)];
    char title[96];
    std::snprintf(title, sizeof title, "column %d, %d samples, %s", x, r.count,
                  close_text(r.close));
    graphics::plan::column_view(canvas, title, graphics::plan::probe_runs());
}

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    if (!trace.traced) {
        graphics::plan::untraced(canvas, "objectcast");
        return;
    }
    const Viewer& v = trace.viewer;
    if (settings.slice && settings.probe >= 0) {
        draw_slice(canvas, trace, settings.probe);
        char line[96];
        std::snprintf(line, sizeof line, "slice along column %d: boxes met, backdrop and sky",
                      settings.probe);
        graphics::plan::caption(canvas, 0, line);
        std::snprintf(line, sizeof line, "eye at height %.0f; each row's line to what it met",
                      eye_height(v));
        graphics::plan::caption(canvas, 1, line);
        if (trace.samples.cut) graphics::plan::cut_short(canvas, "samples");
        draw_side_view(canvas, trace, settings.probe);
        return;
    }
    const View view = graphics::plan::framed(
        graphics::plan::view_around(v.pos_x / unit, v.pos_y / unit, cells_across, canvas.height,
                                    true),
        graphics::plan::view_around((grid_size + 2) / 2.0, (grid_size + 2) / 2.0, grid_size + 2,
                                    canvas.height, true),
        v.pos_x / unit, v.pos_y / unit, settings);
    draw_cells(canvas, view, trace.world);
    const Point eye = at(view, v.pos_x, v.pos_y);
    // The field of view: the outer rays, drawn past the plan's edge.
    const auto far = [&](const TracedRay& ray) {
        return at(view, v.pos_x - 400 * ray.dx, v.pos_y - 400 * ray.dy);
    };
    graphics::plan::field_of_view(canvas, eye, far(trace.rays[0]), far(trace.rays.back()));
    // A ray every `every` columns, through its samples to where it stopped.
    int shown = -1;
    for (int x = 0; x < view_columns; x += settings.every) {
        const int r = ray_of(trace, x);
        if (r == shown) continue;
        shown = r;
        const TracedRay& ray = trace.rays[r];
        if (ray.count == 0) continue;
        const TracedSample& last = sample(trace, ray, ray.count - 1);
        canvas.line(eye, at(view, last.x, last.y), graphics::plan::Role::ray);
        for (int k = 0; k < ray.count; ++k) {
            const TracedSample& s = sample(trace, ray, k);
            if (s.painted) {
                const Point p = at(view, s.x, s.y);
                canvas.pixel(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)),
                             graphics::plan::Role::sample);
            }
        }
        canvas.mark(at(view, last.x, last.y), graphics::plan::Role::hit);
    }
    if (settings.probe >= 0) {
        draw_probe_ray(canvas, view, trace, trace.rays[ray_of(trace, settings.probe)]);
    }
    const auto h = static_cast<std::size_t>(v.heading);
    graphics::plan::viewer(
        canvas, eye,
        at(view, v.pos_x - trace.world.cos_table[h] * 10, v.pos_y - trace.world.sin_table[h] * 10));

    char line[96];
    graphics::plan::rays_caption(canvas, "height march", settings.every);
    std::snprintf(line, sizeof line, "viewer at %.2f, %.2f; dots painted", v.pos_x / unit,
                  v.pos_y / unit);
    graphics::plan::caption(canvas, 1, line);
    if (trace.samples.cut) graphics::plan::cut_short(canvas, "samples");
    if (settings.probe >= 0) draw_side_view(canvas, trace, settings.probe);
}

// A pair of whole numbers, [a,b].
void add_pair(graphics::plan::Json& json, const char* name, long a, long b) {
    json.list(name).integer(nullptr, a).integer(nullptr, b).close();
}

void write_trace(std::string& out) {
    const Trace& trace = frame_trace();
    graphics::plan::Json json(out, "objectcast", trace.traced);
    if (!json.traced()) return;
    const Viewer& v = trace.viewer;
    json.object("viewer")
        .integer("x", v.pos_x)
        .integer("y", v.pos_y)
        .integer("heading", v.heading)
        .integer("eye_level", v.eye_level)
        .integer("horizon", v.horizon)
        .integer("column_step", v.column_step)
        .integer("ray_limit", v.ray_limit)
        .close();
    json.boolean("cut", trace.samples.cut).list("rays", true);
    for (int r = 0; r < trace.rays.count; ++r) {
        const TracedRay& ray = trace.rays[r];
        json.object();
        add_pair(json, "columns", ray.column, ray.right);
        json.integer("offset", ray.offset);
        add_pair(json, "step", ray.dx, ray.dy);
        json.list("samples");
        for (int k = 0; k < ray.count; ++k) {
            const TracedSample& s = sample(trace, ray, k);
            json.object();
            add_pair(json, "at", s.x, s.y);
            json.integer("step", s.step).integer("height", s.height);
            if (s.painted) {
                add_pair(json, "rows", s.y1, s.y2);
                json.integer("colour", s.colour);
            }
            json.close();
        }
        json.close()
            .boolean("samples_cut", ray.cut)
            .text("close", ray.close == Close::wall  ? "wall"
                           : ray.close == Close::top ? "top"
                                                     : "limit");
        add_pair(json, "sky", ray.sky_y1, ray.sky_y2);
        add_pair(json, "backdrop", ray.back_y1, ray.back_y2);
        json.integer("backdrop_colour", ray.wall_colour).close();
    }
    json.end();
}

// The trace into `to`, its lists as far as the frame filled them.
void copy_trace(const Trace& from, Trace& to) {
    to.traced = from.traced;
    to.world = from.world;
    to.viewer = from.viewer;
    graphics::plan::copy_used(from.rays, to.rays);
    graphics::plan::copy_used(from.samples, to.samples);
}

}  // namespace

namespace {

// The ray that painted column x: each of its steps subtracts (dx, dy).
bool ray(int x, double& dx, double& dy) {
    const Trace& trace = frame_trace();
    if (!trace.traced || trace.rays.count == 0) return false;
    const TracedRay& r = trace.rays[ray_of(trace, x)];
    dx = -r.dx;
    dy = -r.dy;
    return true;
}

}  // namespace

double row_meets(int x, int row) {
    return row_meets_in(frame_trace(), x, row);
}

const graphics::plan::Program plan_program = {
    view_columns, draw, write_trace, graphics::plan::keep<Trace, frame_trace, copy_trace>,
    ray,          runs};

}  // namespace objectcast

// objectcast's plan: the height cells around the viewer from above, each
// ray drawn through its samples to where it stopped, the samples that
// painted marked; the probe's column from the side, which sample painted
// which rows, with the distance.
#include <algorithm>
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

// The probe's column from the side: its 200 rows as painted, and which
// sample (or the backdrop, or the sky) painted each stretch.
void draw_side_view(Canvas& canvas, const Trace& trace, int x) {
    const TracedRay& r = trace.rays[ray_of(trace, x)];
    const graphics::plan::Panel panel = graphics::plan::side_panel(canvas, 240);
    const int size = panel.height;
    const int strip_left = panel.strip_left, strip_right = panel.strip_right;
    // Block row y is the picture's pixel rows 2y..2y + 2, of its 480.
    const auto row_y = [&](int row) { return row * size / 240; };
    const auto stretch = [&](int y1, int y2, std::uint32_t c) {
        if (y2 < y1) std::swap(y1, y2);
        y1 = std::max(y1, 0);
        y2 = std::min(y2, view_rows - 1);
        if (y1 <= y2) canvas.fill_rect(strip_left, row_y(y1), strip_right, row_y(y2 + 1) - 1, c);
        return y1 <= y2 ? (row_y(y1) + row_y(y2 + 1)) / 2 : -1;
    };
    stretch(r.sky_y1, r.sky_y2, rgb(sky_colour));
    stretch(r.back_y1, r.back_y2, rgb(r.wall_colour));
    char line[64];
    const int label_x = panel.label_right;
    int painted = 0;
    int last_label = -1000;  // the labels keep clear of each other
    for (int k = 0; k < r.count; ++k) {
        const TracedSample& s = sample(trace, r, k);
        if (!s.painted) continue;
        ++painted;
        const int mid = stretch(s.y1, s.y2, rgb(s.colour));
        if (mid < 0 || std::abs(std::max(s.y1, s.y2) - std::min(s.y1, s.y2)) * size / 240 <
                           graphics::plan::text_height) {
            continue;
        }
        if (std::abs(mid - last_label) < graphics::plan::line_pitch) continue;
        std::snprintf(line, sizeof line, "step %d, %.2f cells", s.step, distance(trace, s));
        canvas.text(label_x, mid, line, colour::text, 2, 2);
        last_label = mid;
    }
    const int step = graphics::plan::line_pitch;
    std::snprintf(line, sizeof line, "column %d, ray %d", x, ray_of(trace, x));
    canvas.heading(label_x, 4, line, colour::probe, 2, 0);
    std::snprintf(line, sizeof line, "%d samples, %d painted", r.count, painted);
    canvas.text(label_x, 4 + step, line, colour::dim_text, 2, 0);
    canvas.text(label_x, 4 + 2 * step, close_text(r.close), colour::dim_text, 2, 0);
}

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    if (!trace.traced) {
        graphics::plan::untraced(canvas, "objectcast");
        return;
    }
    const Viewer& v = trace.viewer;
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

const graphics::plan::Program plan_program = {
    view_columns, draw, write_trace, graphics::plan::keep<Trace, frame_trace, copy_trace>, ray};

}  // namespace objectcast

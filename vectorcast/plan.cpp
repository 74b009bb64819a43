// vectorcast's plan: the wall segments from above with the viewer, each
// ray drawn to the segment it met nearest ahead; the probe's segment
// picked out, and its column from the side with the distance.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/plan/plan.h"
#include "graphics/window.h"
#include "vectorcast/trace.h"
#include "vectorcast/vectorcast.h"

namespace vectorcast {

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

// Each texture's segments in a colour of their own.
constexpr std::uint32_t texture_colours[texture_count] = {0xC06040, 0xA0A0A0, 0x40A060, 0x5070D0};

// The segments and the viewer, whole, with a margin; y grows up the plan, so
// that the rays of the picture's left columns are on the viewer's left.
View whole_view(const World& world, const Viewer& v, int size) {
    double left = v.pos_x, right = v.pos_x, top = v.pos_y, bottom = v.pos_y;
    for (const Segment& s : world.wall_segments) {
        left = std::min({left, double(s.x1), double(s.x2)});
        right = std::max({right, double(s.x1), double(s.x2)});
        top = std::min({top, double(s.y1), double(s.y2)});
        bottom = std::max({bottom, double(s.y1), double(s.y2)});
    }
    const double across = std::max(right - left, bottom - top) * 1.15 + 20;
    return graphics::plan::view_around((left + right) / 2, (top + bottom) / 2, across, size, false);
}

// A unit step along angle c (units of 2048 a turn).
Point direction(int c) {
    return {std::cos(c * unit_angle), std::sin(c * unit_angle)};
}

// What big row y of a column shows, by the painter's own tests on the
// traced top and height: ceiling while y <= top, wall while top < y <
// top + h, floor after (a NaN bottom, from a wall nearer than about 1e-304,
// leaves every row below the top floor, as it paints).
enum class Shows { ceiling, wall, floor };
Shows shows(const TracedColumn& c, int y) {
    const double bottom = c.h + c.top;
    if (y <= c.top) return Shows::ceiling;
    if (c.top < y && y < bottom) return Shows::wall;
    return Shows::floor;
}

// A column's runs: each big pixel covers two rows of the window and the
// next row down, which the big pixel below paints over, so the last big row
// also shows on window row 2 * rows; the rows below it are never painted
// and keep the page's colour as the window opened it.
bool runs(int x, graphics::plan::ColumnRuns& out) {
    const Trace& trace = frame_trace();
    if (trace.world == nullptr) return false;
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    out.clear(2 * x, graphics::max_y() + 1);
    for (int first = 0; first < rows;) {
        const Shows kind = shows(c, first);
        int last = first;
        while (last + 1 < rows && shows(c, last + 1) == kind) ++last;
        const int window_last = last == rows - 1 ? 2 * rows : 2 * last + 1;
        if (kind == Shows::ceiling) {
            out.add(2 * first, window_last, graphics::plan::palette_rgb(ceiling_colour))
                .says("ceiling, rows %d-%d", first, last);
        } else if (kind == Shows::floor) {
            out.add(2 * first, window_last, graphics::plan::palette_rgb(floor_colour))
                .says("floor, rows %d-%d", first, last);
        } else {
            out.add_far(2 * first, window_last, c.dist)
                .says("segment %d, texture %d, rows %d-%d", c.segment, c.texture, first, last)
                .details("distance %.2f, u %d", c.dist, c.u);
        }
        first = last + 1;
    }
    out.add(2 * rows + 1, out.rows - 1, graphics::plan::palette_rgb(0))
        .says("never painted (page as opened)");
    return true;
}

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    if (trace.world == nullptr) {
        graphics::plan::untraced(canvas, "vectorcast");
        return;
    }
    const World& world = *trace.world;
    const Viewer& v = trace.viewer;
    const View whole = whole_view(world, v, canvas.height);
    const View view = graphics::plan::framed(whole, whole, v.pos_x, v.pos_y, settings);
    const Point eye = view.at(v.pos_x, v.pos_y);
    const auto far = [&](int angle) {
        const Point d = direction(angle);
        return view.at(v.pos_x + d.x * 2000, v.pos_y + d.y * 2000);
    };
    graphics::plan::field_of_view(canvas, eye, far(trace.column.front().angle),
                                  far(trace.column.back().angle));
    for (const Segment& s : world.wall_segments) {
        canvas.line(
            view.at(s.x1, s.y1), view.at(s.x2, s.y2),
            graphics::plan::Paint::own(texture_colours[static_cast<std::size_t>(s.texture)]));
    }
    graphics::plan::ray_fan(canvas, eye, columns, settings.every, [&](int x) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
        if (c.segment < 0)  // met nothing: the ray runs off the plan
            return graphics::plan::RayEnd{true, far(c.angle), false};
        return graphics::plan::RayEnd{true, view.at(c.hx, c.hy), true};
    });
    char line[96];
    if (settings.probe >= 0) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(settings.probe)];
        if (c.segment >= 0) {
            const Segment& s = world.wall_segments[static_cast<std::size_t>(c.segment)];
            const Point a = view.at(s.x1, s.y1), b = view.at(s.x2, s.y2);
            for (int k = -1; k <= 1; ++k) {  // the segment met, thick
                canvas.line({a.x + k, a.y}, {b.x + k, b.y}, graphics::plan::Role::probe);
                canvas.line({a.x, a.y + k}, {b.x, b.y + k}, graphics::plan::Role::probe);
            }
            graphics::plan::probe_ray(canvas, eye, view.at(c.hx, c.hy));
        } else {
            const Point d = direction(c.angle);
            canvas.line(eye, view.at(v.pos_x + d.x * 2000, v.pos_y + d.y * 2000),
                        graphics::plan::Role::probe);
        }
    }
    const Point d = direction(v.view_angle);
    graphics::plan::viewer(canvas, eye, view.at(v.pos_x + d.x * 25, v.pos_y + d.y * 25));

    graphics::plan::rays_caption(canvas, "segments", settings.every);
    std::snprintf(line, sizeof line, "viewer at %.1f, %.1f, angle %d", v.pos_x, v.pos_y,
                  v.view_angle);
    graphics::plan::caption(canvas, 1, line);

    if (settings.probe < 0) return;
    const TracedColumn& c = trace.column[static_cast<std::size_t>(settings.probe)];
    char title[64];
    if (c.segment >= 0) {
        std::snprintf(title, sizeof title, "column %d, segment %d at %.1f", settings.probe,
                      c.segment, c.dist);
    } else {
        std::snprintf(title, sizeof title, "column %d, no segment ahead", settings.probe);
    }
    graphics::plan::column_view(canvas, title, graphics::plan::probe_runs());
}

void write_trace(std::string& out) {
    const Trace& trace = frame_trace();
    graphics::plan::Json json(out, "vectorcast", trace.world != nullptr);
    if (!json.traced()) return;
    const Viewer& v = trace.viewer;
    json.object("viewer")
        .real("x", v.pos_x)
        .real("y", v.pos_y)
        .integer("angle", v.view_angle)
        .close();
    json.list("columns", true);
    for (int x = 0; x < columns; ++x) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
        json.object().integer("column", x).integer("angle", c.angle).integer("segment", c.segment);
        if (c.segment >= 0) {
            json.point("hit", c.hx, c.hy)
                .real("distance", c.dist)
                .integer("texture", c.texture)
                .integer("u", c.u);
        }
        json.real("top", c.top).real("height", c.h).close();
    }
    json.end();
}

// The trace into `to`, whole: it holds no list longer than a frame.
void copy_trace(const Trace& from, Trace& to) {
    to = from;
}

bool ray(int x, double& dx, double& dy) {
    const Trace& trace = frame_trace();
    if (trace.world == nullptr) return false;
    const Point d = direction(trace.column[static_cast<std::size_t>(x)].angle);
    dx = d.x;
    dy = d.y;
    return true;
}

}  // namespace

const graphics::plan::Program plan_program = {
    columns,
    draw,
    write_trace,
    graphics::plan::keep_with_world<Trace, World, &Trace::world, frame_trace, copy_trace>,
    ray,
    runs};

}  // namespace vectorcast

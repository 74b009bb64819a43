// polycast's plan: the room from above with the viewer at its centre looking
// up the plan, each edge and the part of it the near line leaves, the
// columns each edge's wall covered, and the rays of the cast columns to the
// wall they met; the probe's column from the side.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/plan/plan.h"
#include "polycast/polycast.h"
#include "polycast/trace.h"

namespace polycast {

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

constexpr int view_width = 800;  // the window polycast opens: its pixel columns
constexpr std::uint32_t room_floor = 0x1C2A1C, edge_colour = 0xB040B0, kept_colour = 0x40D040;

Point at(const View& view, polycast::Point p) {
    return view.at(p.x, p.y);
}

// Where column x's ray met its edge: t times (x - cx, focal).
polycast::Point ray_end(const Trace& trace, int x) {
    const TracedColumn& c = trace.columns[static_cast<std::size_t>(x)];
    return {c.t * (x - trace.screen.cx), c.t * trace.screen.focal};
}

// The cast column nearest x at or after it, before `limit`; -1 if none.
int cast_column_from(const Trace& trace, int x, int limit) {
    for (int k = x; k < limit && k < Trace::max_columns; ++k) {
        if (trace.columns[static_cast<std::size_t>(k)].edge >= 0) return k;
    }
    return -1;
}

void draw_side_view(Canvas& canvas, const Trace& trace, int x) {
    const int rows = trace.screen.max_y + 1;
    const graphics::plan::Panel panel = graphics::plan::side_panel(canvas, rows);
    const int size = panel.height;
    const int strip_left = panel.strip_left, strip_right = panel.strip_right;
    const auto row_y = [&](double row) { return static_cast<int>(row * size / rows); };
    const int label_x = panel.label_right;
    const int step = graphics::plan::line_pitch;
    char line[64];
    std::snprintf(line, sizeof line, "column %d", x);
    canvas.heading(label_x, 4, line, colour::probe, 2, 0);
    const TracedColumn& c = trace.columns[static_cast<std::size_t>(x)];
    if (c.edge < 0) {
        std::snprintf(line, sizeof line, "not cast: one in %d", trace.room.pixel_step);
        canvas.text(label_x, 4 + step, line, colour::dim_text, 2, 0);
        return;
    }
    canvas.fill_rect(strip_left, row_y(c.top), strip_right, row_y(c.bottom) - 1, kept_colour);
    const int mid = (row_y(c.top) + row_y(c.bottom)) / 2;
    std::snprintf(line, sizeof line, "edge %d's wall", c.edge);
    canvas.text(label_x, mid - step, line, colour::text, 2, 2);
    std::snprintf(line, sizeof line, "rows %.1f-%.1f", c.top, c.bottom);
    canvas.text(label_x, mid, line, colour::text, 2, 2);
    std::snprintf(line, sizeof line, "depth %.3f, u %.1f", c.t * trace.screen.focal, c.u);
    canvas.text(label_x, mid + step, line, colour::dim_text, 2, 2);
}

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    if (!trace.traced) {
        graphics::plan::untraced(canvas, "polycast");
        return;
    }
    const Room& room = trace.room;
    const double reach = std::max({room.room_radius, std::abs(room.near_distance), 0.01});
    // The room is the whole world, around the viewer at its centre.
    const View room_view = graphics::plan::view_around(0, 0, 2.6 * reach, canvas.height, false);
    const View view = graphics::plan::framed(room_view, room_view, 0, 0, settings);
    // The room's floor and its edges as the ring gives them.
    Point corners[max_sides];
    for (int k = 0; k < trace.edges.count; ++k) {
        corners[k] = at(view, trace.edges[k].a);
    }
    canvas.polygon(corners, trace.edges.count, graphics::plan::Paint::own(room_floor));
    for (int k = 0; k < trace.edges.count; ++k) {
        const TracedEdge& e = trace.edges[k];
        canvas.line(at(view, e.a), at(view, e.b), graphics::plan::Paint::own(edge_colour));
    }
    // The field of view and the near line.
    const Point eye = view.at(0, 0);
    const double far = 4 * reach;
    graphics::plan::field_of_view(canvas, eye, view.at(-far, far), view.at(far, far));
    canvas.line(view.at(-far, room.near_distance), view.at(far, room.near_distance),
                graphics::plan::Role::near_line);
    // A cast column every `every` columns, to the wall it met.
    const int width = std::min(trace.screen.max_x + 1, Trace::max_columns);
    graphics::plan::ray_fan(canvas, eye, width, settings.every, [&](int x) {
        const int c = cast_column_from(trace, x, x + settings.every);
        if (c < 0) return graphics::plan::RayEnd{};
        return graphics::plan::RayEnd{true, at(view, ray_end(trace, c)), true};
    });
    // The part of each edge the near line leaves, with the columns its wall covered.
    char line[96];
    for (int k = 0; k < trace.edges.count; ++k) {
        const TracedEdge& e = trace.edges[k];
        const Point a = at(view, e.a), b = at(view, e.b);
        const Point m = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        if (e.visible) {
            const Point ca = at(view, e.clipped.a), cb = at(view, e.clipped.b);
            canvas.line(ca, cb, graphics::plan::Role::kept);
            canvas.line({ca.x, ca.y + 1}, {cb.x, cb.y + 1}, graphics::plan::Role::kept);
        }
        if (e.drawn > 0) {
            std::snprintf(line, sizeof line, "%d: %d-%d", k, e.first_x, e.last_x);
        } else {
            std::snprintf(line, sizeof line, "%d", k);
        }
        canvas.text(static_cast<int>(m.x), static_cast<int>(m.y), line,
                    e.drawn > 0 ? graphics::plan::Role::text : graphics::plan::Role::dim_text, 1,
                    2);
    }
    if (settings.probe >= 0 && settings.probe < width) {
        const TracedColumn& c = trace.columns[static_cast<std::size_t>(settings.probe)];
        if (c.edge >= 0) {
            const Point hit = at(view, ray_end(trace, settings.probe));
            graphics::plan::probe_ray(canvas, eye, hit);
        }
    }
    graphics::plan::viewer(canvas, eye);
    graphics::plan::rays_caption(canvas, "clipped polygon room", settings.every);
    std::snprintf(line, sizeof line, "%d edges, near line %.2f; edge: columns", room.side_count,
                  room.near_distance);
    graphics::plan::caption(canvas, 1, line);
    if (trace.columns_cut) graphics::plan::cut_short(canvas, "columns");
    if (settings.probe >= 0) draw_side_view(canvas, trace, settings.probe);
}

void write_trace(std::string& out) {
    const Trace& trace = frame_trace();
    graphics::plan::Json json(out, "polycast", trace.traced);
    if (!json.traced()) return;
    const Room& room = trace.room;
    json.object("room")
        .integer("sides", room.side_count)
        .real("radius", room.room_radius)
        .real("near", room.near_distance)
        .real("wall_height", room.wall_height)
        .integer("pixel_step", room.pixel_step)
        .real("angle", room.room_angle)
        .close();
    json.object("screen")
        .real("cx", trace.screen.cx)
        .real("cy", trace.screen.cy)
        .real("focal", trace.screen.focal)
        .close();
    json.boolean("cut", trace.columns_cut).list("edges", true);
    for (int k = 0; k < trace.edges.count; ++k) {
        const TracedEdge& e = trace.edges[k];
        json.object()
            .point("a", e.a.x, e.a.y)
            .point("b", e.b.x, e.b.y)
            .boolean("visible", e.visible);
        if (e.visible) {
            json.list("clipped")
                .point(nullptr, e.clipped.a.x, e.clipped.a.y)
                .point(nullptr, e.clipped.b.x, e.clipped.b.y)
                .close()
                .point("span", e.s1, e.s2)
                .list("columns")
                .integer(nullptr, e.first_x)
                .integer(nullptr, e.last_x)
                .close()
                .integer("drawn", e.drawn);
        }
        json.close();
    }
    // Only the columns a wall covered.
    json.close().list("columns", true);
    const int width = std::min(trace.screen.max_x + 1, Trace::max_columns);
    for (int x = 0; x < width; ++x) {
        const TracedColumn& c = trace.columns[static_cast<std::size_t>(x)];
        if (c.edge < 0) continue;
        json.object()
            .integer("column", x)
            .integer("edge", c.edge)
            .real("t", c.t)
            .real("u", c.u)
            .point("rows", c.top, c.bottom)
            .close();
    }
    json.end();
}

// The trace into `to`, whole: it holds no list longer than a frame.
void copy_trace(const Trace& from, Trace& to) {
    to = from;
}

}  // namespace

namespace {

// Column x's ray, from the viewer at the origin of the room's frame (ray_end).
bool ray(int x, double& dx, double& dy) {
    const Trace& trace = frame_trace();
    if (!trace.traced) return false;
    dx = x - trace.screen.cx;
    dy = trace.screen.focal;
    return true;
}

}  // namespace

const graphics::plan::Program plan_program = {
    view_width, draw, write_trace, graphics::plan::keep<Trace, frame_trace, copy_trace>, ray};

}  // namespace polycast

// polycast's plan: the room from above with the viewer at its centre looking
// up the plan, each edge and the part of it the near line leaves, the
// columns each edge's wall covered, and the rays of the cast columns to the
// wall they met; the probe's column from the side.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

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
using graphics::plan::Run;
using graphics::plan::Settings;
using graphics::plan::View;
namespace colour = graphics::plan::colour;

constexpr int view_width = 800;  // the window polycast opens: its pixel columns
constexpr std::uint32_t room_floor = 0x1C2A1C, edge_colour = 0xB040B0;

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

// What a row of a column shows: the last thing drawn there.
struct Shown {
    enum Kind : std::int8_t {
        nothing,
        wedge,
        near_line,
        edge_line,
        kept_line,
        wall
    } kind = nothing;
    std::int16_t edge = 0;
    bool operator==(const Shown&) const = default;
};

// A plan-view point as the renderer rounds it: to the nearest pixel, ties to
// even, a NaN to 0 and held within 2^20 pixels of the window.
int plan_pixel(double v) {
    const double r = std::nearbyint(v);
    if (std::isnan(r)) return 0;
    return static_cast<int>(std::clamp(r, -1048576.0, 1048576.0));
}

// The rows of window column x that a thick line (the pen is 3 pixels wide)
// from (x1, y1) to (x2, y2) covers: Bresenham's walk short of its end pixel,
// three pixels across the line's major axis at each step.
template <typename Put>
void thick_line_in_column(int x1, int y1, int x2, int y2, int x, Put put) {
    const bool mostly_horizontal = std::abs(x2 - x1) >= std::abs(y2 - y1);
    if (x < std::min(x1, x2) - 1 || x > std::max(x1, x2) + 1) return;
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx - dy, px = x1, py = y1;
    while (px != x2 || py != y2) {
        if (mostly_horizontal) {
            if (px == x) {
                put(py - 1);
                put(py);
                put(py + 1);
            }
        } else if (std::abs(px - x) <= 1) {
            put(py);
        }
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            px += sx;
        }
        if (e2 < dx) {
            err += dx;
            py += sy;
        }
    }
}

// A column's runs, from the trace alone, drawn again in the renderer's
// order: for each edge in turn, the white viewing wedge and near line, the
// edge in magenta, the part the near line leaves in green, then its wall's
// samples in this column (each sample a pixel, pixel_step rows apart, rows
// rounded half to even); the later over the earlier. What nothing drew
// stays as the page was cleared.
bool runs(int x, graphics::plan::ColumnRuns& out) {
    const Trace& trace = frame_trace();
    if (!trace.traced || x > trace.screen.max_x) return false;
    const Screen& screen = trace.screen;
    const Room& room = trace.room;
    const int height = std::min(screen.max_y + 1, graphics::plan::max_height);
    out.clear(x, height);
    std::array<Shown, graphics::plan::max_height> shown{};
    std::array<double, graphics::plan::max_height> depth{};
    const auto line = [&](int x1, int y1, int x2, int y2, Shown what) {
        thick_line_in_column(x1, y1, x2, y2, x, [&](int row) {
            if (row >= 0 && row < height) shown[static_cast<std::size_t>(row)] = what;
        });
    };
    const auto plan_line = [&](polycast::Point a, polycast::Point b, Shown what) {
        line(plan_pixel(screen.cx + 256 * a.x), plan_pixel(screen.cy - 256 * a.y),
             plan_pixel(screen.cx + 256 * b.x), plan_pixel(screen.cy - 256 * b.y), what);
    };
    const double half_x = screen.max_x / 2.0, half_y = screen.max_y / 2.0;
    const int near_row = plan_pixel(half_y - 256 * room.near_distance);
    for (int k = 0; k < trace.edges.count; ++k) {
        const TracedEdge& e = trace.edges[k];
        const auto edge = static_cast<std::int16_t>(k);
        line(plan_pixel(half_x - half_y), plan_pixel(half_y - half_y), plan_pixel(half_x),
             plan_pixel(half_y), {Shown::wedge, 0});
        line(plan_pixel(half_x), plan_pixel(half_y), plan_pixel(half_x + half_y),
             plan_pixel(half_y - half_y), {Shown::wedge, 0});
        line(0, near_row, screen.max_x, near_row, {Shown::near_line, 0});
        plan_line(e.a, e.b, {Shown::edge_line, edge});
        if (!e.visible) continue;
        plan_line(e.clipped.a, e.clipped.b, {Shown::kept_line, edge});
        for (double sx = e.s1; sx < e.s2; sx += room.pixel_step) {
            if (std::nearbyint(sx) != x) continue;
            const std::optional<WallColumn> c = wall_column(e.a, e.b, sx, screen, room.wall_height);
            if (!c) continue;
            for (double y = c->top; y < c->bottom; y += room.pixel_step) {
                const int row = static_cast<int>(std::nearbyint(y));
                if (row < 0 || row >= height) continue;
                shown[static_cast<std::size_t>(row)] = {Shown::wall, edge};
                depth[static_cast<std::size_t>(row)] = c->t * screen.focal;
            }
        }
    }
    const auto pen = [](std::uint32_t value) {
        return graphics::plan::palette_rgb(static_cast<std::uint8_t>(value));
    };
    for (int first = 0; first < height;) {
        const Shown what = shown[static_cast<std::size_t>(first)];
        int last = first;
        while (last + 1 < height && shown[static_cast<std::size_t>(last + 1)] == what) ++last;
        switch (what.kind) {
            case Shown::nothing:
                out.add(first, last, graphics::plan::palette_rgb(0)).says("nothing drawn");
                break;
            case Shown::wedge:
                out.add(first, last, pen(trace.pens.white)).says("plan view: field of view");
                break;
            case Shown::near_line:
                out.add(first, last, pen(trace.pens.white)).says("plan view: near line");
                break;
            case Shown::edge_line:
                out.add(first, last, pen(trace.pens.magenta)).says("plan view: edge %d", what.edge);
                break;
            case Shown::kept_line:
                out.add(first, last, pen(trace.pens.green))
                    .says("plan view: edge %d past the near line", what.edge);
                break;
            case Shown::wall: {
                const double d = depth[static_cast<std::size_t>(first)];
                const TracedColumn& c = trace.columns[static_cast<std::size_t>(x)];
                Run& r = out.add_far(first, last, d).says("edge %d's wall", what.edge);
                if (c.edge == what.edge) {
                    r.details("depth %.3f, u %.1f", d, c.u);
                } else {
                    r.details("depth %.3f", d);
                }
                break;
            }
        }
        first = last + 1;
    }
    return true;
}

void draw_side_view(Canvas& canvas, const Trace& trace, int x) {
    char title[64];
    const TracedColumn& c = trace.columns[static_cast<std::size_t>(x)];
    if (c.edge < 0) {
        std::snprintf(title, sizeof title, "column %d, not cast: one in %d", x,
                      trace.room.pixel_step);
    } else {
        std::snprintf(title, sizeof title, "column %d, edge %d's wall at %.3f", x, c.edge,
                      c.t * trace.screen.focal);
    }
    graphics::plan::column_view(canvas, title, graphics::plan::probe_runs());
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
    view_width, draw, write_trace, graphics::plan::keep<Trace, frame_trace, copy_trace>, ray, runs};

}  // namespace polycast

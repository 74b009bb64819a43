// bspcast's plan: the walls from above, shaded and numbered in the order
// they were painted, the partitions of the first levels of the tree, the
// viewer's field of view and a line of sight every N columns; the probe's
// column with every wall that painted it, clip by clip, and from the side.
//
// bspcast casts no rays: a column's line of sight is the line from the eye
// through the column's centre, drawn to where it meets the last wall that
// painted the column (the one on show there), as that wall was projected.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "bspcast/bspcast.h"
#include "bspcast/trace.h"
#include "graphics/plan/plan.h"
#include "graphics/window.h"

namespace bspcast {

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

constexpr int partition_levels = 2;  // the partitions of the root and its children

// A point of view space (the viewer at the origin looking along -y) on the plan.
Point from_view(const View& view, const TracedViewer& v, double vx, double vy) {
    const double theta = v.view_angle * std::numbers::pi / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    return view.at(v.pos_x + (vx * c + vy * s), v.pos_y + (vy * c - vx * s));
}

// Where column x's line of sight meets the wall as projected (its ends after
// the side cuts); false when it runs parallel to it.
bool sight(const TracedWall& w, int x, double& vx, double& vy) {
    const double m = (x - centre_x) / static_cast<double>(centre_x);
    const double dx = w.xb - w.xa, dy = w.yb - w.ya;
    const double across = dx + m * dy;
    if (across == 0) return false;
    const double u = -(w.xa + m * w.ya) / across;
    vy = w.ya + u * dy;
    vx = -m * vy;
    return std::isfinite(vx) && std::isfinite(vy);
}

// The wall on show in each column: the last one that painted it, or -1.
std::array<std::int16_t, screen_w> walls_on_show(const Trace& trace) {
    std::array<std::int16_t, screen_w> shown;
    shown.fill(-1);
    for (int k = 0; k < trace.paints.count; ++k) {
        const TracedPaint& p = trace.paints[k];
        shown[static_cast<std::size_t>(p.column)] = p.wall;
    }
    return shown;
}

// Walls painted early are dark, the last ones bright.
graphics::plan::Paint order_colour(int order, int drawn) {
    return graphics::plan::Paint::graded(graphics::plan::Role::order,
                                         drawn > 1 ? order * 255 / (drawn - 1) : 255);
}

View whole_view(const Map& map, const TracedViewer& v, int size) {
    double left = v.pos_x, right = v.pos_x, top = v.pos_y, bottom = v.pos_y;
    for (int w = 0; w < map.wall_count; ++w) {
        const Wall& wall = map.walls[static_cast<std::size_t>(w)];
        left = std::min({left, wall.x1, wall.x2});
        right = std::max({right, wall.x1, wall.x2});
        top = std::min({top, wall.y1, wall.y2});
        bottom = std::max({bottom, wall.y1, wall.y2});
    }
    // A map of absurd coordinates still gives a plan of some size.
    const double across = std::clamp(std::max(right - left, bottom - top) * 1.1 + 20, 20.0, 4000.0);
    return graphics::plan::view_around((left + right) / 2, (top + bottom) / 2, across, size, true);
}

// The partitions of the nodes visited in the first levels of the tree, drawn
// across the plan.
void draw_partitions(Canvas& canvas, const View& view, const Trace& trace) {
    const Map& map = *trace.map;
    std::array<std::int8_t, max_walls + 1> level;
    level.fill(-1);
    if (map.root > 0 && map.root <= max_walls) level[static_cast<std::size_t>(map.root)] = 0;
    for (int k = 0; k < trace.nodes.count; ++k) {
        const TracedNode& n = trace.nodes[k];
        const int depth = level[static_cast<std::size_t>(n.node)];
        if (depth < 0) continue;
        const BspNode& node = map.nodes[static_cast<std::size_t>(n.node)];
        for (const int child : {node.left_child, node.right_child}) {
            if (child > 0 && child <= max_walls)
                level[static_cast<std::size_t>(child)] = static_cast<std::int8_t>(depth + 1);
        }
        if (depth >= partition_levels) continue;
        const Wall& w = map.walls[static_cast<std::size_t>(n.wall)];
        const double dx = w.x2 - w.x1, dy = w.y2 - w.y1;
        const double length = std::hypot(dx, dy);
        if (!(length > 0)) continue;
        const double far = 8000 / length;
        canvas.line(view.at(w.x1 - dx * far, w.y1 - dy * far),
                    view.at(w.x1 + dx * far, w.y1 + dy * far), graphics::plan::Role::partition);
    }
}

void draw_walls(Canvas& canvas, const View& view, const Trace& trace) {
    const Map& map = *trace.map;
    const TracedViewer& v = trace.viewer;
    for (int w = 0; w < trace.wall_count; ++w) {
        const Wall& wall = map.walls[static_cast<std::size_t>(w)];
        canvas.line(view.at(wall.x1, wall.y1), view.at(wall.x2, wall.y2),
                    graphics::plan::Role::unseen);
    }
    // The part of each wall painted, in the order painted, numbered from 1.
    for (int k = 0; k < trace.order.count; ++k) {
        const TracedWall& w = trace.walls[static_cast<std::size_t>(trace.order[k])];
        canvas.line(from_view(view, v, w.xa, w.ya), from_view(view, v, w.xb, w.yb),
                    order_colour(k, trace.order.count));
    }
    for (int k = 0; k < trace.order.count; ++k) {
        const TracedWall& w = trace.walls[static_cast<std::size_t>(trace.order[k])];
        if (w.first_column < 0) continue;
        const Point middle = from_view(view, v, (w.xa + w.xb) / 2, (w.ya + w.yb) / 2);
        char number[8];
        std::snprintf(number, sizeof number, "%d", k + 1);
        canvas.text(static_cast<int>(middle.x), static_cast<int>(middle.y), number,
                    order_colour(k, trace.order.count), 1, 2);
    }
}

// The probe's column: the line of sight to the far plane, and every wall
// that painted the column, as each cut left it, with its number.
void draw_probe(Canvas& canvas, const View& view, const Trace& trace, int x) {
    const TracedViewer& v = trace.viewer;
    const double m = (x - centre_x) / static_cast<double>(centre_x);
    const Point eye = from_view(view, v, 0, 0);
    canvas.line(eye, from_view(view, v, 600 * m, -600), graphics::plan::Role::probe);
    // The walls are listed at the bottom left in the order painted, the
    // first painted (the farthest) at the top.
    int to_list = 0;
    for (int k = 0; k < trace.paints.count; ++k) to_list += trace.paints[k].column == x ? 1 : 0;
    int listed = 0;
    for (int k = 0; k < trace.paints.count; ++k) {
        const TracedPaint& p = trace.paints[k];
        if (p.column != x) continue;
        const TracedWall& w = trace.walls[static_cast<std::size_t>(p.wall)];
        // The wall whole, after the near and far cuts, and as projected.
        const auto at_t = [&](double t) {
            return from_view(view, v, w.x1 + t * (w.x2 - w.x1), w.y1 + t * (w.y2 - w.y1));
        };
        canvas.line(at_t(w.t1), at_t(w.t2), graphics::plan::Role::clipped);
        canvas.line(at_t(w.far_t1), at_t(w.far_t2), graphics::plan::Role::clipped);
        canvas.line(from_view(view, v, w.xa, w.ya), from_view(view, v, w.xb, w.yb),
                    graphics::plan::Role::probe_step);
        double vx = 0, vy = 0;
        char line[48];
        if (sight(w, x, vx, vy)) {
            canvas.marker(from_view(view, v, vx, vy), 2, graphics::plan::Role::probe);
            std::snprintf(line, sizeof line, "#%d wall %d at %.1f", w.order + 1, p.wall, -vy);
        } else {
            std::snprintf(line, sizeof line, "#%d wall %d", w.order + 1, p.wall);
        }
        const int y = canvas.height - 6 - (to_list - 1 - listed) * graphics::plan::line_pitch;
        if (y > 3 * graphics::plan::text_height)
            canvas.label(6, y, line, graphics::plan::Role::probe, 0, 1);
        ++listed;
    }
}

// What a row of the window's column shows: the last thing painted there.
struct Shown {
    enum Kind : std::int8_t { nothing, painted, marker, overlay } kind = nothing;
    std::int16_t wall = 0;    // the wall painted, or whose overlay line it is
    std::int16_t column = 0;  // the view's column whose big pixel it is
    bool operator==(const Shown&) const = default;
};

// The pixels of the overlay's line from (x1, y1) to (x2, y2) in window
// column x, as the window draws a line of width 1: one run when the line is
// upright, else Bresenham's walk, both ends included.
template <typename Put>
void overlay_line_in_column(int x1, int y1, int x2, int y2, int x, Put put) {
    if (x1 == x2) {
        if (x1 != x) return;
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) put(y);
        return;
    }
    if (x < std::min(x1, x2) || x > std::max(x1, x2)) return;
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx - dy, px = x1, py = y1;
    for (;;) {
        if (px == x) put(py);
        if (px == x2 && py == y2) return;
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

// A column's runs, from the trace alone. Each big pixel is painted as a
// square of 3 x 3 window pixels from (2 * column, 2 * row), so window column
// 2x shows what column x painted there, or column x - 1 where a wall painted
// after it reached only that far; a row shows the last paint that covered
// it. Over the walls come the plan overlay's marker and lines when it was on;
// what nothing painted stays as the page was cleared.
bool runs(int x, graphics::plan::ColumnRuns& out) {
    const Trace& trace = frame_trace();
    if (trace.map == nullptr) return false;
    const int height = std::min(graphics::max_y() + 1, graphics::plan::max_height);
    const int px = 2 * x;
    out.clear(px, height);
    std::array<Shown, graphics::plan::max_height> shown{};
    const auto cover = [&](int first, int last, Shown what) {
        for (int row = std::max(first, 0); row <= std::min(last, height - 1); ++row)
            shown[static_cast<std::size_t>(row)] = what;
    };
    const TracedViewer& v = trace.viewer;
    for (int k = 0; k < trace.paints.count; ++k) {
        const TracedPaint& p = trace.paints[k];
        if (p.column != x && p.column != x - 1) continue;
        const TracedWall& w = trace.walls[static_cast<std::size_t>(p.wall)];
        const Shown what{Shown::painted, p.wall, p.column};
        // Outlines paint a column's first and last rows only, but the wall's
        // first and last columns whole.
        const bool whole = v.outline_mode == 0 || p.column == std::nearbyint(w.sx1) ||
                           p.column == std::nearbyint(w.sx2);
        if (whole) {
            cover(2 * p.first_row, 2 * p.last_row + 2, what);
        } else {
            cover(2 * p.first_row, 2 * p.first_row + 2, what);
            cover(2 * p.last_row, 2 * p.last_row + 2, what);
        }
    }
    if (v.show_map) {
        if (px >= 320 && px <= 322) cover(200, 202, {Shown::marker, 0, 160});
        for (int k = 0; k < trace.wall_count; ++k) {
            const TracedWall& w = trace.walls[static_cast<std::size_t>(k)];
            // The wall's part the map gives, before any cut, as the overlay
            // draws it.
            const double ax = w.x1 + w.t1 * (w.x2 - w.x1), ay = w.y1 + w.t1 * (w.y2 - w.y1);
            const double bx = w.x1 + w.t2 * (w.x2 - w.x1), by = w.y1 + w.t2 * (w.y2 - w.y1);
            const auto fits = [](double c) { return c >= -16000 && c <= 16000; };
            if (!(fits(ax) && fits(ay) && fits(bx) && fits(by))) continue;
            const auto pixel = [](double c) { return 2 * static_cast<int>(std::nearbyint(c)); };
            overlay_line_in_column(
                pixel(160 + ax), pixel(100 + ay), pixel(160 + bx), pixel(100 + by), px,
                [&](int row) {
                    cover(row, row, {Shown::overlay, static_cast<std::int16_t>(k), 0});
                });
        }
    }
    for (int first = 0; first < height;) {
        const Shown what = shown[static_cast<std::size_t>(first)];
        int last = first;
        while (last + 1 < height && shown[static_cast<std::size_t>(last + 1)] == what) ++last;
        switch (what.kind) {
            case Shown::nothing:
                out.add(first, last, graphics::plan::palette_rgb(0)).says("nothing painted");
                break;
            case Shown::painted: {
                const TracedWall& w = trace.walls[static_cast<std::size_t>(what.wall)];
                const Wall& wall = trace.map->walls[static_cast<std::size_t>(what.wall)];
                Run& r =
                    out.add(
                           first, last,
                           graphics::plan::palette_rgb(static_cast<std::uint8_t>(wall.colour + 15)))
                        .says("wall %d, #%d painted, colour %d", what.wall, w.order + 1,
                              wall.colour);
                double vx = 0, vy = 0;
                const char* spill = what.column != x ? ", of column x - 1" : "";
                if (sight(w, what.column, vx, vy)) {
                    r.details("depth %.1f%s", -vy, spill);
                } else {
                    r.details("edge on%s", spill);
                }
                break;
            }
            case Shown::marker:
                out.add(first, last, graphics::plan::palette_rgb(31))
                    .says("overlay: the viewer's marker");
                break;
            case Shown::overlay:
                out.add(first, last, graphics::plan::palette_rgb(31))
                    .says("overlay: wall %d's line", what.wall);
                break;
        }
        first = last + 1;
    }
    return true;
}

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    if (trace.map == nullptr) {
        graphics::plan::untraced(canvas, "bspcast");
        return;
    }
    const TracedViewer& v = trace.viewer;
    const View whole = whole_view(*trace.map, v, canvas.height);
    const View view = graphics::plan::framed(whole, whole, v.pos_x, v.pos_y, settings);
    draw_partitions(canvas, view, trace);
    draw_walls(canvas, view, trace);

    const Point eye = from_view(view, v, 0, 0);
    graphics::plan::field_of_view(canvas, eye, from_view(view, v, -600, -600),
                                  from_view(view, v, 600, -600));
    const auto shown = walls_on_show(trace);
    for (int x = 0; x < screen_w; x += settings.every) {
        const int w = shown[static_cast<std::size_t>(x)];
        double vx = 0, vy = 0;
        if (w < 0 || !sight(trace.walls[static_cast<std::size_t>(w)], x, vx, vy)) continue;
        const Point hit = from_view(view, v, vx, vy);
        canvas.line(eye, hit, graphics::plan::Role::ray);
        canvas.mark(hit, graphics::plan::Role::hit);
    }
    if (settings.probe >= 0) draw_probe(canvas, view, trace, settings.probe);
    graphics::plan::viewer(canvas, eye, from_view(view, v, 0, -8 / view.scale));

    char line[96];
    std::snprintf(line, sizeof line, "BSP walls, %d painted", trace.order.count);
    graphics::plan::caption(canvas, 0, line);
    if (settings.every == 1) {
        std::snprintf(line, sizeof line, "1 first, a sight every column");
    } else {
        std::snprintf(line, sizeof line, "1 first, a sight every %d columns", settings.every);
    }
    graphics::plan::caption(canvas, 1, line);
    if (trace.cut())
        graphics::plan::caption(canvas, 2, "trace cut short", graphics::plan::Role::note);
    if (settings.probe < 0) return;

    const auto& column = trace.paints;
    int walls_painted = 0;
    for (int k = 0; k < column.count; ++k) walls_painted += column[k].column == settings.probe;
    char title[48];
    std::snprintf(title, sizeof title, "column %d, %d walls painted", settings.probe,
                  walls_painted);
    graphics::plan::column_view(canvas, title, graphics::plan::probe_runs());
}

const char* stage_name(Stage stage) {
    switch (stage) {
        case Stage::behind:
            return "behind";
        case Stage::beyond:
            return "beyond";
        case Stage::outside:
            return "outside";
        case Stage::narrow:
            return "narrow";
        case Stage::visible:
            return "visible";
    }
    return "?";
}

void write_wall(graphics::plan::Json& json, const TracedWall& w, int index) {
    json.object()
        .integer("wall", index)
        .text("stage", stage_name(w.stage))
        .integer("order", w.order);
    json.list("ends").point(nullptr, w.x1, w.y1).point(nullptr, w.x2, w.y2).close();
    json.point("t", w.t1, w.t2);
    if (w.stage >= Stage::beyond) {
        json.object("near")
            .point("t", w.near_t1, w.near_t2)
            .point("depths", w.near_ya, w.near_yb)
            .close();
    }
    if (w.stage >= Stage::outside) {
        json.object("far")
            .point("t", w.far_t1, w.far_t2)
            .point("depths", w.far_ya, w.far_yb)
            .close();
    }
    if (w.stage >= Stage::narrow) {
        json.object("sides").point("t", w.side_t1, w.side_t2).list("ends");
        json.point(nullptr, w.xa, w.ya).point(nullptr, w.xb, w.yb).close().close();
    }
    if (w.stage == Stage::visible) json.point("screen", w.sx1, w.sx2);
    json.list("painted").integer(nullptr, w.first_column).integer(nullptr, w.last_column).close();
    json.close();
}

void write_trace(std::string& out) {
    const Trace& trace = frame_trace();
    graphics::plan::Json json(out, "bspcast", trace.map != nullptr);
    if (!json.traced()) return;
    const TracedViewer& v = trace.viewer;
    json.object("viewer")
        .real("x", v.pos_x)
        .real("y", v.pos_y)
        .integer("angle", v.view_angle)
        .real("eye_z", v.eye_z)
        .boolean("overlay", v.show_map)
        .boolean("outlines", v.outline_mode != 0)
        .close();
    json.boolean("cut", trace.cut()).list("walls", true);
    for (int w = 0; w < trace.wall_count; ++w) {
        write_wall(json, trace.walls[static_cast<std::size_t>(w)], w);
    }
    json.close().list("order");
    for (int k = 0; k < trace.order.count; ++k) {
        json.integer(nullptr, trace.order[k]);
    }
    json.close().list("nodes");
    for (int k = 0; k < trace.nodes.count; ++k) {
        const TracedNode& n = trace.nodes[k];
        json.object()
            .integer("node", n.node)
            .integer("wall", n.wall)
            .boolean("viewer_on_left", n.viewer_on_left)
            .close();
    }
    json.close().list("paints", true);
    for (int k = 0; k < trace.paints.count; ++k) {
        const TracedPaint& p = trace.paints[k];
        json.list()
            .integer(nullptr, p.column)
            .integer(nullptr, p.wall)
            .integer(nullptr, p.first_row)
            .integer(nullptr, p.last_row)
            .close();
    }
    json.end();
}

// The trace into `to`, its lists as far as the frame filled them.
void copy_trace(const Trace& from, Trace& to) {
    to.map = from.map;
    to.viewer = from.viewer;
    to.frames = from.frames;
    to.wall_count = from.wall_count;
    to.walls = from.walls;
    graphics::plan::copy_used(from.order, to.order);
    graphics::plan::copy_used(from.nodes, to.nodes);
    graphics::plan::copy_used(from.paints, to.paints);
    to.current = from.current;
}

// Column x's line of sight, as the plan draws it (draw_probe).
bool ray(int x, double& dx, double& dy) {
    const Trace& trace = frame_trace();
    if (trace.map == nullptr) return false;
    const TracedViewer& v = trace.viewer;
    const double m = (x - centre_x) / static_cast<double>(centre_x);
    const double theta = v.view_angle * std::numbers::pi / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    const double vx = 600 * m, vy = -600;
    dx = vx * c + vy * s;
    dy = vy * c - vx * s;
    return true;
}

}  // namespace

const graphics::plan::Program plan_program = {
    screen_w,    draw,
    write_trace, graphics::plan::keep_with_world<Trace, Map, &Trace::map, frame_trace, copy_trace>,
    ray,         runs};

}  // namespace bspcast

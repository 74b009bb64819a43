// sectorcast's plan: the sectors from above with their floor heights, solid
// walls bright and portals dim, each ray drawn to the wall that closed it
// with the portals it crossed marked; the probe's sectors listed in order.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/plan/plan.h"
#include "sectorcast/sectorcast.h"
#include "sectorcast/trace.h"

namespace sectorcast {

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

View whole_view(const World& world, const Viewer& v, int size) {
    double left = v.pos_x, right = v.pos_x, top = v.pos_y, bottom = v.pos_y;
    for (int s = 1; s <= sector_count; ++s) {
        const Sector& sector = world.sectors[static_cast<std::size_t>(s)];
        for (int j = 0; j < sector.wall_count; ++j) {
            const Wall& w = sector.walls[static_cast<std::size_t>(j)];
            left = std::min({left, double(w.x1), double(w.x2)});
            right = std::max({right, double(w.x1), double(w.x2)});
            top = std::min({top, double(w.y1), double(w.y2)});
            bottom = std::max({bottom, double(w.y1), double(w.y2)});
        }
    }
    const double across = std::max(right - left, bottom - top) * 1.1 + 20;
    // y grows up the plan, so that the picture's left columns are on the left.
    return graphics::plan::view_around((left + right) / 2, (top + bottom) / 2, across, size, false);
}

// The point of the ray at angle c (units of 1280 a turn) that lies `dist`
// along the viewer's heading.
Point along(const Viewer& v, std::int32_t c, double dist) {
    const double dx = std::cos(c * angle_unit), dy = std::sin(c * angle_unit);
    const double a = v.view_angle * angle_unit;
    const double t = dist / (dx * std::cos(a) + dy * std::sin(a));
    return {v.pos_x + dx * t, v.pos_y + dy * t};
}

void draw_ray(Canvas& canvas, const View& view, const Trace& trace, int x,
              graphics::plan::Role role, bool full) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    const Viewer& v = trace.viewer;
    if (c.visit_count == 0) return;
    const TracedVisit& last = trace.visits[c.first_visit + c.visit_count - 1];
    const Point end = along(v, c.angle, last.dist);
    canvas.line(view.at(v.pos_x, v.pos_y), view.at(end.x, end.y), role);
    for (int k = 0; k < c.visit_count; ++k) {
        const TracedVisit& visit = trace.visits[c.first_visit + k];
        const Point p = along(v, c.angle, visit.dist);
        if (visit.next != 0)
            canvas.marker(view.at(p.x, p.y), full ? 2 : 1, graphics::plan::Role::crossing);
    }
    if (full) {
        canvas.mark(view.at(end.x, end.y), graphics::plan::Role::probe);
    } else {
        canvas.mark(view.at(end.x, end.y), graphics::plan::Role::hit);
    }
}

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    if (trace.world == nullptr) {
        graphics::plan::untraced(canvas, "sectorcast");
        return;
    }
    const World& world = *trace.world;
    const Viewer& v = trace.viewer;
    const View whole = whole_view(world, v, canvas.height);
    const View view = graphics::plan::framed(whole, whole, v.pos_x, v.pos_y, settings);
    for (int s = 1; s <= sector_count; ++s) {
        const Sector& sector = world.sectors[static_cast<std::size_t>(s)];
        double cx = 0, cy = 0;
        for (int j = 0; j < sector.wall_count; ++j) {
            const Wall& w = sector.walls[static_cast<std::size_t>(j)];
            canvas.line(
                view.at(w.x1, w.y1), view.at(w.x2, w.y2),
                w.next_sector == 0 ? graphics::plan::Role::solid : graphics::plan::Role::portal);
            cx += w.x1 + w.x2;
            cy += w.y1 + w.y2;
        }
        if (sector.wall_count == 0) continue;
        const Point middle = view.at(cx / (2 * sector.wall_count), cy / (2 * sector.wall_count));
        char height[16];
        std::snprintf(height, sizeof height, "%d", sector.floor_height);
        canvas.text(static_cast<int>(middle.x), static_cast<int>(middle.y), height,
                    graphics::plan::Role::dim_text, 1, 2);
    }
    for (int x = 0; x < columns; x += settings.every)
        draw_ray(canvas, view, trace, x, graphics::plan::Role::ray, false);
    if (settings.probe >= 0)
        draw_ray(canvas, view, trace, settings.probe, graphics::plan::Role::probe, true);
    const Point eye = view.at(v.pos_x, v.pos_y);
    graphics::plan::viewer(canvas, eye);
    char line[96];
    graphics::plan::rays_caption(canvas, "portal walk", settings.every);
    std::snprintf(line, sizeof line, "sector %d, floor heights shown", v.current_sector);
    graphics::plan::caption(canvas, 1, line);
    if (trace.visits.cut) graphics::plan::cut_short(canvas, "visits");
    if (settings.probe < 0) return;

    // The probe's column from the side: the floor each sector painted, and
    // the wall (or nothing) that closed the ray.
    const TracedColumn& c = trace.column[static_cast<std::size_t>(settings.probe)];
    constexpr int most = 8;
    graphics::plan::Stretch stretches[most];
    char labels[most][40];
    char details[most][40];
    int count = 0;
    for (int k = c.visit_count - 1; k >= 0 && count < most; --k) {
        const TracedVisit& visit = trace.visits[c.first_visit + k];
        const int first = visit.floor_rows_down + 100, last = visit.clip + 100;
        std::snprintf(labels[count], sizeof labels[count], "sector %d floor", visit.sector);
        if (visit.next != 0) {
            std::snprintf(details[count], sizeof details[count], "portal to %d at %.0f", visit.next,
                          visit.dist);
        } else {
            std::snprintf(details[count], sizeof details[count], "closed at %.0f", visit.dist);
        }
        stretches[count] = {first, std::min(last, rows - 1),
                            0x203040u + 0x101010u * static_cast<std::uint32_t>(visit.sector % 8),
                            labels[count], details[count]};
        ++count;
    }
    std::sort(stretches, stretches + count,
              [](const auto& a, const auto& b) { return a.first_row < b.first_row; });
    char title[32];
    std::snprintf(title, sizeof title, "column %d", settings.probe);
    graphics::plan::side_view(canvas, rows, title, stretches, count);
}

void write_trace(std::string& out) {
    const Trace& trace = frame_trace();
    graphics::plan::Json json(out, "sectorcast", trace.world != nullptr);
    if (!json.traced()) return;
    const Viewer& v = trace.viewer;
    json.object("viewer")
        .real("x", v.pos_x)
        .real("y", v.pos_y)
        .integer("angle", v.view_angle)
        .integer("sector", v.current_sector)
        .close();
    json.boolean("cut", trace.visits.cut).list("columns", true);
    for (int x = 0; x < columns; ++x) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
        json.object()
            .integer("column", x)
            .integer("angle", c.angle)
            .boolean("visits_cut", c.visits_cut)
            .list("visits");
        for (int k = 0; k < c.visit_count; ++k) {
            const TracedVisit& visit = trace.visits[c.first_visit + k];
            json.object()
                .integer("sector", visit.sector)
                .integer("wall", visit.wall)
                .integer("next", visit.next)
                .real("distance", visit.dist)
                .integer("floor_rows_down", visit.floor_rows_down)
                .integer("clip", visit.clip)
                .close();
        }
        json.close().close();
    }
    json.end();
}

// The trace into `to`, its lists as far as the frame filled them.
void copy_trace(const Trace& from, Trace& to) {
    to.world = from.world;
    to.viewer = from.viewer;
    to.frames = from.frames;
    to.column = from.column;
    graphics::plan::copy_used(from.visits, to.visits);
    to.current = from.current;
}

bool ray(int x, double& dx, double& dy) {
    const Trace& trace = frame_trace();
    if (trace.world == nullptr) return false;
    const std::int32_t c = trace.column[static_cast<std::size_t>(x)].angle;
    dx = std::cos(c * angle_unit);
    dy = std::sin(c * angle_unit);
    return true;
}

}  // namespace

const graphics::plan::Program plan_program = {
    columns, draw, write_trace,
    graphics::plan::keep_with_world<Trace, World, &Trace::world, frame_trace, copy_trace>, ray};

}  // namespace sectorcast

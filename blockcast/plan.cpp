// blockcast's plan: the maze around the viewer from above, the cells each
// ray stepped through and the face where it stopped; the probe's column
// from the side, ceiling, wall and floor with the distance they came from.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "blockcast/blockcast.h"
#include "blockcast/trace.h"
#include "graphics/plan/plan.h"

namespace blockcast {

// A function-local static, built on first call; the renderer's trace points and every plan
// callback below then share this one object.
Trace& frame_trace() {
    static Trace trace;
    return trace;
}

namespace {

using graphics::plan::Canvas;
using graphics::plan::Point;
using graphics::plan::Role;
using graphics::plan::Settings;
using graphics::plan::View;

// The close view is centred 3 units along the heading, so of its 12 units it shows more of the
// maze ahead than behind.
constexpr double cells_across = 12;  // map units the map spans
constexpr double ahead = 3;          // its centre lies this far ahead of the viewer

// A block of each texture as the plan shows it: the hue of its ramp.
constexpr std::uint32_t block_colours[5] = {0, 0xA03030, 0x30A030, 0x3048C0, 0xA0A0A0};

void draw_maze(Canvas& canvas, const View& view, const World& world) {
    // The cells that reach into the plan.
    const double left = view.centre_x - view.middle.x / view.scale;
    // left and top are the map coordinates at the plan's top-left corner: the centre less half the
    // canvas, in map units.
    const double top = view.centre_y - view.middle.y / view.scale;
    const double across = canvas.height / view.scale;
    // Clamping to 0..63 keeps block_map indices valid when the plan shows space past the map's
    // edge; ceil takes in the partly visible cell at the far side.
    const int first_i = std::clamp(static_cast<int>(std::floor(left)), 0, map_size - 1);
    const int first_j = std::clamp(static_cast<int>(std::floor(top)), 0, map_size - 1);
    const int last_i = std::clamp(static_cast<int>(std::ceil(left + across)), 0, map_size - 1);
    const int last_j = std::clamp(static_cast<int>(std::ceil(top + across)), 0, map_size - 1);
    for (int i = first_i; i <= last_i; ++i) {
        for (int j = first_j; j <= last_j; ++j) {
            const Point a = view.at(i, j), b = view.at(i + 1, j + 1);
            const int x1 = static_cast<int>(std::lround(a.x)),
                      y1 = static_cast<int>(std::lround(a.y));
            // The fill stops one pixel short of the next cell's corner so neighbouring fills do
            // not overlap; the frame is given that corner itself.
            const int x2 = static_cast<int>(std::lround(b.x)) - 1;
            const int y2 = static_cast<int>(std::lround(b.y)) - 1;
            const int block = world.block_map[i][j];
            if (block != 0)
                canvas.fill_rect(x1, y1, x2, y2, graphics::plan::Paint::own(block_colours[block]));
            canvas.frame_rect(x1, y1, x2 + 1, y2 + 1, Role::grid);
        }
    }
}

// The face a ray entered, as a segment of the plan.
void face_ends(const Trace& trace, const TracedColumn& c, Point& a, Point& b, const View& view) {
    // The solid cell is the last one stepped; max keeps the index at first_cell when a column
    // recorded no cell.
    const TracedCell& solid = trace.cells[c.first_cell + std::max(c.cell_count - 1, 0)];
    // An x face lies on the line x = hx across the solid cell's y range: a hit at hx 10 in cell j
    // 5 gives the segment (10, 5) to (10, 6).
    if (c.x_face) {
        a = view.at(c.hx, solid.j);
        b = view.at(c.hx, solid.j + 1);
    } else {
        a = view.at(solid.i, c.hy);
        b = view.at(solid.i + 1, c.hy);
    }
}

void draw_probe_ray(Canvas& canvas, const View& view, const Trace& trace, int x) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    // Each grid cell the walk stepped into is outlined, the solid one included.
    for (int k = 0; k < c.cell_count; ++k) {
        const TracedCell& cell = trace.cells[c.first_cell + k];
        const Point a = view.at(cell.i, cell.j), b = view.at(cell.i + 1, cell.j + 1);
        canvas.frame_rect(static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                          static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)),
                          Role::probe_step);
    }
    graphics::plan::probe_ray(canvas, view.at(trace.viewer.pos_x, trace.viewer.pos_y),
                              view.at(c.hx, c.hy));
    // A ray whose cells were all cut from the full list has none to name the solid cell, so its
    // face is left undrawn.
    if (c.cell_count > 0) {  // the face it entered
        Point a, b;
        face_ends(trace, c, a, b, view);
        canvas.line(a, b, Role::probe);
    }
}

// A column's runs: the ceiling down to its span's top, the textured wall,
// then the floor, each big pixel two rows of the window.
bool runs(int x, graphics::plan::ColumnRuns& out) {
    const Trace& trace = frame_trace();
    // Until render_view traces a frame, world is null and column holds no rays.
    if (trace.world == nullptr) return false;
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    // Each big pixel spans two window rows: with top 100 and bottom 180 the ceiling covers window
    // rows 0..201, the wall 202..359 and the floor 360..479.
    out.clear(2 * x, 2 * rows);
    // A span of top -1 (the all-wall column from project) leaves the ceiling run ending before it
    // starts; the labels then clamp to row 0.
    const int ceiling_end = std::min(c.top, rows - 1);
    const int wall_end = std::min(c.bottom - 1, rows - 1);
    out.add(0, 2 * ceiling_end + 1, graphics::plan::palette_rgb(ceiling_colour))
        .says("ceiling, rows 0-%d", ceiling_end);
    const TracedCell& solid = trace.cells[c.first_cell + std::max(c.cell_count - 1, 0)];
    // The wall run carries its distance, unlike the two flat colour runs.
    out.add_far(2 * (ceiling_end + 1), 2 * wall_end + 1, c.dist)
        .says("wall %d,%d, %s face, rows %d-%d", solid.i, solid.j, c.x_face ? "x" : "y",
              std::max(ceiling_end + 1, 0), wall_end)
        .details("distance %.3f, u %d%s", c.dist, c.u, c.span_kept ? ", span kept" : "");
    out.add(2 * (wall_end + 1), 2 * rows - 1, graphics::plan::palette_rgb(floor_colour))
        .says("floor, rows %d-%d", std::max(wall_end + 1, 0), rows - 1);
    return true;
}

// The probe's column from the side: its rows as painted, and what each run
// came from.
void draw_side_view(Canvas& canvas, const Trace& trace, int x) {
    char title[64];
    // snprintf cuts the title at 63 characters rather than overrun the buffer.
    std::snprintf(title, sizeof title, "column %d, %d cells stepped", x,
                  trace.column[static_cast<std::size_t>(x)].cell_count);
    graphics::plan::column_view(canvas, title, graphics::plan::probe_runs());
}

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    // No frame traced yet: the canvas says so and nothing else is drawn.
    if (trace.world == nullptr) {
        graphics::plan::untraced(canvas, "blockcast");
        return;
    }
    const Viewer& v = trace.viewer;
    // framed picks between a close view around a point ahead and a view of all 64 cells with one
    // spare unit on each side (66 units centred at 32).
    const View view =
        graphics::plan::framed(graphics::plan::view_around(v.pos_x + ahead * std::cos(v.view_angle),
                                                           v.pos_y + ahead * std::sin(v.view_angle),
                                                           cells_across, canvas.height, true),
                               graphics::plan::view_around(map_size / 2.0, map_size / 2.0,
                                                           map_size + 2, canvas.height, true),
                               v.pos_x, v.pos_y, settings);
    draw_maze(canvas, view, *trace.world);

    const Point eye = view.at(v.pos_x, v.pos_y);
    // The field of view: the outer rays, drawn past the plan's edge.
    const auto far = [&](const TracedColumn& c) {
        // Ray vectors are not unit length: the outer ones are about 1.41 long (cos a + sin a, sin
        // a - cos a in render), so 40 of them reach about 56 map units.
        return view.at(v.pos_x + c.rx * 40, v.pos_y + c.ry * 40);
    };
    graphics::plan::field_of_view(canvas, eye, far(trace.column.front()), far(trace.column.back()));
    // Every settings.every-th ray of the 320 is drawn from the eye to its recorded hit point.
    graphics::plan::ray_fan(canvas, eye, columns, settings.every, [&](int x) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
        return graphics::plan::RayEnd{true, view.at(c.hx, c.hy), true};
    });
    if (settings.probe >= 0) draw_probe_ray(canvas, view, trace, settings.probe);
    // The heading mark points one map unit ahead of the eye.
    graphics::plan::viewer(
        canvas, eye, view.at(v.pos_x + std::cos(v.view_angle), v.pos_y + std::sin(v.view_angle)));

    char line[96];
    graphics::plan::rays_caption(canvas, "grid walk", settings.every);
    std::snprintf(line, sizeof line, "viewer at %.2f, %.2f", v.pos_x, v.pos_y);
    graphics::plan::caption(canvas, 1, line);
    // The cell list filled before the frame ended, so some rays show fewer cells than they
    // stepped.
    if (trace.cells.cut) graphics::plan::cut_short(canvas, "cells");
    if (settings.probe >= 0) draw_side_view(canvas, trace, settings.probe);
}

void write_trace(std::string& out) {
    const Trace& trace = frame_trace();
    graphics::plan::Json json(out, "blockcast", trace.world != nullptr);
    // When no frame is traced, only what the Json constructor wrote is output.
    if (!json.traced()) return;
    const Viewer& v = trace.viewer;
    json.object("viewer")
        .real("x", v.pos_x)
        .real("y", v.pos_y)
        .real("angle", v.view_angle)
        .real("eye_offset", v.eye_offset)
        .close();
    json.boolean("cut", trace.cells.cut).list("columns", true);
    for (int x = 0; x < columns; ++x) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
        json.object().integer("column", x).point("ray", c.rx, c.ry).list("cells");
        for (int k = 0; k < c.cell_count; ++k) {
            const TracedCell& cell = trace.cells[c.first_cell + k];
            // Each cell is written as an unnamed two-number list [i, j].
            json.list().integer(nullptr, cell.i).integer(nullptr, cell.j).close();
        }
        // The first close ends the cells list, so the fields after it belong to the column object;
        // the last close ends that object.
        json.close()
            .boolean("cells_cut", c.cells_cut)
            .text("face", c.x_face ? "x" : "y")
            .point("hit", c.hx, c.hy)
            .real("distance", c.dist)
            .integer("texture", c.texture)
            .integer("u", c.u)
            .boolean("span_kept", c.span_kept)
            .integer("top", c.top)
            .integer("bottom", c.bottom)
            .close();
    }
    json.end();
}

// The trace into `to`, its lists as far as the frame filled them.
void copy_trace(const Trace& from, Trace& to) {
    // Only the world pointer is kept, not the world; keep_with_world is given world as the member
    // to watch.
    to.world = from.world;
    to.viewer = from.viewer;
    to.frames = from.frames;
    to.column = from.column;
    // The cell list holds up to 320 columns times 128 cells, 40960 entries; copy_used takes only
    // the cells filled.
    graphics::plan::copy_used(from.cells, to.cells);
    to.current = from.current;
}

bool ray(int x, double& dx, double& dy) {
    const Trace& trace = frame_trace();
    if (trace.world == nullptr) return false;
    // The direction as stepped, of the same non-unit length as in render.
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    dx = c.rx;
    dy = c.ry;
    return true;
}

}  // namespace

// Aggregate initialisation: the column count, then the callbacks, in the order
// graphics::plan::Program declares its members.
const graphics::plan::Program plan_program = {
    columns,
    draw,
    write_trace,
    graphics::plan::keep_with_world<Trace, World, &Trace::world, frame_trace, copy_trace>,
    ray,
    runs};

}  // namespace blockcast

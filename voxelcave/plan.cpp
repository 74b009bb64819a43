// voxelcave's plan: the cave's cells from above, each open cell in the
// colour of its floor and the rock dark, the viewer's field of view and a ray
// every N columns drawn to where its column closed; the probe's ray with
// every cell it walked, and its column from the side: which rows came from
// which cell's ceiling, floor or faces, and at what distance.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "graphics/plan/plan.h"
#include "voxelcave/trace.h"
#include "voxelcave/voxelcave.h"

namespace voxelcave {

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

constexpr std::uint32_t rock_colour = 0x1C1A18;

// The picture's colour as the plan's 0xRRGGBB (the page holds r + 256 g + 65536 b).
std::uint32_t plan_rgb(std::uint32_t page) {
    return (page & 0xFFu) << 16 | (page & 0xFF00u) | (page >> 16 & 0xFFu);
}

void draw_cells(Canvas& canvas, const View& view, const World& world) {
    for (int y = 0; y < map_size; ++y) {
        for (int x = 0; x < map_size; ++x) {
            const Surface ceiling = ceiling_at(world, x, y), floor = floor_at(world, x, y);
            const std::uint32_t rgb = floor.level > ceiling.level
                                          ? plan_rgb(shaded_colour(world, floor.shade, 1))
                                          : rock_colour;
            const Point a = view.at(x, y), b = view.at(x + 1, y + 1);
            canvas.fill_rect(static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                             static_cast<int>(std::lround(b.x)) - 1,
                             static_cast<int>(std::lround(b.y)) - 1,
                             graphics::plan::Paint::own(rgb));
        }
    }
}

Point ray_end(const View& view, const Viewer& v, const TracedColumn& c) {
    return view.at(v.pos_x + c.dist * c.dir_x, v.pos_y + c.dist * c.dir_y);
}

const TracedCell& cell_of_column(const Trace& trace, const TracedColumn& c, int k) {
    return trace.cells[c.first_cell + k];
}

void draw_probe_ray(Canvas& canvas, const View& view, const Trace& trace, int x) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    for (int k = 0; k < c.cell_count; ++k) {
        const TracedCell& cell = cell_of_column(trace, c, k);
        const Point a = view.at(cell.x, cell.y), b = view.at(cell.x + 1, cell.y + 1);
        canvas.frame_rect(static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                          static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)),
                          graphics::plan::Role::probe_step);
    }
    const Viewer& v = trace.viewer;
    const Point end = ray_end(view, v, c);
    canvas.line(view.at(v.pos_x, v.pos_y), end, graphics::plan::Role::probe);
    canvas.mark(end, graphics::plan::Role::probe);
}

// The probe's column from the side: the lines drawn, in order, each row
// kept by the last line over it.
void draw_side_view(Canvas& canvas, const Trace& trace, int x) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    const World& world = *trace.world;
    constexpr int rows = 600;  // the window's rows; the last is never drawn
    // Each row's line: 4 * the cell's place in the walk + its part, or -1.
    static std::array<std::int32_t, rows> owner;
    owner.fill(-1);
    const auto cover = [&](const TracedRows& r, std::int32_t id) {
        if (!r.drawn) return;
        for (int row = std::max<int>(r.first, 0); row <= std::min<int>(r.last, rows - 1); ++row)
            owner[static_cast<std::size_t>(row)] = id;
    };
    for (int k = 0; k < c.cell_count; ++k) {
        const TracedCell& cell = cell_of_column(trace, c, k);
        // In the order drawn: its faces where the ray entered, its surfaces
        // where it left.
        cover(cell.ceiling_face, 4 * k + 0);
        cover(cell.floor_face, 4 * k + 1);
        cover(cell.ceiling, 4 * k + 2);
        cover(cell.floor, 4 * k + 3);
    }
    constexpr int most = 64, named = 10;
    graphics::plan::Stretch stretches[most];
    std::int32_t ids[most];
    int count = 0;
    for (int row = 0; row < rows && count < most;) {
        const std::int32_t id = owner[static_cast<std::size_t>(row)];
        int end = row;
        while (end + 1 < rows && owner[static_cast<std::size_t>(end + 1)] == id) ++end;
        if (id >= 0) {
            const TracedCell& cell = cell_of_column(trace, c, id / 4);
            const Surface s =
                id % 2 == 0 ? ceiling_at(world, cell.x, cell.y) : floor_at(world, cell.x, cell.y);
            stretches[count] = {row, end,
                                plan_rgb(shaded_colour(world, s.shade, fog_at(cell.dist))), nullptr,
                                nullptr};
            ids[count++] = id;
        }
        row = end + 1;
    }
    // The tallest stretches are named: the cell, the part, and the distance
    // it was seen at (a face where the ray entered the cell, a surface where
    // it left).
    char labels[named][40];
    char details[named][40];
    for (int n = 0; n < named; ++n) {
        int tallest = -1;
        for (int j = 0; j < count; ++j) {
            const auto height = [&](int i) {
                return stretches[i].last_row - stretches[i].first_row;
            };
            if (stretches[j].label == nullptr && height(j) >= 8 &&
                (tallest < 0 || height(j) > height(tallest)))
                tallest = j;
        }
        if (tallest < 0) break;
        const int k = ids[tallest] / 4, part = ids[tallest] % 4;
        const TracedCell& cell = cell_of_column(trace, c, k);
        const bool ceiling = part % 2 == 0, face = part < 2;
        const double dist = face                   ? cell.dist
                            : k + 1 < c.cell_count ? cell_of_column(trace, c, k + 1).dist
                                                   : c.dist;
        std::snprintf(labels[n], sizeof labels[n], "%d,%d %s%s", cell.x, cell.y,
                      ceiling ? "ceiling" : "floor", face ? " face" : "");
        std::snprintf(details[n], sizeof details[n], "at %.2f", dist);
        stretches[tallest].label = labels[n];
        stretches[tallest].detail = details[n];
    }
    char title[32];
    std::snprintf(title, sizeof title, "column %d", x);
    graphics::plan::side_view(canvas, rows, title, stretches, count);
}

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    if (trace.world == nullptr) {
        graphics::plan::untraced(canvas, "voxelcave");
        return;
    }
    const Viewer& v = trace.viewer;
    const View whole = graphics::plan::view_around(map_size / 2.0, map_size / 2.0, map_size + 4,
                                                   canvas.height, true);
    const View view = graphics::plan::framed(whole, whole, v.pos_x, v.pos_y, settings);
    draw_cells(canvas, view, *trace.world);
    const Point eye = view.at(v.pos_x, v.pos_y);
    const auto far = [&](const TracedColumn& c) {
        return view.at(v.pos_x + c.dir_x * 100, v.pos_y + c.dir_y * 100);
    };
    graphics::plan::field_of_view(canvas, eye, far(trace.column.front()), far(trace.column.back()));
    graphics::plan::ray_fan(canvas, eye, columns, settings.every, [&](int x) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
        return graphics::plan::RayEnd{true, ray_end(view, v, c), c.closed};
    });
    if (settings.probe >= 0) draw_probe_ray(canvas, view, trace, settings.probe);
    graphics::plan::viewer(
        canvas, eye,
        view.at(v.pos_x + 3 * std::cos(v.view_angle), v.pos_y + 3 * std::sin(v.view_angle)));

    char line[96];
    graphics::plan::rays_caption(canvas, "cell walk", settings.every);
    std::snprintf(line, sizeof line, "viewer at %.2f, %.2f, level %.2f", v.pos_x, v.pos_y,
                  v.eye_level);
    graphics::plan::caption(canvas, 1, line);
    if (trace.cells.cut) graphics::plan::cut_short(canvas, "cells");
    if (settings.probe >= 0) draw_side_view(canvas, trace, settings.probe);
}

void add_rows(graphics::plan::Json& json, const char* name, const TracedRows& r) {
    if (!r.drawn) return;
    json.list(name).integer(nullptr, r.first).integer(nullptr, r.last).close();
}

void write_trace(std::string& out) {
    const Trace& trace = frame_trace();
    graphics::plan::Json json(out, "voxelcave", trace.world != nullptr);
    if (!json.traced()) return;
    const Viewer& v = trace.viewer;
    json.object("viewer")
        .real("x", v.pos_x)
        .real("y", v.pos_y)
        .real("angle", v.view_angle)
        .real("eye_level", v.eye_level)
        .close();
    json.boolean("cut", trace.cells.cut).list("columns", true);
    for (int x = 0; x < columns; ++x) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
        json.object().integer("column", x).point("ray", c.dir_x, c.dir_y).list("cells");
        for (int k = 0; k < c.cell_count; ++k) {
            const TracedCell& cell = cell_of_column(trace, c, k);
            json.object();
            json.list("cell").integer(nullptr, cell.x).integer(nullptr, cell.y).close();
            json.real("distance", cell.dist);
            add_rows(json, "ceiling_face", cell.ceiling_face);
            add_rows(json, "floor_face", cell.floor_face);
            add_rows(json, "ceiling", cell.ceiling);
            add_rows(json, "floor", cell.floor);
            json.close();
        }
        json.close()
            .boolean("cells_cut", c.cells_cut)
            .real("distance", c.dist)
            .boolean("closed", c.closed)
            .point("open", c.span_top, c.span_bottom)
            .close();
    }
    json.end();
}

// The trace into `to`, its lists as far as the frame filled them.
void copy_trace(const Trace& from, Trace& to) {
    to.world = from.world;
    to.viewer = from.viewer;
    to.frames = from.frames;
    to.column = from.column;
    graphics::plan::copy_used(from.cells, to.cells);
    to.current = from.current;
}

}  // namespace

const graphics::plan::Program plan_program = {
    columns, draw, write_trace,
    graphics::plan::keep_with_world<Trace, World, &Trace::world, frame_trace, copy_trace>,
    graphics::plan::column_ray<Trace, frame_trace>};

}  // namespace voxelcave

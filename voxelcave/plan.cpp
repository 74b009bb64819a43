// voxelcave's plan: the cave's cells from above, each open cell in the
// colour of its floor and the rock dark, the viewer's field of view and a ray
// every N columns drawn to where its column closed; the probe's ray with
// every cell it walked, and its column from the side: the runs of rows each
// line painted (a cell's ceiling or floor, a face, the rock that closed it),
// at what distance. With the slice, the square shows the cells' ceilings and
// floors along the probe's ray, and each row's line from the eye to where it
// met the cave.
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

constexpr int rows = 600;          // the window's rows
constexpr int lowest_drawn = 598;  // the renderer's lowest row: 599 is never drawn

// The lines of a cell, in the order the renderer draws them: its faces where
// the ray entered it, its surfaces where the ray left it.
enum Part : int { ceiling_face_part, floor_face_part, ceiling_part, floor_part };

const TracedRows& line_of(const TracedCell& cell, int part) {
    switch (part) {
        case ceiling_face_part:
            return cell.ceiling_face;
        case floor_face_part:
            return cell.floor_face;
        case ceiling_part:
            return cell.ceiling;
        default:
            return cell.floor;
    }
}

// Where the ray left the k-th cell of its walk: where it entered the next,
// or for the last, the last boundary crossed.
double leaving(const Trace& trace, const TracedColumn& c, int k) {
    return k + 1 < c.cell_count ? cell_of_column(trace, c, k + 1).dist : c.dist;
}

bool is_rock(const World& world, const TracedCell& cell) {
    return floor_at(world, cell.x, cell.y).level <= ceiling_at(world, cell.x, cell.y).level;
}

// A stretch of a column's rows painted by one line (the k-th cell of the
// walk, one of its parts), or by none (cell -1): the rows a run names.
struct Piece {
    int first = 0, last = -1;
    int cell = -1;
    int part = 0;
};

// Column x's pieces from its top row to its bottom one, each row kept by the
// last line drawn over it (two lines share their end row); a rock cell's
// two faces, of one colour, are one piece. False when the column's cells
// were not all traced.
bool column_pieces(const Trace& trace, int x, std::array<Piece, rows>& pieces, int& count) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    if (c.cells_cut) return false;
    static std::array<std::int32_t, rows> owner;  // 4 * the cell's place in the walk + part, or -1
    owner.fill(-1);
    for (int k = 0; k < c.cell_count; ++k) {
        const TracedCell& cell = cell_of_column(trace, c, k);
        const bool rock =
            is_rock(*trace.world, cell) && cell.ceiling_face.rgb() == cell.floor_face.rgb();
        for (int part = ceiling_face_part; part <= floor_part; ++part) {
            const TracedRows& r = line_of(cell, part);
            if (!r.drawn) continue;
            const std::int32_t id =
                4 * k + (rock && part == floor_face_part ? ceiling_face_part : part);
            for (int row = std::max<int>(r.first, 0); row <= std::min<int>(r.last, rows - 1); ++row)
                owner[static_cast<std::size_t>(row)] = id;
        }
    }
    count = 0;
    for (int row = 0; row < rows;) {
        const std::int32_t id = owner[static_cast<std::size_t>(row)];
        int end = row;
        // The row the renderer never draws stands apart from the open middle.
        while (end + 1 < rows && owner[static_cast<std::size_t>(end + 1)] == id &&
               end + 1 != lowest_drawn + 1)
            ++end;
        pieces[static_cast<std::size_t>(count++)] = {row, end, id < 0 ? -1 : id / 4,
                                                     id < 0 ? 0 : id % 4};
        row = end + 1;
    }
    return true;
}

// How far along the ray row `row` of a piece met the cave: a face (or the
// rock) where the ray entered its cell, a ceiling or floor where the row's
// line meets its level, within the cell; negative for a row that met
// nothing.
double meets(const Trace& trace, const TracedColumn& c, const Piece& p, int row) {
    if (p.cell < 0) return -1;
    const TracedCell& cell = cell_of_column(trace, c, p.cell);
    if (p.part == ceiling_face_part || p.part == floor_face_part) return cell.dist;
    const double level = p.part == ceiling_part ? ceiling_at(*trace.world, cell.x, cell.y).level
                                                : floor_at(*trace.world, cell.x, cell.y).level;
    const double d = (level - trace.viewer.eye_level) * trace.focal / (row - trace.horizon);
    return std::clamp(d, cell.dist, leaving(trace, c, p.cell));
}

// A column's runs: the lines the renderer drew, each row named by the last
// one over it, the rows of an open middle black, and the last row, never
// drawn, black too.
bool runs(int x, graphics::plan::ColumnRuns& out) {
    const Trace& trace = frame_trace();
    if (trace.world == nullptr) return false;
    static std::array<Piece, rows> pieces;
    int count = 0;
    if (!column_pieces(trace, x, pieces, count)) return false;
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    out.clear(x, rows);
    // One line of text a run, with its distance: the side view places each
    // run's name whole or not at all.
    for (int n = 0; n < count; ++n) {
        const Piece& p = pieces[static_cast<std::size_t>(n)];
        if (p.cell < 0) {
            if (p.first > lowest_drawn)
                out.add(p.first, p.last, 0x000000).says("row %d, never drawn: black", p.first);
            else
                out.add(p.first, p.last, 0x000000).says("open past %.0f: black", c.dist);
            continue;
        }
        const TracedCell& cell = cell_of_column(trace, c, p.cell);
        const bool face = p.part == ceiling_face_part || p.part == floor_face_part;
        const double at = face ? cell.dist : leaving(trace, c, p.cell);
        graphics::plan::Run& r = out.add(p.first, p.last, line_of(cell, p.part).rgb());
        r.distance = at;
        if (is_rock(*trace.world, cell)) {
            r.says("rock %d,%d closes it at %.2f", cell.x, cell.y, at);
            continue;
        }
        switch (p.part) {
            case ceiling_face_part:
                r.says("ceiling face of %d,%d at %.2f", cell.x, cell.y, at);
                break;
            case floor_face_part:
                r.says("riser of %d,%d at %.2f", cell.x, cell.y, at);
                break;
            case ceiling_part:
                r.says("ceiling of %d,%d, %.2f to %.2f", cell.x, cell.y, cell.dist, at);
                break;
            default:
                r.says("floor of %d,%d, %.2f to %.2f", cell.x, cell.y, cell.dist, at);
                break;
        }
    }
    return true;
}

// The probe's column from the side: its rows as painted, and the line each
// run came from.
void draw_side_view(Canvas& canvas, const Trace& trace, int x) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    char title[64];
    if (c.closed)
        std::snprintf(title, sizeof title, "column %d, %d cells, closed at %.2f", x, c.cell_count,
                      c.dist);
    else
        std::snprintf(title, sizeof title, "column %d, %d cells, open at %.2f", x, c.cell_count,
                      c.dist);
    graphics::plan::column_view(canvas, title, graphics::plan::probe_runs());
}

// The slice along the probe's ray: each cell it walked from where the ray
// entered it to where it left, its ceiling and floor at their heights about
// the eye with the rock beyond them, each face a step between two cells;
// the eye; the line of each run's first and last row, and every few rows
// between, from the eye to where that row met the cave, in the run's
// colour; and where the column closed.
void draw_slice(Canvas& canvas, const Trace& trace, int x) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    const World& world = *trace.world;
    const double eye = trace.viewer.eye_level;
    // Heights about the eye, up: a level L stands eye - L above it.
    double low = -0.5, high = 0.5;
    for (int k = 0; k < c.cell_count; ++k) {
        const TracedCell& cell = cell_of_column(trace, c, k);
        high = std::max(high, eye - ceiling_at(world, cell.x, cell.y).level + 0.5);
        low = std::min(low, eye - floor_at(world, cell.x, cell.y).level - 0.5);
    }
    const double far = c.closed ? c.dist + 2 : c.dist;
    const graphics::plan::Slice slice =
        graphics::plan::slice_frame(canvas, rows, trace.horizon, trace.focal, far, low, high);
    const int size = canvas.height;
    const auto column_at = [&](double d) {
        return static_cast<int>(std::lround(std::min(slice.at(d, 0).x, size - 1.0)));
    };
    const auto row_at = [&](double height) {
        return static_cast<int>(std::lround(std::clamp(slice.at(0, height).y, 0.0, size - 1.0)));
    };
    double before_ceiling = 0, before_floor = 0;
    for (int k = 0; k < c.cell_count; ++k) {
        const TracedCell& cell = cell_of_column(trace, c, k);
        const Surface top = ceiling_at(world, cell.x, cell.y);
        const Surface bottom = floor_at(world, cell.x, cell.y);
        const double near = cell.dist;
        const double away = k + 1 < c.cell_count ? leaving(trace, c, k) : far + 1;
        const int x1 = column_at(near), x2 = column_at(away);
        const double up = eye - top.level, down = eye - bottom.level;
        if (is_rock(world, cell)) {
            canvas.fill_rect(x1, 0, x2, size - 1, graphics::plan::Paint::own(rock_colour));
        } else {
            canvas.fill_rect(x1, 0, x2, row_at(up), graphics::plan::Paint::own(rock_colour));
            canvas.fill_rect(x1, row_at(down), x2, size - 1,
                             graphics::plan::Paint::own(rock_colour));
        }
        const graphics::plan::Paint top_rgb =
            graphics::plan::Paint::own(plan_rgb(shaded_colour(world, top.shade, 1)));
        const graphics::plan::Paint bottom_rgb =
            graphics::plan::Paint::own(plan_rgb(shaded_colour(world, bottom.shade, 1)));
        canvas.line(slice.at(near, up), slice.at(std::min(away, far + 1), up), top_rgb);
        canvas.line(slice.at(near, down), slice.at(std::min(away, far + 1), down), bottom_rgb);
        if (k > 0) {  // the faces at the boundary it entered by
            canvas.line(slice.at(near, before_ceiling), slice.at(near, up), top_rgb);
            canvas.line(slice.at(near, before_floor), slice.at(near, down), bottom_rgb);
        }
        before_ceiling = up;
        before_floor = down;
    }
    // The rows' lines over the profile, and the eye over them.
    static std::array<Piece, rows> pieces;
    int count = 0;
    if (column_pieces(trace, x, pieces, count)) {
        constexpr int every = 12;
        for (int n = 0; n < count; ++n) {
            const Piece& p = pieces[static_cast<std::size_t>(n)];
            if (p.first > lowest_drawn) continue;  // never drawn: it saw nothing
            const graphics::plan::Paint rgb =
                p.cell < 0 ? graphics::plan::Paint(graphics::plan::Role::ray)
                           : graphics::plan::Paint::own(
                                 line_of(cell_of_column(trace, c, p.cell), p.part).rgb());
            for (int row = p.first; row <= p.last;) {
                const double d = meets(trace, c, p, row);
                graphics::plan::slice_row(canvas, slice, row, d < 0 ? far : d, rgb);
                row = row == p.last ? row + 1 : std::min(row + every, p.last);
            }
        }
    }
    // Where the column closed: the row its two edges met on, at the last
    // boundary crossed.
    if (c.closed) canvas.marker(slice.on_row(c.span_top, c.dist), 2, graphics::plan::Role::hit);
    canvas.mark(slice.eye, graphics::plan::Role::viewer);
}

double row_meets_in(const Trace& trace, int x, int row) {
    static std::array<Piece, rows> pieces;
    int count = 0;
    if (trace.world == nullptr || !column_pieces(trace, x, pieces, count)) return -1;
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    for (int n = 0; n < count; ++n) {
        const Piece& p = pieces[static_cast<std::size_t>(n)];
        if (p.first <= row && row <= p.last) return meets(trace, c, p, row);
    }
    return -1;
}

// The map: the cells from above, the field of view, the rays, the probe's
// ray and the viewer, under their caption.
void draw_map(Canvas& canvas, const Trace& trace, const Settings& settings) {
    const Viewer& v = trace.viewer;
    char line[96];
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

    graphics::plan::rays_caption(canvas, "cell walk", settings.every);
    std::snprintf(line, sizeof line, "viewer at %.2f, %.2f, level %.2f", v.pos_x, v.pos_y,
                  v.eye_level);
    graphics::plan::caption(canvas, 1, line);
}

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    if (trace.world == nullptr) {
        graphics::plan::untraced(canvas, "voxelcave");
        return;
    }
    const Viewer& v = trace.viewer;
    char line[96];
    if (settings.slice && settings.probe >= 0) {
        draw_slice(canvas, trace, settings.probe);
        std::snprintf(line, sizeof line, "slice along column %d: ceilings and floors under its ray",
                      settings.probe);
        graphics::plan::caption(canvas, 0, line);
        std::snprintf(line, sizeof line,
                      "eye at level %.2f; each row's line to where it met the cave", v.eye_level);
        graphics::plan::caption(canvas, 1, line);
    } else {
        draw_map(canvas, trace, settings);
    }
    if (trace.cells.cut) graphics::plan::cut_short(canvas, "cells");
    if (settings.probe >= 0) draw_side_view(canvas, trace, settings.probe);
}

void add_rows(graphics::plan::Json& json, const char* name, const TracedRows& r) {
    if (!r.drawn) return;
    json.list(name)
        .integer(nullptr, r.first)
        .integer(nullptr, r.last)
        .integer(nullptr, r.rgb())
        .close();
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
    json.real("horizon", trace.horizon).real("focal", trace.focal);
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
    to.horizon = from.horizon;
    to.focal = from.focal;
    to.frames = from.frames;
    to.column = from.column;
    graphics::plan::copy_used(from.cells, to.cells);
    to.current = from.current;
}

}  // namespace

double row_meets(int x, int row) {
    return row_meets_in(frame_trace(), x, row);
}

const graphics::plan::Program plan_program = {
    columns,
    draw,
    write_trace,
    graphics::plan::keep_with_world<Trace, World, &Trace::world, frame_trace, copy_trace>,
    graphics::plan::column_ray<Trace, frame_trace>,
    runs};

}  // namespace voxelcave

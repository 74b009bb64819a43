// What render_view did in the last frame it traced, column by column: the
// cells each ray walked and the lines it drew in each (the ceiling and floor
// of a cell where the ray left it, the faces of a cell where it entered),
// and where the column closed. Recorded where the renderer computes each
// value, for the plan (voxelcave/plan.cpp) and castrun --trace. Sized once
// for the largest frame.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/plan/plan.h"
#include "voxelcave/voxelcave.h"

namespace voxelcave {

// The window is 800 pixels wide; the renderer draws columns 0..798.
constexpr int columns = 799;

// Rows first..last of one drawn line, and its colour. All zero (nothing
// drawn) to begin with, so that the trace's tables take no room in the
// program file.
struct TracedRows {
    std::int16_t first = 0, last = 0;
    std::uint8_t red = 0, green = 0, blue = 0;  // the pen's colour
    bool drawn = false;
    // The colour as 0xRRGGBB.
    std::uint32_t rgb() const {
        return static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 |
               blue;
    }
};

// A cell a ray walked through. The first is the viewer's own.
struct TracedCell {
    std::int8_t x = 0, y = 0;                 // its indices; -1 and 64 are the rock around the grid
    double dist = 0;                          // where the ray entered it (0 for the viewer's cell)
    TracedRows ceiling_face{}, floor_face{};  // drawn where the ray entered it
    TracedRows ceiling{}, floor{};            // its surfaces, drawn where the ray left it
};

struct TracedColumn {
    double dir_x = 0, dir_y = 0;  // the ray's direction: a point at dist is pos + dist * dir
    std::int32_t first_cell = 0, cell_count = 0;
    bool cells_cut = false;  // the frame's list of cells was full before this ray ended
    double dist = 0;         // the last boundary crossed
    bool closed = false;     // the open part closed, else the ray gave up at max_distance
    double span_top = 0, span_bottom = 0;  // the part left open (equal once closed)
};

struct Trace {
    // Every cell of the grid is open or rock, and rock closes a column: a ray
    // leaves the viewer's cell, crosses at most 64 lines of each kind and
    // stops in the first rock cell.
    static constexpr int max_cells_per_ray = 2 * map_size + 4;
    static constexpr int max_cells = columns * max_cells_per_ray;

    const World* world = nullptr;  // the world traced; nullptr until a frame is
    Viewer viewer;                 // the viewer that frame was drawn for
    // The frame's projection: a level L at distance d lands on row
    // horizon + (L - eye_level) * focal / d.
    double horizon = 0, focal = 0;
    long frames = 0;
    std::array<TracedColumn, columns> column{};
    graphics::plan::List<TracedCell, max_cells> cells;  // cut: some ray's cells were left out
    int current = 0;  // the column being traced; -1 beyond the last

    // The trace points, one line each in the renderer.
    void start(const World& w, const Viewer& v) {
        world = &w;
        viewer = v;
        ++frames;
        cells.clear();
    }
    void projection(const FrameSetup& setup) {
        horizon = setup.half_height;
        focal = setup.focal;
    }
    void ray(int k, double dir_x, double dir_y) {
        current = k < columns ? k : -1;
        if (current >= 0)
            column[static_cast<std::size_t>(k)] = {
                .dir_x = dir_x, .dir_y = dir_y, .first_cell = cells.count};
    }
    // The ray is in cell (x, y) from dist on.
    void cell(int x, int y, double dist) {
        if (current < 0) return;
        TracedColumn& c = column[static_cast<std::size_t>(current)];
        if (!cells.push({.x = static_cast<std::int8_t>(x),
                         .y = static_cast<std::int8_t>(y),
                         .dist = dist})) {
            c.cells_cut = true;
            return;
        }
        ++c.cell_count;
    }
    // A line drawn in the cell the ray is in, in the pen's colour (as the
    // page holds it, r + 256 g + 65536 b): its ceiling (or floor) where the
    // ray leaves it, or its ceiling (or floor) face where it entered.
    void line(bool face, bool ceiling, int first, int last, std::uint32_t colour) {
        if (current < 0) return;
        const TracedColumn& c = column[static_cast<std::size_t>(current)];
        if (c.cell_count == 0 || c.cells_cut) return;
        TracedCell& cell = cells[c.first_cell + c.cell_count - 1];
        TracedRows& rows = face ? (ceiling ? cell.ceiling_face : cell.floor_face)
                                : (ceiling ? cell.ceiling : cell.floor);
        rows = {.first = static_cast<std::int16_t>(first),
                .last = static_cast<std::int16_t>(last),
                .red = static_cast<std::uint8_t>(colour & 0xFFu),
                .green = static_cast<std::uint8_t>(colour >> 8 & 0xFFu),
                .blue = static_cast<std::uint8_t>(colour >> 16 & 0xFFu),
                .drawn = true};
    }
    void end(double dist, bool closed, double span_top, double span_bottom) {
        if (current < 0) return;
        TracedColumn& c = column[static_cast<std::size_t>(current)];
        c.dist = dist;
        c.closed = closed;
        c.span_top = span_top;
        c.span_bottom = span_bottom;
    }
};

// The trace the frame loop hands render_view while someone looks.
Trace& frame_trace();

// How far along column x's ray of the last frame traced its row `row`
// met the cave (the surface or face that painted it, as the slice draws
// it), or a negative distance for a row that met nothing.
double row_meets(int x, int row);

// The plan and the trace as JSON (voxelcave/plan.cpp).
extern const graphics::plan::Program plan_program;

}  // namespace voxelcave

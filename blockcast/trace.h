// What render_view did in the last frame it traced, column by column: each
// value recorded where the renderer computes it, for the plan
// (blockcast/plan.cpp) and castrun --trace. Sized once for the largest frame.
#pragma once

#include <array>
#include <cstdint>

#include "blockcast/blockcast.h"
#include "graphics/plan/plan.h"

namespace blockcast {

// A cell a ray stepped into; the last of a ray's cells is the solid one.
struct TracedCell {
    std::uint8_t i = 0, j = 0;
};

struct TracedColumn {
    double rx = 0, ry = 0;             // the ray's direction, as stepped (not unit length)
    std::int32_t first_cell = 0;       // its cells: Trace::cells[first_cell ...
    std::int32_t cell_count = 0;       // ... first_cell + cell_count)
    bool cells_cut = false;            // the frame's list of cells was full before it ended
    bool x_face = false;               // entered a face of constant x, else of constant y
    double hx = 0, hy = 0;             // where it entered the solid cell
    double dist = 0;                   // along the heading, map units
    int texture = 0, u = 0;            // the block's texture and the texture column
    bool span_kept = false;            // dist <= 0: the previous column's span was painted
    std::int32_t top = 0, bottom = 0;  // rows 0..top ceiling, top+1..bottom-1 wall, then floor
};

struct Trace {
    // Inside the border ring a ray crosses at most 62 lines of each kind.
    static constexpr int max_cells_per_ray = 2 * map_size;
    static constexpr int max_cells = columns * max_cells_per_ray;

    const World* world = nullptr;  // the world traced; nullptr until a frame is
    Viewer viewer;                 // the viewer that frame was drawn for
    long frames = 0;               // frames traced since start-up
    std::array<TracedColumn, columns> column{};
    graphics::plan::List<TracedCell, max_cells> cells;  // cut: some ray's cells were left out
    int current = 0;                                    // the column being traced

    // The trace points, one line each in the renderer.
    void start(const World& w, const Viewer& v) {
        world = &w;
        viewer = v;
        ++frames;
        cells.clear();
    }
    void ray(int x, double rx, double ry) {
        current = x;
        column[static_cast<std::size_t>(x)] = {.rx = rx, .ry = ry, .first_cell = cells.count};
    }
    void step(int i, int j) {
        TracedColumn& c = column[static_cast<std::size_t>(current)];
        if (!cells.push({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)})) {
            c.cells_cut = true;
            return;
        }
        ++c.cell_count;
    }
    void face(bool x) { column[static_cast<std::size_t>(current)].x_face = x; }
    void hit(double hx, double hy, double dist, int texture, int u) {
        TracedColumn& c = column[static_cast<std::size_t>(current)];
        c.hx = hx;
        c.hy = hy;
        c.dist = dist;
        c.texture = texture;
        c.u = u;
    }
    void span(bool kept, std::int32_t top, std::int32_t bottom) {
        TracedColumn& c = column[static_cast<std::size_t>(current)];
        c.span_kept = kept;
        c.top = top;
        c.bottom = bottom;
    }
};

// The trace the frame loop hands render_view while someone looks; the plan
// reads it. One per process, like the window.
Trace& frame_trace();

// The plan drawn from the world and the trace, and the trace as JSON
// (blockcast/plan.cpp): the entry its ProgramInfo names.
extern const graphics::plan::Program plan_program;

}  // namespace blockcast

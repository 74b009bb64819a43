// What render_view did in the last frame it traced, column by column: every
// sample of each column's march and how many rows it painted (the rows
// already covered rise as the march goes on), recorded where the renderer
// computes them, for the plan (voxelgrid/plan.cpp) and castrun --trace.
// Sized once for the largest frame.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/plan/plan.h"
#include "voxelgrid/voxelgrid.h"

namespace voxelgrid {

// A step of the march: where it sampled, the ray's level there, the
// terrain's level and colour, and the rows it painted: first_row and the
// `painted` rows above it (0: the ray passed above the surface).
struct TracedSample {
    double x = 0, y = 0;  // map units, not wrapped
    double z = 0;         // the ray's level when tested (downward)
    std::uint8_t level = 0, colour = 0;
    std::int16_t first_row = 0;
    std::int16_t painted = 0;
};

struct TracedColumn {
    double dir_x = 0, dir_y = 0;        // the step of its march
    std::int32_t first = 0, count = 0;  // its samples: Trace::samples[first ... first + count)
    bool cut = false;                   // the frame's list was full before it ended
    std::int32_t sky_rows = 0;          // rows 0..sky_rows - 1 were left to the sky
};

struct Trace {
    static constexpr int max_samples_per_column = 129;  // every march takes 129 steps
    static constexpr int max_samples = columns * max_samples_per_column;

    bool traced = false;
    const World* world = nullptr;  // the world traced (it never changes)
    Viewer viewer;
    std::array<TracedColumn, columns> column{};
    graphics::plan::List<TracedSample, max_samples>
        samples;  // cut: some column's samples were left out
    int current = 0;

    // The trace points, one line each in the renderer.
    void start(const World& w, const Viewer& v) {
        traced = true;
        world = &w;
        viewer = v;
        samples.clear();
    }
    void march(int x, double dir_x, double dir_y) {
        current = x;
        column[static_cast<std::size_t>(x)] = {
            .dir_x = dir_x, .dir_y = dir_y, .first = samples.count};
    }
    void sample(double x, double y, double z, double level, std::uint8_t colour, int row) {
        TracedColumn& c = column[static_cast<std::size_t>(current)];
        if (!samples.push({.x = x,
                           .y = y,
                           .z = z,
                           .level = static_cast<std::uint8_t>(level),
                           .colour = colour,
                           .first_row = static_cast<std::int16_t>(row)})) {
            c.cut = true;
            return;
        }
        ++c.count;
    }
    void paint() {
        if (!column[static_cast<std::size_t>(current)].cut) {
            ++samples.back().painted;
        }
    }
    void sky(int row) { column[static_cast<std::size_t>(current)].sky_rows = row + 1; }
};

// The trace the frame loop hands render_view while someone looks; the plan
// reads it. One per process, like the window.
Trace& frame_trace();

// The plan drawn from the world and the trace, and the trace as JSON
// (voxelgrid/plan.cpp).
extern const graphics::plan::Program plan_program;

// The slice along column x's ray, in the plan's square: the terrain under
// the ray, the eye, and the lines of the column's runs' rows (runs: that
// column's, as plan_program.runs gives them). The frame it was drawn in.
graphics::plan::Slice draw_slice(graphics::plan::Canvas& canvas, const Trace& trace, int x,
                                 const graphics::plan::ColumnRuns& runs);

}  // namespace voxelgrid

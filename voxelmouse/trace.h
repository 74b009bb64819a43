// What render_view did in the last frame it traced, column by column: every
// sample of each column's march and how many pixel rows it painted (the rows
// already covered rise as the march goes on), recorded where the renderer
// computes them, for the plan (voxelmouse/plan.cpp) and castrun --trace.
// Sized once for the largest frame.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/plan/plan.h"
#include "voxelmouse/voxelmouse.h"

namespace voxelmouse {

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

// How a column's march ended.
enum class Close : std::uint8_t {
    limit,  // row_drop passed the far limit: the rows above keep the background
    top,    // it painted the top row, and rows above the window show nothing
};

struct TracedColumn {
    double dir_x = 0, dir_y = 0;        // the step of its march
    std::int32_t first = 0, count = 0;  // its samples: Trace::samples[first ... first + count)
    bool cut = false;                   // the frame's list was full before it ended
    Close close = Close::limit;
    std::int32_t background_rows = 0;  // rows 0..background_rows - 1 were left as cleared
};

struct Trace {
    // The window is 800 x 600: 799 columns are painted, and with 799 a march
    // takes 257 steps.
    static constexpr int max_columns = 799;
    static constexpr int max_samples_per_column = 257;
    static constexpr int max_samples = max_columns * max_samples_per_column;

    bool traced = false;
    const World* world = nullptr;  // the world traced (it never changes)
    Viewer viewer;
    FrameValues frame;
    std::int32_t columns = 0;  // columns traced (the frame's max_x, at most max_columns)
    std::array<TracedColumn, max_columns> column{};
    graphics::plan::List<TracedSample, max_samples>
        samples;               // cut: some column's samples were left out
    bool columns_cut = false;  // a column beyond max_columns was left out
    int current = -1;          // the column being traced; -1 past the last one kept

    // The trace points, one line each in the renderer.
    void start(const World& w, const Viewer& v, const FrameValues& f) {
        traced = true;
        world = &w;
        viewer = v;
        frame = f;
        columns = 0;
        columns_cut = false;
        samples.clear();
    }
    void march(int x, double dir_x, double dir_y) {
        if (x >= max_columns) {
            current = -1;
            columns_cut = true;
            return;
        }
        current = x;
        columns = x + 1;
        column[static_cast<std::size_t>(x)] = {
            .dir_x = dir_x, .dir_y = dir_y, .first = samples.count};
    }
    void sample(double x, double y, double z, double level, std::uint32_t colour, int row) {
        if (current < 0) return;
        TracedColumn& c = column[static_cast<std::size_t>(current)];
        if (!samples.push({.x = x,
                           .y = y,
                           .z = z,
                           .level = static_cast<std::uint8_t>(level),
                           .colour = static_cast<std::uint8_t>(colour),
                           .first_row = static_cast<std::int16_t>(row)})) {
            c.cut = true;
            return;
        }
        ++c.count;
    }
    void paint() {
        if (current >= 0 && !column[static_cast<std::size_t>(current)].cut) {
            ++samples.back().painted;
        }
    }
    // The march ended with `row` the next row it would have painted.
    void end(int row, Close how) {
        if (current < 0) return;
        TracedColumn& c = column[static_cast<std::size_t>(current)];
        c.close = how;
        c.background_rows = row + 1;
    }
};

// The trace the frame loop hands render_view while someone looks; the plan
// reads it. One per process, like the window.
Trace& frame_trace();

// The plan drawn from the world and the trace, and the trace as JSON
// (voxelmouse/plan.cpp).
extern const graphics::plan::Program plan_program;

// The slice along column x's ray (one the trace holds), in the plan's
// square: the terrain under the ray, the eye, and the lines of the column's
// runs' rows (runs: that column's, as plan_program.runs gives them). The
// frame it was drawn in.
graphics::plan::Slice draw_slice(graphics::plan::Canvas& canvas, const Trace& trace, int x,
                                 const graphics::plan::ColumnRuns& runs);

}  // namespace voxelmouse

// The voxel renderer at full resolution: one ray per pixel column marches
// over the height map, painting pixels from the lowest drawn row upward while
// its sample lies below the terrain surface. Nothing paints the sky: it keeps
// the cleared background.
#include <cmath>
#include <cstdint>

#include "common/common.h"
#include "graphics/window.h"
#include "voxelmouse/trace.h"
#include "voxelmouse/voxelmouse.h"

namespace voxelmouse {

namespace {

// The position is never wrapped, so a ray can lie anywhere; the cell of a
// position past any integer range is 0 (common::truncated_cell). A march
// covers under 1000 units (at most 259 samples of under 3), so from a viewer
// within 2^61 of the origin, which no drive reaches, its samples stay where
// the plain truncation is defined (common::near_cell), and the checked one is
// needed only beyond.
constexpr double far_out = 0x1p61;

// The level and colour of the cell a sample lies in: one lookup in the
// world's cells, the height and colour maps side by side, the level already
// a double, instead of a lookup in each map and a conversion.
template <int (*cell_of)(double)>
Cell sample_at(const World& world, double ray_x, double ray_y) {
    return world.cells[cell_of(ray_x)][cell_of(ray_y)];
}

// Intended: the lift applied when the ray moves up a row is row_drop, which
// lags one step behind the distance marched (0 at the first step).
//
// The cell of each step is looked up one step ahead, before the pixels of
// the step before are painted: the horizontal walk does not depend on them,
// and so the test of the next step does not wait for the lookup after the
// loop of pixels ends. The samples, and every sum, are those of the plain
// march.
//
// Most of a march's time goes where the terrain decides whether a step
// paints, and how many rows, which the processor often guesses wrong. The
// test that starts a step's rows and the test that goes on with them are two
// branches here, each guessed on its own: measured side by side, the march
// took about 6 % less time than with the one test of a while loop. row_drop
// grows before the rows are painted, which lift the ray by the value it had
// (about 1 % more). Both keep the plain march's operations, in its order.
//
// The column's place in the page is worked out once (pixel_column), not at
// each pixel. Flattened: the window layer's calls are inlined into the march
// whatever the link-time optimiser has left of the whole program's inlining
// budget (with the plans in, plot_pixel was called, 7 % slower). When the
// column's pixels are all stored directly (a hidden palette page: rows 0 ..
// max_y - 1 within pixels.rows), the march is told so, and plot_pixel's test
// of the row drops out of the loop of pixels.
template <int (*cell_of)(double), bool rows_inside, class Sink>
[[gnu::flatten]] void march_with_lagging_lift(const World& world, const Viewer& viewer,
                                              const FrameValues& f,
                                              const graphics::PixelColumn& pixels, double dir_x,
                                              double dir_y, Sink& trace) {
    const double pixel_slope = f.pixel_slope;
    const double far_limit = f.far_limit;
    double ray_x = viewer.pos_x;
    double ray_y = viewer.pos_y;
    double ray_z = viewer.eye_level;
    double ray_slope = f.start_slope;
    int row = f.max_y - 1;  // the last pixel row is never painted
    double row_drop = 0;
    ray_x += dir_x;
    ray_y += dir_y;
    Cell next = sample_at<cell_of>(world, ray_x, ray_y);
    while (row_drop <= far_limit) {
        ray_z += ray_slope;
        const Cell here = next;
        trace.sample(ray_x, ray_y, ray_z, here.level, here.colour, row);
        ray_x += dir_x;
        ray_y += dir_y;
        next = sample_at<cell_of>(world, ray_x, ray_y);
        const double lift = row_drop;  // what each row of this step lifts the ray by
        row_drop += pixel_slope;
        if (ray_z > here.level) {  // the sample lies below the surface
            do {
                if constexpr (rows_inside) {
                    if (static_cast<unsigned>(row) >= pixels.rows) __builtin_unreachable();
                }
                graphics::plot_pixel(pixels, row, here.colour);
                trace.paint();
                row -= 1;
                ray_slope -= pixel_slope;
                ray_z -= lift;
                // Rows above the top edge show nothing, so the column ends
                // here. This also ends the loop at the first step, where the
                // lift is still 0: with the eye low and the view steep, a
                // first sample below a dome top would never rise.
                if (row < 0) {
                    trace.end(row, Close::top);
                    return;
                }
            } while (ray_z > here.level);
        }
    }
    trace.end(row, Close::limit);
}

// The trace points when nobody looks: each compiles to nothing, so the
// renderer below is the same machine code as with no trace at all.
struct NoTrace {
    void start(const World&, const Viewer&, const FrameValues&) {}
    void march(int, double, double) {}
    void sample(double, double, double, double, std::uint32_t, int) {}
    void paint() {}
    void end(int, Close) {}
};

template <class Sink>
void render(const World& world, const Viewer& viewer, const FrameValues& f, Sink& trace) {
    trace.start(world, viewer, f);
    const double c = std::cos(viewer.view_angle);
    const double s = std::sin(viewer.view_angle);
    // Column k advances by (c, s) + (1 - k * pixel_slope) (s, -c) per step:
    // the view is 90 degrees wide, its middle column looking along the heading.
    double dir_x = c + s;
    const double dir_x_step = -s * f.pixel_slope;
    double dir_y = s - c;
    const double dir_y_step = f.pixel_slope * c;
    const bool near = std::fabs(viewer.pos_x) < far_out && std::fabs(viewer.pos_y) < far_out;
    for (int column = 0; column < f.max_x; ++column) {  // the last pixel column is never painted
        trace.march(column, dir_x, dir_y);
        const graphics::PixelColumn pixels = graphics::pixel_column(column);
        // Rows max_y - 1 down to 0 are the most a march paints.
        const bool rows_inside = f.max_y <= static_cast<int>(pixels.rows);
        if (near && rows_inside) {
            march_with_lagging_lift<common::near_cell, true>(world, viewer, f, pixels, dir_x, dir_y,
                                                             trace);
        } else if (near) {
            march_with_lagging_lift<common::near_cell, false>(world, viewer, f, pixels, dir_x,
                                                              dir_y, trace);
        } else {
            march_with_lagging_lift<common::truncated_cell, false>(world, viewer, f, pixels, dir_x,
                                                                   dir_y, trace);
        }
        dir_x += dir_x_step;
        dir_y += dir_y_step;
    }
}

// The traced frame kept out of line, so that the frame loop around the
// untraced one stays as it was with no trace at all.
[[gnu::noinline]] void render_traced(const World& world, const Viewer& viewer, const FrameValues& f,
                                     Trace& trace) {
    render(world, viewer, f, trace);
}

}  // namespace

void render_view(const World& world, const Viewer& viewer, const FrameValues& f, Trace* trace) {
    if (trace != nullptr) {
        render_traced(world, viewer, f, *trace);
        return;
    }
    NoTrace none;
    render(world, viewer, f, none);
}

}  // namespace voxelmouse

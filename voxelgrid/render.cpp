// The voxel renderer: one ray per big-pixel column marches 129 steps over the
// height map, stacking big pixels from the bottom row upward while its sample
// lies below the terrain surface; what is left above is black sky.
#include <cmath>
#include <cstdint>

#include "common/common.h"
#include "voxelgrid/trace.h"
#include "voxelgrid/voxelgrid.h"

namespace voxelgrid {

namespace {

using common::near_cell;
using common::plot_block;

// pixel_slope (voxelgrid.h): the change of ray direction from one column to
// the next and of ray slope from one row to the next.
// A column's march ends once row_drop exceeds this.
constexpr double far_limit = pixel_slope * 2 * 64;
// Level gained per step by the ray of the bottom row 199: level with the
// eye 150 rows up, on horizon_row.
constexpr double start_slope = pixel_slope * 3 * 200 / 4;
static_assert(3 * 200 / 4 == rows - 1 - horizon_row);

constexpr int bottom_row = rows - 1;

// The number of steps a column takes, with row_drop summed in doubles.
constexpr int march_steps() {
    double row_drop = 0;
    int steps = 0;
    do {
        ++steps;
        row_drop += pixel_slope;
    } while (!(row_drop > far_limit));
    return steps;
}
static_assert(march_steps() == 129, "every column marches 129 steps");
// At the first step row_drop is still 0, so an inner loop there would lift
// nothing and never end; the fixed eye (level 40) keeps that first sample
// above the highest terrain.
static_assert(Viewer{}.eye_level + start_slope < dome_top_level);

// The level and colour of the cell a sample lies in.
struct Sample {
    double level;
    std::uint8_t colour;
};

Sample sample_at(const World& world, double ray_x, double ray_y) {
    // The viewer is kept within 0..63 and a march covers under 200 units,
    // so a sample is never far from the map.
    const int cell_x = near_cell(ray_x);
    const int cell_y = near_cell(ray_y);
    return {static_cast<double>(world.height_map[cell_x][cell_y]),
            world.colour_map[cell_x][cell_y]};
}

// Intended: the lift applied when the ray moves up a row is row_drop, which
// lags one step behind the distance marched ((k - 1) * pixel_slope at the
// k-th step, 0 at the first). Returns the next row to paint.
//
// The cell of each step is looked up one step ahead, before the big pixels
// of the step before are painted: the horizontal walk does not depend on
// them, and so the test of the next step does not wait for the lookup after
// the loop of big pixels ends. The samples, and every sum, are those of the
// plain march.
template <class Sink>
int march_with_lagging_lift(const World& world, const Viewer& viewer, int column, double dir_x,
                            double dir_y, Sink& trace) {
    double ray_x = viewer.pos_x;
    double ray_y = viewer.pos_y;
    double ray_z = viewer.eye_level;
    double ray_slope = start_slope;
    int row = bottom_row;
    double row_drop = 0;
    ray_x += dir_x;
    ray_y += dir_y;
    Sample next = sample_at(world, ray_x, ray_y);
    do {
        ray_z += ray_slope;
        const Sample here = next;
        trace.sample(ray_x, ray_y, ray_z, here.level, here.colour, row);
        ray_x += dir_x;
        ray_y += dir_y;
        next = sample_at(world, ray_x, ray_y);
        while (ray_z > here.level) {  // the sample lies below the surface
            plot_block(column, row, here.colour);
            trace.paint();
            row -= 1;
            ray_z -= row_drop;
            ray_slope -= pixel_slope;
        }
        row_drop += pixel_slope;
    } while (!(row_drop > far_limit));
    return row;
}

void paint_sky(int column, int row) {
    for (; row >= 0; --row) plot_block(column, row, sky_colour);
}

// The trace points when nobody looks: each compiles to nothing, so the
// renderer below is the same machine code as with no trace at all.
struct NoTrace {
    void start(const World&, const Viewer&) {}
    void march(int, double, double) {}
    void sample(double, double, double, double, std::uint8_t, int) {}
    void paint() {}
    void sky(int) {}
};

template <class Sink>
void render(const World& world, const Viewer& viewer, Sink& trace) {
    trace.start(world, viewer);
    const double a = viewer.view_angle;
    // Column c advances by (cos a, sin a) + (1 - c / 160) (sin a, -cos a) per
    // step: column 0 looks along a - 45 degrees, column 160 along a.
    double dir_x = std::sin(a) + std::cos(a);
    const double dir_x_step = -pixel_slope * std::sin(a);
    double dir_y = std::sin(a) - std::cos(a);
    const double dir_y_step = std::cos(a) * pixel_slope;
    for (int column = 0; column < columns; ++column) {
        trace.march(column, dir_x, dir_y);
        const int row = march_with_lagging_lift(world, viewer, column, dir_x, dir_y, trace);
        dir_x += dir_x_step;
        dir_y += dir_y_step;
        trace.sky(row);
        paint_sky(column, row);
    }
}

}  // namespace

void render_view(const World& world, const Viewer& viewer, Trace* trace) {
    if (trace != nullptr) {
        render(world, viewer, *trace);
        return;
    }
    NoTrace none;
    render(world, viewer, none);
}

}  // namespace voxelgrid

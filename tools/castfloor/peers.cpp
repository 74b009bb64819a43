// The peers, written the plain way: each is the program's description turned
// into loops, storing every pixel where it belongs.
#include "tools/castfloor/peers.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "graphics/canvas/canvas.h"
#include "graphics/canvas/random.h"
#include "graphics/memory/backend.h"
#include "graphics/window.h"

namespace castfloor {

namespace {

// The drawing call's big pixel: pixels 2x..2x + 2 by 2y..2y + 2, those
// inside the page.
void full_square(Page& page, int x, int y, std::uint8_t colour) {
    // Neighbouring big pixels share an edge row and column, so the one stored later wins there;
    // only the upper bounds are tested, e.g. x = 319 covers columns 638..640 and column 640 is
    // dropped on a 640-wide page.
    for (int py = 2 * y; py <= 2 * y + 2; ++py) {
        for (int px = 2 * x; px <= 2 * x + 2; ++px) {
            if (px < page.width && py < page.height) {
                page.pixels[static_cast<std::size_t>(py * page.width + px)] = colour;
            }
        }
    }
}

// The floor's big pixel: its 2 x 2 square alone, always inside the page.
void bare_square(Page& page, int x, int y, std::uint8_t colour) {
    // p is the block's top-left pixel and p[page.width] the same column one row down; nothing is
    // clipped, so 2x + 1 must stay below width and 2y + 1 below height, as 320 x 240 big pixels on
    // a 640 x 480 page do.
    std::uint8_t* p = &page.pixels[static_cast<std::size_t>(2 * y * page.width + 2 * x)];
    p[0] = colour;
    p[1] = colour;
    p[page.width] = colour;
    p[page.width + 1] = colour;
}

// The square kind is a template argument, so the per-pixel calls carry no runtime branch; the
// runtime choice is made once per frame in blockcast_frame and voxelgrid_frame.
template <Square square>
void big_pixel(Page& page, int x, int y, std::uint8_t colour) {
    if constexpr (square == Square::full) {
        full_square(page, x, y, colour);
    } else {
        bare_square(page, x, y, colour);
    }
}

// Returns -1, 0 or 1; a ray component of exactly zero gives 0, so mx or my is then never moved by
// the walk.
int sign(double v) {
    if (v < 0) return -1;
    if (v > 0) return 1;
    return 0;
}

// One ray per column, walked through the map cell by cell; t decides which
// grid line comes next (t < 0: a line of constant x).
template <Square square>
void blockcast_view(const blockcast::World& world, const blockcast::Viewer& viewer,
                    BlockcastCarry& carry, Page& page) {
    const double a = viewer.view_angle;
    // The rays sweep from (cos a + sin a, sin a - cos a) to (cos a - sin a, sin a + cos a) in 320
    // equal steps: the view direction plus a sideways offset from -1 to +1, a 90-degree field;
    // starting half a step in (dX / 2) aims each ray at its column's centre.
    const double dX = std::sin(a) * (-2) / 320;
    double rx = (std::cos(a) + std::sin(a)) + dX / 2;
    const double dY = std::cos(a) * 2 / 320;
    double ry = (std::sin(a) - std::cos(a)) + dY / 2;
    for (int x = 0; x < 320; ++x) {
        int mx = static_cast<int>(std::trunc(viewer.pos_x));
        const int sx = sign(rx);
        const double abs_rx = std::fabs(rx);
        // fx is the fraction of a cell left to the next x grid line in the ray's direction, e.g.
        // pos_x = 3.25 gives 0.25 moving toward smaller x and 0.75 toward larger x; fy is the same
        // for y.
        double fx = viewer.pos_x - mx;
        if (sx > 0) fx = 1 - fx;
        int my = static_cast<int>(std::trunc(viewer.pos_y));
        const int sy = sign(ry);
        const double abs_ry = std::fabs(ry);
        double fy = viewer.pos_y - my;
        if (sy > 0) fy = 1 - fy;
        // t compares fx / |rx| with fy / |ry|, the ray lengths to the next x and y lines, both
        // multiplied by |rx| * |ry| to avoid a division; crossing an x line adds |ry| because the
        // next one is a whole cell further, crossing a y line subtracts |rx|.
        double t = abs_ry * fx - abs_rx * fy;
        double hx = 0, hy = 0;
        int u = 0;
        for (;;) {
            if (t < 0) {
                mx = mx + sx;
                // The walk has no step limit: it ends only on a nonzero map cell, so the viewer
                // must be enclosed by walls.
                if (world.block_map[mx][my] != 0) {
                    hx = mx;
                    if (sx < 0) hx = hx + 1;
                    // hx is the crossed grid line (the cell's far edge when moving toward smaller
                    // x) and hy follows from the ray's slope; u is the hit's fractional position
                    // along the wall times 64, so 0..63, reversed on the sx < 0 faces here and on
                    // the sy > 0 faces below.
                    hy = (hx - viewer.pos_x) * ry / rx + viewer.pos_y;
                    u = static_cast<int>((hy - std::trunc(hy)) * 64);
                    if (sx < 0) u = 63 - u;
                    break;
                }
                t = t + abs_ry;
            } else {
                my = my + sy;
                if (world.block_map[mx][my] != 0) {
                    hy = my;
                    if (sy < 0) hy = hy + 1;
                    hx = (hy - viewer.pos_y) * rx / ry + viewer.pos_x;
                    u = static_cast<int>((hx - std::trunc(hx)) * 64);
                    if (sy > 0) u = 63 - u;
                    break;
                }
                t = t - abs_rx;
            }
        }
        // Measured along the view direction (cos a, sin a), not along the ray, so a flat wall
        // square to the view gets one height in every column.
        const double dist = (hx - viewer.pos_x) * std::cos(a) + (hy - viewer.pos_y) * std::sin(a);
        // The ray is advanced before the span is built; the span uses only dist and this column's
        // u and block.
        rx = rx + dX;
        ry = ry + dY;
        if (dist > 0) {
            // For dist = 2 and eye_offset = 0: h = 64, top = 88, bottom = 152, tex_step = 1, so
            // rows 89..151 take texture rows 62 down to 0.
            const double h = 128 / dist;
            carry.top = static_cast<int>(std::trunc(120 - (viewer.eye_offset + 0.5) * h));
            carry.bottom = static_cast<int>(std::trunc(carry.top + h));
            carry.tex_step = 64 / h;
        }
        // The cell where the walk stopped; its value selects the wall texture.
        const int block = world.block_map[mx][my];
        // 240 rows of big pixels cover the page's 480 rows; rows up to top and rows from bottom on
        // take fixed palette indices.
        for (int y = 0; y < 240; ++y) {
            if (y <= carry.top) {
                big_pixel<square>(page, x, y, 191);
            } else if (y < carry.bottom) {
                // v counts up from the wall's bottom edge, so texture row 0 lands just above
                // bottom; since bottom - y never exceeds h - 1, v stays below 63.
                const int v = static_cast<int>((carry.bottom - y) * carry.tex_step - 1);
                big_pixel<square>(page, x, y, world.wall_textures[block][u][v]);
            } else {
                big_pixel<square>(page, x, y, 232);
            }
        }
    }
}

// One ray per column marches 129 steps, painting big pixels from the bottom
// row upward while its sample lies below the surface; the lift applied on
// moving up a row is row_drop, one step behind the distance marched. Black
// above.
template <Square square>
void voxelgrid_view(const voxelgrid::World& world, const voxelgrid::Viewer& viewer, Page& page) {
    // pixel_slope is 2 / 320, the sideways step between adjacent rays; far_limit is 0.8 and
    // row_drop grows 0.00625 a step, giving 129 steps; start_slope is 150 pixel slopes, 0.9375.
    const double pixel_slope = 0.00625;
    const double far_limit = pixel_slope * 2 * 64;
    const double start_slope = pixel_slope * 3 * 200 / 4;
    const double a = viewer.view_angle;
    double dir_x = std::sin(a) + std::cos(a);
    const double dir_x_step = -pixel_slope * std::sin(a);
    double dir_y = std::sin(a) - std::cos(a);
    const double dir_y_step = std::cos(a) * pixel_slope;
    for (int column = 0; column < 320; ++column) {
        double ray_x = viewer.pos_x;
        double ray_y = viewer.pos_y;
        double ray_z = viewer.eye_level;
        double ray_slope = start_slope;
        // Big-pixel row 199 is the bottom row drawn; row only moves up from here.
        int row = 199;
        double row_drop = 0;
        do {
            ray_x += dir_x;
            ray_y += dir_y;
            ray_z += ray_slope;
            // & 63 wraps the cell index into 0..63, negative coordinates included, so the 64 x 64
            // maps repeat in every direction.
            const int cell_x = static_cast<int>(ray_x) & 63;
            const int cell_y = static_cast<int>(ray_y) & 63;
            // One sample can paint several rows: each row up lowers ray_z by the current row_drop
            // and the slope of all later steps by one pixel_slope, until the sample no longer lies
            // below the surface; on the first step row_drop is 0, so only the slope changes.
            while (ray_z > world.height_map[cell_x][cell_y]) {
                big_pixel<square>(page, column, row, world.colour_map[cell_x][cell_y]);
                row -= 1;
                ray_z -= row_drop;
                ray_slope -= pixel_slope;
            }
            row_drop += pixel_slope;
        } while (!(row_drop > far_limit));
        dir_x += dir_x_step;
        dir_y += dir_y_step;
        // Rows the march never reached are filled with index 0.
        while (row >= 0) {
            big_pixel<square>(page, column, row, 0);
            row -= 1;
        }
    }
}

}  // namespace

// Maps the runtime Square onto one of the two compiled views; the carry passes through so the next
// column and frame see its last span.
void blockcast_frame(const blockcast::World& world, const blockcast::Viewer& viewer,
                     BlockcastCarry& carry, Page& page, Square square) {
    if (square == Square::full) {
        blockcast_view<Square::full>(world, viewer, carry, page);
    } else {
        blockcast_view<Square::bare>(world, viewer, carry, page);
    }
}

// Same dispatch for voxelgrid, which keeps nothing between columns or frames.
void voxelgrid_frame(const voxelgrid::World& world, const voxelgrid::Viewer& viewer, Page& page,
                     Square square) {
    if (square == Square::full) {
        voxelgrid_view<Square::full>(world, viewer, page);
    } else {
        voxelgrid_view<Square::bare>(world, viewer, page);
    }
}

// The page is cleared, then one ray per pixel column (the last is left out)
// marches 257 steps, painting pixels from row 598 upward while its sample lies
// below the surface, with the same lagging lift. Rows above the top edge
// show nothing.
void voxelmouse_frame(const voxelmouse::World& world, const voxelmouse::Viewer& viewer,
                      int pointer_y, Page& page) {
    // Clearing leaves 0 in the last column, in the bottom row and in every row a ray does not
    // reach, since the march stores only the rows it paints.
    std::memset(page.pixels.data(), 0, page.pixels.size());
    // For 800 x 600 these are 799 and 599; rays cover columns 0..798 and painting starts at row
    // 598.
    const int max_x = page.width - 1, max_y = page.height - 1;
    // start_slope works out to (599 - pointer_y) * pixel_slope, e.g. pointer_y = 299 gives 300
    // pixel slopes and pointer_y = 599 gives 0.
    const double horizon_offset = pointer_y - max_y / 2.0;
    const double pixel_slope = 2.0 / max_x;
    // row_drop grows one pixel_slope per step from 0, so the march takes 257 steps.
    const double far_limit = 256 * pixel_slope;
    const double start_slope = (max_y / 2.0 - horizon_offset) * pixel_slope;
    const double c = std::cos(viewer.view_angle);
    const double s = std::sin(viewer.view_angle);
    double dir_x = c + s;
    const double dir_x_step = -s * pixel_slope;
    double dir_y = s - c;
    const double dir_y_step = pixel_slope * c;
    for (int column = 0; column < max_x; ++column) {
        double ray_x = viewer.pos_x;
        double ray_y = viewer.pos_y;
        double ray_z = viewer.eye_level;
        double ray_slope = start_slope;
        int row = max_y - 1;
        double row_drop = 0;
        while (row_drop <= far_limit) {
            ray_x += dir_x;
            ray_y += dir_y;
            ray_z += ray_slope;
            const int cell_x = static_cast<int>(ray_x) & 63;
            const int cell_y = static_cast<int>(ray_y) & 63;
            // row >= 0 ends painting at the top edge while the march runs its remaining steps.
            while (row >= 0 && ray_z > world.height_map[cell_x][cell_y]) {
                page.pixels[static_cast<std::size_t>(row * page.width + column)] =
                    static_cast<std::uint8_t>(world.colour_map[cell_x][cell_y]);
                row -= 1;
                ray_slope -= pixel_slope;
                ray_z -= row_drop;
            }
            row_drop += pixel_slope;
        }
        dir_x += dir_x_step;
        dir_y += dir_y_step;
    }
}

namespace {

// Runs the program's own frames over the script, keeping where its viewer
// stood when each frame was drawn.
template <class State, class Scene, class Keep>
void record_with(const graphics::Script& script, long frames, std::uint64_t seed, Scene& scene,
                 void (*start_up)(State&), bool (*frame)(State&), Keep keep) {
    // The seed is fixed before the run starts, so any numbers start_up and the frames draw from
    // the graphics generator follow it.
    graphics::fix_random_seed(seed);
    graphics::memory::start_run(script, -1);
    auto state = std::make_unique<State>();
    start_up(*state);
    // The world is copied once, after start_up; changes a frame makes to state->world later are
    // not kept.
    scene.world = state->world;
    for (long i = 0; i < frames; ++i) {
        // Copied before frame() runs, so path[i] is the viewer frame i drew from, not where frame
        // i left it.
        const auto viewer = state->viewer;
        frame(*state);
        keep(viewer, *state);
    }
    // Closed once all frames have been kept.
    graphics::close_window();
}

}  // namespace

void record(const graphics::Script& script, long frames, std::uint64_t seed,
            BlockcastScene& scene) {
    // Reserved for one viewer per frame so the pushes do not reallocate.
    scene.path.reserve(static_cast<std::size_t>(frames));
    record_with<blockcast::State>(
        script, frames, seed, scene, blockcast::start_up, blockcast::frame,
        [&](const blockcast::Viewer& v, const blockcast::State&) { scene.path.push_back(v); });
}

void record(const graphics::Script& script, long frames, std::uint64_t seed,
            VoxelgridScene& scene) {
    scene.path.reserve(static_cast<std::size_t>(frames));
    record_with<voxelgrid::State>(
        script, frames, seed, scene, voxelgrid::start_up, voxelgrid::frame,
        [&](const voxelgrid::Viewer& v, const voxelgrid::State&) { scene.path.push_back(v); });
}

void record(const graphics::Script& script, long frames, std::uint64_t seed,
            VoxelmouseScene& scene) {
    // pointer_y grows in step with path: entry i is the pointer row held by the state after frame
    // i.
    scene.path.reserve(static_cast<std::size_t>(frames));
    scene.pointer_y.reserve(static_cast<std::size_t>(frames));
    record_with<voxelmouse::State>(script, frames, seed, scene, voxelmouse::start_up,
                                   voxelmouse::frame,
                                   [&](const voxelmouse::Viewer& v, const voxelmouse::State& s) {
                                       scene.path.push_back(v);
                                       scene.pointer_y.push_back(s.frame.pointer_y);
                                   });
}

}  // namespace castfloor

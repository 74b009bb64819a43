// Peers: blockcast's, voxelgrid's and voxelmouse's own work done plainly, to
// set each program's speed beside. A peer draws the program's picture from
// the program's world over the program's camera path, with the technique the
// program describes, written as a first attempt would be: no reordering, no
// batching, no window layer. It stores straight into an 8-bit page of the
// program's size, a big pixel as the program's drawing call defines it (the
// 3 x 3 square from (2x, 2y), both corners included, clipped to the page).
// The floor is the same peer storing only the bare 2 x 2 square of each big
// pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "blockcast/blockcast.h"
#include "graphics/shell/script.h"
#include "voxelgrid/voxelgrid.h"
#include "voxelmouse/voxelmouse.h"

namespace castfloor {

// A page of palette indices, row after row, width bytes to a row.
struct Page {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    Page(int w, int h)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
    std::uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// How a peer stores a big pixel: the drawing call's 3 x 3 square, or the
// floor's bare 2 x 2.
enum class Square { full, bare };

// What blockcast keeps from one column to the next, and from frame to frame:
// the wall span, for a column whose hit lies at distance 0 or behind.
struct BlockcastCarry {
    int top = 0, bottom = 0;
    double tex_step = 0;
};

// One frame of blockcast's view (640 x 480 page).
void blockcast_frame(const blockcast::World& world, const blockcast::Viewer& viewer,
                     BlockcastCarry& carry, Page& page, Square square);
// One frame of voxelgrid's view (640 x 480 page).
void voxelgrid_frame(const voxelgrid::World& world, const voxelgrid::Viewer& viewer, Page& page,
                     Square square);
// One frame of voxelmouse's view (800 x 600 page), cleared first; pointer_y
// is the pointer's row the frame was drawn with.
void voxelmouse_frame(const voxelmouse::World& world, const voxelmouse::Viewer& viewer,
                      int pointer_y, Page& page);

// A program's world and where its viewer stood at each frame, taken by
// running the program itself on the memory backend over a script.
struct BlockcastScene {
    blockcast::World world;
    std::vector<blockcast::Viewer> path;
};
struct VoxelgridScene {
    voxelgrid::World world;
    std::vector<voxelgrid::Viewer> path;
};
struct VoxelmouseScene {
    voxelmouse::World world;
    std::vector<voxelmouse::Viewer> path;
    std::vector<int> pointer_y;
};
void record(const graphics::Script& script, long frames, std::uint64_t seed, BlockcastScene& scene);
void record(const graphics::Script& script, long frames, std::uint64_t seed, VoxelgridScene& scene);
void record(const graphics::Script& script, long frames, std::uint64_t seed,
            VoxelmouseScene& scene);

}  // namespace castfloor

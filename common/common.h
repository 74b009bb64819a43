// Routines the programs share in source.
#pragma once

#include <cassert>
#include <cstdint>
#include <tuple>

#include "graphics/window.h"

namespace common {

// Round(v): the nearest integer, ties to even (the default rounding mode).
double round_half_even(double v);

// A 16-bit field: the value wraps as the field does (well defined in C++20).
inline std::int16_t to_int16(std::int32_t v) {
    return static_cast<std::int16_t>(v);
}

// One big pixel of the 320 x 240 logical screen: a solid fill in that palette
// colour, then fill_rect(2x, 2y, 2x + 2, 2y + 2). The rectangle includes both
// corners, so it covers 3 x 3 pixels; painting big pixels left to right and
// top to bottom leaves each one visible as its 2 x 2 square. The pixel
// coordinates are handed to the window as signed 16-bit values.
//
// Inline here, so that it is inlined into each renderer when that is
// compiled: left to the link-time optimiser, whether a renderer got it
// depended on how much of the whole program's inlining budget other code had
// used first (with the plans in, bspcast's draw_node called it, 13 % slower).
// The window's coordinates are 16-bit: each wraps as a 16-bit field does.
// 2x + 2 wrapped is x1 + 2 wrapped; written so, the window layer sees that
// the square is 3 x 3 without a subtraction.
inline void plot_block(std::int32_t x, std::int32_t y, std::uint8_t colour) {
    graphics::set_fill(1, colour);
    const std::int16_t x1 = to_int16(2 * x), y1 = to_int16(2 * y);
    graphics::fill_rect(x1, y1, to_int16(x1 + 2), to_int16(y1 + 2));
}

// The page flip every program makes with the same three calls: the drawing
// page becomes draw_page, draw_page turns over to the other page, and that
// page is shown.
void flip_pages(int& draw_page);

// The flip, then the page now being drawn is cleared to the background: for
// the programs whose frame starts with the flip.
void flip_and_clear(int& draw_page);

// True while the key with that virtual-key code is held.
bool key_held(int code);

// -1, 0 or 1 by the sign of v (0 for a NaN).
int sign_of(double v);

// The larger (smaller) of two reals; on a tie, including +0 against -0, and
// whenever the comparison is false because of a NaN, the second argument.
double max_real(double a, double b);
double min_real(double a, double b);

// The floor-and-domes terrain of the two voxel height-map programs: a 64 x 64
// grid that repeats without end, x the first index. Levels are measured
// downward: 64 on the floor, 49..62 on the two domes of radius 15 whose tops
// (level 49) are on cells (16, 48) and (48, 16).
constexpr int terrain_size = 64;

// How a dome cell's colour (x + y) / 2 becomes a palette index. The two
// programs differ here, and it shows: cell (15, 48) is colour 31 truncated,
// 32 rounded.
enum class DomeColour { truncated, rounded_half_even };

struct TerrainCell {
    std::int32_t level;   // downward: 64 floor, 49..62 dome
    std::int32_t colour;  // palette index: 83..93 floor, 21..42 dome
};

TerrainCell terrain_cell(int x, int y, DomeColour dome_colour);

// Fills a program's height map and colour map (each [x][y], of whatever
// integer type the program keeps them in) with the terrain.
template <class Map>
void build_terrain(Map& height_map, Map& colour_map, DomeColour dome_colour) {
    static_assert(std::tuple_size_v<Map> == terrain_size &&
                  std::tuple_size_v<typename Map::value_type> == terrain_size);
    using Value = typename Map::value_type::value_type;
    for (int x = 0; x < terrain_size; ++x) {
        for (int y = 0; y < terrain_size; ++y) {
            const TerrainCell cell = terrain_cell(x, y, dome_colour);
            height_map[x][y] = static_cast<Value>(cell.level);
            colour_map[x][y] = static_cast<Value>(cell.colour);
        }
    }
}

// The terrain cell of a position: trunc toward zero, then the low six bits of
// the two's-complement integer, so cell 0 covers -1 < X < 1, twice as wide as
// every other cell. Intended. A position beyond 2^63, where the conversion
// would be undefined, is a multiple of 64 as every double that large is: its
// cell is 0.
int truncated_cell(double v);

// The same for a position known to lie within 2^62 of the origin, where the
// conversion is always defined: the plain truncation, with no range check.
inline int near_cell(double v) {
    assert(v > -0x1p62 && v < 0x1p62);
    return static_cast<int>(static_cast<std::int64_t>(v) & (terrain_size - 1));
}

}  // namespace common

// voxelmouse: the floor-and-domes height map at full window resolution,
// steered by the mouse alone; any typed key ends it ("RAY CASTING CU VOXELI").
#pragma once

#include <array>
#include <cstdint>

#include "graphics/window.h"

namespace voxelmouse {

constexpr int map_size = 64;
constexpr double mouse_gain = 0.1;
constexpr double eye_limit = 48;  // the eye stays in -48..48
// Where the picture takes the pointer to be until the first mouse event: the
// pointer reads (0, 0) until then, which would spin the view and rush it on.
constexpr std::uint16_t resting_pointer_x = 400, resting_pointer_y = 300;

// map[x][y]: the unit cell x <= X < x + 1, y <= Y < y + 1 of the plane.
using Map = std::array<std::array<std::int32_t, map_size>, map_size>;

// A cell as the renderer's march reads it: the height map's level, already
// a double, beside the colour map's index, so that a step makes one lookup.
struct Cell {
    double level = 0;
    std::uint32_t colour = 0;
};
using Cells = std::array<std::array<Cell, map_size>, map_size>;

// Levels are measured downward: a larger level is lower.
struct World {
    Map height_map{};  // level of the surface: 64 floor, 49..62 dome
    Map colour_map{};  // palette index: 83..93 floor, 22..42 dome
    Cells cells{};     // the two maps side by side (build_cells)
};

// Fills world.cells from the height and colour maps; called whenever the
// maps are built.
void build_cells(World& world);

struct Viewer {
    double pos_x = 0, pos_y = 0;  // map units; not wrapped (the grid repeats)
    double view_angle = 0;        // radians; never reduced
    double eye_level = 40;        // downward axis
};

// The values of one frame, taken from the pointer and the window size.
struct FrameValues {
    bool pointer_seen = false;  // a mouse event has come; until then nothing moves
    std::uint16_t pointer_x = 0, pointer_y = 0, pointer_buttons = 0;
    int max_x = 0, max_y = 0;   // pixels, as read this frame
    double horizon_offset = 0;  // pixel rows of the pointer below the middle
    double pixel_slope = 0;     // change of ray direction per column and slope per row
    double far_limit = 0;       // a column's march ends once row_drop exceeds it
    double start_slope = 0;     // slope of the ray of the lowest drawn row
};

struct State {
    World world;
    Viewer viewer;
    FrameValues frame;
    int draw_page = 0;
};

// Opens the window, builds the maps, places the viewer.
void start_up(State& state);
// One pass of the frame loop: flip, clear, mouse, draw, move and turn; false
// once a typed key ended it.
bool frame(State& state);
// Reads the pointer and derives this frame's values from it; before the
// first mouse event the pointer is taken to be at (400, 300).
FrameValues read_pointer();
struct Trace;  // voxelmouse/trace.h: what a frame's marches did, for the plan

// Paints the terrain into the drawing page, pixel columns 0..max_x - 1 and
// rows up to max_y - 1; the rest keeps what the page held. With a trace,
// also records there what each column's march did.
void render_view(const World& world, const Viewer& viewer, const FrameValues& frame,
                 Trace* trace = nullptr);
// Its title, what it shows and its controls: --help prints them, F1 shows
// the controls over the window.
extern const graphics::ProgramInfo info;

// The whole program.
int run();

}  // namespace voxelmouse

// bspcast: walls read from "bigcastl.txt", drawn back to front in the order
// of the BSP tree stored in that file, with a plan-view overlay, inertia,
// sliding collision, head bob and a jump ("RAYCASTING PRIN BSP").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/window.h"

#include "bspcast/map_file.h"
#include "io/checked_io.h"

namespace bspcast {

using Wall = map_file::WallRecord;
using BspNode = map_file::NodeRecord;
constexpr int max_walls = map_file::max_walls;

// The view: big-pixel columns 0..317, rows 1..172. centre_x is also the
// projection scale for widths and heights.
constexpr std::int16_t screen_w = 318, screen_h = 172;
constexpr std::int16_t centre_x = screen_w / 2, centre_y = screen_h / 2;  // 159, 86

// The map model, filled once by load_map and read-only afterwards.
struct Map {
    std::int16_t wall_count = 0;                 // walls and nodes loaded, 0..100
    double pos_x = 0, pos_y = 0;                 // viewer start, map units
    std::int16_t view_angle = 0;                 // viewer start heading, whole degrees
    std::array<BspNode, max_walls + 1> nodes{};  // 1..100; node 1 is the root; [0] unused
    std::int16_t root = 1;  // node where the tree walk starts; 0 = nothing to draw
    std::array<Wall, max_walls> walls{};
};

// The viewer and its motion: everything the keys, the bob and the jump change.
struct Viewer {
    double pos_x = 0, pos_y = 0;    // map units
    std::int16_t view_angle = 0;    // whole degrees; looking along (-sin, -cos)
    double vel_x = 0, vel_y = 0;    // the last step taken, after collision
    double push_x = 0, push_y = 0;  // the push term of the last move
    double max_step = 1.0;          // longest step; walls are kept 2 * max_step away
    double push_gain = 1.0;
    double reverse_factor = 1.61;
    double damping = 0.75;
    std::int16_t turn_step = 4;  // degrees per frame
    double eye_z = 6.0;          // height units
    double jump_height = 0;      // above the jump's start
    double jump_speed = 0;       // per frame
    double gravity = 0;
    double jump_start_time = 0;  // clock at take-off - 0.01
    bool jumping = false;
    bool show_map = true;
    bool collision_on = true;
    std::int16_t bob_amplitude = 0;
    std::int16_t bob_phase = 0;     // degrees
    std::int16_t outline_mode = 0;  // 0 filled walls, 1 outlines
};

// A wall in view space: the viewer at the origin looking along -y, x to the right.
struct ViewWall {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the ends, never changed by clipping
    double t1 = 0, t2 = 0;                  // parameters of the part to draw
    bool visible = false;
};

// A visible wall on the screen, from column sx1 to sx2 with straight edges.
struct ScreenWall {
    double sx1 = 0, sx2 = 0;               // columns, sx1 <= sx2
    double top_y = 0, bottom_y = 0;        // rows of the edges at sx1
    double top_step = 0, bottom_step = 0;  // change of those rows per column
};

// The renderer's working tables, rebuilt every frame it draws.
struct ViewTables {
    std::array<ViewWall, max_walls> view_walls{};
    std::array<ViewWall, max_walls> map_walls{};  // view_walls before clipping: the overlay's
    std::array<ScreenWall, max_walls> screen_walls{};
};

enum RedrawState : std::int16_t {
    nothing_changed = 0,
    walked = 1,  // moved by Up or Down
    redraw = 2,
    coasting = 3,  // still moving with no key
};

// The toggle keys H, L and C as held in the last frame: each acts once per
// press, in the frame in which it is held and was not before.
struct ToggleKeys {
    bool plan = false, outline = false, collision = false;
};

struct State {
    Map map;
    Viewer viewer;
    ViewTables tables;
    ToggleKeys toggles_held;
    bool first_frame = true;  // the first iteration has not yet read its input
    bool traced = false;      // the last frame drawn was traced (someone looked)
    // Empty when a whole map was read; else the line shown over the view:
    // why there is no map, or what the map lacks.
    std::array<char, 128> map_note{};
    std::int16_t redraw_state = redraw;
    double clock = 0;  // +0.1 per loop iteration
    bool quit = false;
    int draw_page = 0;
};

// Reads a map from the text of a map file into map (zeroed first) by the
// file's token rules. A malformed token, a file that ends before its values
// and every guard that fires add one line to messages, each starting with
// file_name. Returns "" when the file held every value its wall_count calls
// for (or met a malformed token first), else what it lacks: "holds no value"
// or "ends before its N values" (the values it lacks read as 0).
std::string read_map(std::string_view text, const char* file_name, Map& map,
                     std::vector<std::string>& messages);
// Reads the map file at path into map (zeroed first). A file that cannot be
// read (a directory, FIFO or device, a file above map_file::max_file_bytes,
// a read error) is an empty world and one line on standard error; a missing
// one is an empty world and no line, so a caller may look elsewhere. Of a
// file read, the messages of read_map are printed on standard error, the
// first map_file::max_problems_shown and a count of the rest. problem is
// then what read_map returned; of a file not read, why ("does not exist",
// "is a directory, not a file").
common::ReadResult load_map_file(const std::string& path, Map& map, std::string& problem);
// The same, true when the file was read.
bool load_map(Map& map, const char* file_name);

// Start-up: zeroes the state, reads the map, opens the window. map_path is
// the map named on the command line; without one, "bigcastl.txt" in the
// working directory, else the castle installed with the program, else the
// one of the source tree it was built from. When no map can be read, one line
// on standard error names what was tried and the view says so.
void start_up(State& state, const char* map_path = nullptr);
// One pass of the frame loop: bob, jump, draw and flip when something
// changed, keys, coasting, clock; false once Esc has been seen.
bool frame(State& state);
// The keys in their fixed order; returns the new redraw state. toggles_held
// holds H, L and C as they were in the last frame and is updated.
std::int16_t read_input(const Map& map, Viewer& viewer, double clock, bool& quit,
                        ToggleKeys& toggles_held);
// One step of the movement model with input vector (ix, iy).
void move_viewer(const Map& map, Viewer& viewer, double ix, double iy);
// Corrects the proposed step (dx, dy) against the walls.
void collide(const Map& map, const Viewer& viewer, double& dx, double& dy);

struct Trace;  // bspcast/trace.h: what a frame's walls did, for the plan
// Clears the drawing page and paints the walls back to front, then the
// overlay; with a trace, also records there each wall's cuts, the drawing
// order and the columns and rows each wall painted.
void render_view(const Map& map, const Viewer& viewer, ViewTables& tables, Trace* trace = nullptr);
// The steps of render_view, for tests.
void transform_walls(const Map& map, const Viewer& viewer, ViewTables& tables);
void project_walls(const Map& map, const Viewer& viewer, ViewTables& tables);
bool viewer_on_left(const ViewTables& tables, int w);

// Its title, what it shows and its controls: --help prints them, F1 shows
// the controls over the window.
extern const graphics::ProgramInfo info;

// The whole program, with the map named on the command line or none.
int run(const char* map_path);
int run();

}  // namespace bspcast

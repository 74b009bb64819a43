// bspcast: a castle of free-standing walls read from "bigcastl.txt", drawn
// back to front in the order of the BSP tree stored in the file, with a plan
// view of the walls around the viewer on top. The picture is redrawn only
// when something changed.
//
// Controls: Up/Down walk (with inertia and head bob), Left/Right turn,
// Space jumps, H shows or hides the plan, L switches filled walls and
// outlines, C switches collision (each once per press), Esc ends.
#include "bspcast/bspcast.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bspcast/trace.h"
#include "common/common.h"
#include "graphics/window.h"

namespace bspcast {

namespace {
namespace vk = graphics::vk;
constexpr graphics::Control controls[] = {
    {"Up / Down", "walk forward / back (with inertia)", {vk::up, vk::down}},
    {"Left / Right", "turn 4 degrees", {vk::left, vk::right}},
    {"Space", "jump", {vk::space}},
    {"H", "plan view on / off", {'H'}},
    {"L", "filled walls / outlines", {'L'}},
    {"C", "collision on / off", {'C'}},
    {"Esc", "quit", {vk::escape}},
};
}  // namespace

const graphics::ProgramInfo info = {
    .name = "bspcast",
    .title = "RAYCASTING PRIN BSP",
    .shows =
        "A castle of free-standing walls read from a map file, drawn back to front in the order of "
        "its BSP tree, with a plan view on top; walking has inertia, slides along walls and bobs "
        "the head.",
    .controls = controls,
    .operand = "MAP",
    .operand_help = "the map to read (default: bigcastl.txt here, else the installed castle)",
    .plan = &plan_program,
};

namespace {

using common::sign_of;
using common::to_int16;

constexpr double small = 0.0001;  // below this a push, a step or an input counts as none
constexpr double clock_tick = 0.1;

double radians(std::int16_t degrees) {
    return degrees * std::numbers::pi / 180;
}

// A held key pushes one way, and the next frame's push of the same sign is
// turned back by reverse_factor: the step then alternates between 0 and
// max_step against the input vector. Intended: it is how the viewer walks.
double next_push(const Viewer& v, double input, double push) {
    if (std::fabs(input) > small) {
        if (push != 0 && sign_of(input) == sign_of(push)) return -v.reverse_factor * push;
        return input * v.push_gain;
    }
    return v.damping * push;
}

double zero_if_small(double v) {
    return std::fabs(v) < small ? 0 : v;
}

// The eye swings between 6 and 26 while walking. bob_phase is a 16-bit field
// and wraps after about 4680 bobbing frames: intended.
void head_bob(State& s) {
    Viewer& v = s.viewer;
    if (s.redraw_state == walked && v.jump_height == 0) {
        v.eye_z = std::fabs(std::sin(v.bob_phase * std::numbers::pi / 180) * v.bob_amplitude) + 6;
        v.bob_phase = to_int16(v.bob_phase + 7);
    }
}

void jump(State& s) {
    Viewer& v = s.viewer;
    if (!v.jumping) return;
    v.jump_speed = v.jump_speed - (s.clock - v.jump_start_time) * v.gravity;
    v.jump_height = v.jump_height + v.jump_speed;
    v.eye_z = v.eye_z + v.jump_speed;
    s.redraw_state = redraw;
    if (v.jump_height <= 0) {  // landed
        v.jump_height = 0;
        v.eye_z = 6;
        v.jumping = false;
    }
}

// Left adds with no wrap at 360; the 16-bit heading wraps by 65536 after
// about 8190 frames of turning left, a sudden 16-degree turn. Intended.
std::int16_t turn_left(const Viewer& v) {
    return to_int16(v.view_angle + v.turn_step);
}

std::int16_t turn_right(const Viewer& v) {
    std::int16_t a = to_int16(v.view_angle - v.turn_step);
    if (a < 0) a = to_int16(a + 360);
    return a;
}

// True in the frame in which the key is held and was not held in the frame
// before; was_held carries the key from frame to frame. A toggle acting in
// every frame it is held would flip at random under a normal press.
bool pressed(int code, bool& was_held) {
    const bool held = common::key_held(code);
    const bool press = held && !was_held;
    was_held = held;
    return press;
}

// The places a map is looked for when none is named, in order.
std::vector<std::string> default_maps() {
    std::vector<std::string> places = {"bigcastl.txt"};
    // The castle installed with the program: share/raycasting beside its bin/.
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        places.push_back(
            (exe.parent_path().parent_path() / "share/raycasting/bigcastl.txt").string());
    }
    constexpr std::string_view source_castle = CAST_SOURCE_CASTLE;  // run from the build tree
    places.emplace_back(source_castle);
    return places;
}

// Reads the named map, or the first of the default places that can be read.
// When none can, or the map read ends early, says so on standard error and
// keeps a line for the view saying why.
void choose_map(State& s, const char* map_path) {
    s.map_note[0] = '\0';
    const std::vector<std::string> places =
        map_path != nullptr ? std::vector<std::string>{map_path} : default_maps();
    std::string tried;
    for (const std::string& place : places) {
        std::string problem;
        const common::ReadResult result = load_map_file(place, s.map, problem);
        // Names reach the terminal and the view escaped: a name may hold
        // control bytes.
        const std::string name = common::escaped(place, 40);
        if (result == common::ReadResult::read) {
            graphics::note_file_read(place.c_str());
            // The loader has said on standard error what the map lacks.
            if (!problem.empty()) {
                std::snprintf(
                    s.map_note.data(), s.map_note.size(), "%s %s: %s", name.c_str(),
                    problem.c_str(),
                    problem == "holds no value" ? "the world is empty" : "the rest read as 0");
            }
            return;
        }
        if (result == common::ReadResult::unreadable) {
            // Something stands under the map's name but cannot be read: the
            // loader has said why, and a castle from elsewhere would hide it.
            std::snprintf(s.map_note.data(), s.map_note.size(), "No map: %s %s", name.c_str(),
                          problem.c_str());
            return;
        }
        if (map_path != nullptr) {
            std::fprintf(stderr, "%s %s: the world is empty\n", common::escaped(place, 200).c_str(),
                         problem.c_str());
            std::snprintf(s.map_note.data(), s.map_note.size(), "No map: %s %s", name.c_str(),
                          problem.c_str());
            return;
        }
        if (!tried.empty()) tried += ", ";
        tried += common::escaped(place, 200);
    }
    std::fprintf(stderr, "bspcast: no map could be read (tried %s)\n", tried.c_str());
    std::snprintf(s.map_note.data(), s.map_note.size(),
                  "No map: bigcastl.txt is neither here nor installed");
}

// One line of white text across the top of the view.
void say_over_the_view(const char* text) {
    graphics::set_pen_colour(graphics::rgb_colour(255, 255, 255));
    graphics::set_text_style(3, 0, 2);
    graphics::set_text_align(1, 0);
    graphics::draw_text(320, 24, text);
}

}  // namespace

void collide(const Map& map, const Viewer& viewer, double& dx, double& dy) {
    if (!viewer.collision_on) return;
    const double keep = 2 * viewer.max_step;  // distance kept from a wall's line
    for (int pass = 0; pass < 15; ++pass) {
        const double odx = dx, ody = dy;
        for (int w = 0; w < map.wall_count; ++w) {
            const Wall& wall = map.walls[static_cast<std::size_t>(w)];
            double a = wall.y1 - wall.y2, b = wall.x2 - wall.x1;
            const double length = std::sqrt(a * a + b * b);
            if (length == 0) continue;  // a point has no normal
            a = a / length;
            b = b / length;
            const double d = (viewer.pos_x + dx - wall.x1) * a + (viewer.pos_y + dy - wall.y1) * b;
            if (std::fabs(d) >= keep) continue;
            const double fx = viewer.pos_x + dx - a * d, fy = viewer.pos_y + dy - b * d;
            const double t = std::fabs(a) <= small ? (fx - wall.x1) / (wall.x2 - wall.x1)
                                                   : (fy - wall.y1) / (wall.y2 - wall.y1);
            if (!(wall.t_start < t && t < wall.t_end)) continue;
            const double htop = wall.top1 + t * (wall.top2 - wall.top1);
            const double hbot = wall.bottom1 + t * (wall.bottom2 - wall.bottom1);
            if (!(viewer.eye_z < htop + 40 && viewer.eye_z > hbot - 40)) continue;  // over or under
            // Slide: drop the part of the step along the normal.
            const double k = (a * dx + b * dy) / (a * a + b * b);
            dx = dx - k * a;
            dy = dy - k * b;
            // Push out to the kept distance from the line.
            if (fx < viewer.pos_x + dx) {
                dx = fx + keep * std::fabs(a) - viewer.pos_x;
            } else {
                dx = fx - keep * std::fabs(a) - viewer.pos_x;
            }
            if (fy < viewer.pos_y + dy) {
                dy = fy + keep * std::fabs(b) - viewer.pos_y;
            } else {
                dy = fy - keep * std::fabs(b) - viewer.pos_y;
            }
            break;
        }
        if (std::fabs(dx - odx) <= small && std::fabs(dy - ody) <= small) return;
    }
}

void move_viewer(const Map& map, Viewer& v, double ix, double iy) {
    double px = next_push(v, ix, v.push_x), py = next_push(v, iy, v.push_y);
    double sx = (px + v.vel_x) * v.damping, sy = (py + v.vel_y) * v.damping;
    if (std::sqrt(sx * sx + sy * sy) > v.max_step) {
        const double k = v.max_step / std::sqrt(sx * sx + sy * sy);
        sx = sx * k;
        sy = sy * k;
        px = px * k;
        py = py * k;
    }
    collide(map, v, sx, sy);
    v.pos_x = v.pos_x + sx;
    v.pos_y = v.pos_y + sy;
    v.push_x = zero_if_small(px);
    v.push_y = zero_if_small(py);
    v.vel_x = zero_if_small(sx);
    v.vel_y = zero_if_small(sy);
}

std::int16_t read_input(const Map& map, Viewer& v, double clock, bool& quit,
                        ToggleKeys& toggles_held) {
    std::int16_t state = nothing_changed;
    v.bob_amplitude = 0;
    if (common::key_held(graphics::vk::down)) {
        const double theta = radians(v.view_angle);
        move_viewer(map, v, -std::sin(theta), -std::cos(theta));
        v.bob_amplitude = 20;
        state = walked;
    }
    if (common::key_held(graphics::vk::up)) {
        const double theta = radians(v.view_angle);
        move_viewer(map, v, std::sin(theta), std::cos(theta));
        v.bob_amplitude = 20;
        state = walked;
    }
    if (common::key_held(graphics::vk::left)) {
        v.view_angle = turn_left(v);
        state = redraw;
    }
    if (common::key_held(graphics::vk::right)) {
        v.view_angle = turn_right(v);
        state = redraw;
    }
    if (common::key_held(graphics::vk::space) && !v.jumping) {
        v.gravity = 0.001;
        v.jumping = true;
        v.jump_speed = 10.0;
        v.jump_start_time = clock - 0.01;
        state = redraw;
    }
    if (common::key_held(graphics::vk::escape)) quit = true;
    if (pressed('H', toggles_held.plan)) {
        v.show_map = !v.show_map;
        state = redraw;
    }
    if (pressed('L', toggles_held.outline)) {
        v.outline_mode = to_int16((v.outline_mode + 1) % 2);
        state = redraw;
    }
    if (pressed('C', toggles_held.collision)) {
        v.collision_on = !v.collision_on;
        state = redraw;
    }
    if ((v.vel_x != 0 || v.vel_y != 0) && state != walked) state = coasting;
    return state;
}

void start_up(State& s, const char* map_path) {
    s.clock = 0;
    s.quit = false;
    s.viewer = Viewer{};
    choose_map(s, map_path);
    s.viewer.pos_x = s.map.pos_x;
    s.viewer.pos_y = s.map.pos_y;
    s.viewer.view_angle = s.map.view_angle;
    graphics::open_window(3, 4, "RAYCASTING PRIN BSP");
    s.draw_page = 0;
    s.redraw_state = redraw;
    s.toggles_held = ToggleKeys{};
    s.first_frame = true;
    s.traced = false;
    s.tables = ViewTables{};
    frame_trace().map = nullptr;  // nothing traced of this map yet
}

bool frame(State& s) {
    head_bob(s);
    jump(s);
    if (s.redraw_state != nothing_changed) {
        s.traced = graphics::tracing();
        render_view(s.map, s.viewer, s.tables, s.traced ? &frame_trace() : nullptr);
        if (s.map_note[0] != '\0') say_over_the_view(s.map_note.data());
        common::flip_pages(s.draw_page);
    }
    graphics::pump_events();
    s.redraw_state = read_input(s.map, s.viewer, s.clock, s.quit, s.toggles_held);
    // The first frame painted page 0 and the flip showed the empty page 1:
    // the second frame paints page 0 again and shows it, so the window
    // shows the view from the start instead of black until the first key.
    if (s.first_frame && s.redraw_state == nothing_changed) s.redraw_state = redraw;
    // Someone began to look at a still view (F3): it is drawn once more, the
    // same picture, so that the plan shows this view's trace, not nothing or
    // the trace of a view left long ago.
    if (!graphics::tracing()) {
        s.traced = false;
    } else if (!s.traced && s.redraw_state == nothing_changed) {
        s.redraw_state = redraw;
    }
    s.first_frame = false;
    if (s.redraw_state == coasting) {
        move_viewer(s.map, s.viewer, 0, 0);
        s.redraw_state = redraw;
    }
    s.clock = s.clock + clock_tick;
    return !s.quit;
}

int run() {
    return run(nullptr);
}

int run(const char* map_path) {
    auto state = std::make_unique<State>();
    start_up(*state, map_path);
    while (frame(*state)) {
    }
    graphics::close_window();
    return 0;
}

}  // namespace bspcast

// voxelmouse: the floor with two domes, steered by the mouse alone.
//
// Controls: the pointer's distance left or right of the middle turns the view;
// above the middle row it moves the viewer forward, below it back, and the
// horizon follows it. With a button (or Shift or Ctrl) held the same offset
// raises or lowers the eye instead. Any typed key ends the program. Until the
// first mouse event in the window the view stands still, drawn as if the
// pointer were in the middle.
#include "voxelmouse/voxelmouse.h"

#include <cmath>
#include <memory>

#include "common/common.h"
#include "graphics/window.h"
#include "voxelmouse/trace.h"

namespace voxelmouse {

namespace {
constexpr graphics::Control controls[] = {
    {.input = "pointer above / below the middle",
     .action = "drive forward / back",
     .pointer = true},
    {.input = "pointer left / right of the middle", .action = "turn", .pointer = true},
    {.input = "any button, Shift or Ctrl, with the pointer above / below the middle",
     .action = "raise / lower the eye",
     .buttons = 1 | 2 | 4 | 8 | 16},
    {.input = "any typed key (arrows included)",
     .action = "quit",
     .keys = {graphics::any_typed_key},
     .typed = true},
};
}  // namespace

const graphics::ProgramInfo info = {
    .name = "voxelmouse",
    .title = "RAY CASTING CU VOXELI",
    .shows =
        "The same terrain at full resolution, steered by the mouse alone; it stands still until "
        "the mouse first moves in the window.",
    .controls = controls,
    .plan = &plan_program,
};

namespace {

using common::max_real;
using common::min_real;

// The floor and the two domes; dome colours rounded half to even: (15, 48)
// has colour 32.
void build_maps(World& world) {
    common::build_terrain(world.height_map, world.colour_map,
                          common::DomeColour::rounded_half_even);
    build_cells(world);
}

// Above the middle row the pointer moves the viewer forward, below it back;
// with any button, Shift or Ctrl at the last mouse event it moves the eye
// instead, held in -48..48. c and s are of the heading the view was drawn with.
void move_or_shift_eye(Viewer& v, const FrameValues& f) {
    const double drive = (f.pointer_y - f.max_y / 2.0) * mouse_gain;
    if (f.pointer_buttons != 0) {
        v.eye_level = min_real(max_real(v.eye_level + drive, -eye_limit), eye_limit);
    } else {
        v.pos_x = v.pos_x - drive * std::cos(v.view_angle);
        v.pos_y = v.pos_y - drive * std::sin(v.view_angle);
    }
}

// 0.2 radians per frame at the window edges; no pointer column stands still.
void turn(Viewer& v, const FrameValues& f) {
    v.view_angle = v.view_angle + ((f.pointer_x - f.max_x / 2.0) / f.max_x) * mouse_gain * 4;
}

}  // namespace

void build_cells(World& world) {
    for (int x = 0; x < map_size; ++x) {
        for (int y = 0; y < map_size; ++y) {
            world.cells[x][y] = {.level = static_cast<double>(world.height_map[x][y]),
                                 .colour = static_cast<std::uint32_t>(world.colour_map[x][y])};
        }
    }
}

FrameValues read_pointer() {
    FrameValues f;
    f.pointer_seen = graphics::mouse_seen();
    if (f.pointer_seen) {
        f.pointer_x = static_cast<std::uint16_t>(graphics::mouse_x());
        f.pointer_y = static_cast<std::uint16_t>(graphics::mouse_y());
        f.pointer_buttons = static_cast<std::uint16_t>(graphics::mouse_buttons());
    } else {  // the pointer has not come yet: a level view from the middle
        f.pointer_x = resting_pointer_x;
        f.pointer_y = resting_pointer_y;
        f.pointer_buttons = 0;
    }
    f.max_x = graphics::max_x();
    f.max_y = graphics::max_y();
    f.horizon_offset = f.pointer_y - f.max_y / 2.0;
    f.pixel_slope = 2.0 / f.max_x;
    f.far_limit = 256 * f.pixel_slope;
    f.start_slope = (f.max_y / 2.0 - f.horizon_offset) * f.pixel_slope;
    return f;
}

void start_up(State& state) {
    graphics::open_window(3, 6, "RAY CASTING CU VOXELI");
    state.draw_page = 0;
    build_maps(state.world);
    state.viewer = Viewer{};
    frame_trace().traced = false;  // nothing traced of this world yet
}

bool frame(State& state) {
    common::flip_and_clear(state.draw_page);
    graphics::pump_events();
    state.frame = read_pointer();
    render_view(state.world, state.viewer, state.frame,
                graphics::tracing() ? &frame_trace() : nullptr);
    if (state.frame.pointer_seen) {  // no drive, eye change or turn before the first mouse event
        move_or_shift_eye(state.viewer, state.frame);
        turn(state.viewer, state.frame);
    }
    return !graphics::key_waiting();
}

int run() {
    auto state = std::make_unique<State>();
    start_up(*state);
    while (frame(*state)) {
    }
    graphics::close_window();
    return 0;
}

}  // namespace voxelmouse

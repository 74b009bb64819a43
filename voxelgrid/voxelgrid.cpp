// voxelgrid: a flat floor with two domes, seen from a fixed eye level while
// floating over them; the grid repeats in both directions.
//
// Controls: Up/Down move forward and back, Left/Right turn, Esc ends. The
// position wraps to the opposite edge of the 64 x 64 grid.
#include "voxelgrid/voxelgrid.h"

#include <cmath>
#include <memory>

#include "common/common.h"
#include "graphics/window.h"
#include "voxelgrid/trace.h"

namespace voxelgrid {

namespace {
namespace vk = graphics::vk;
constexpr graphics::Control controls[] = {
    {"Up / Down", "move forward / back", {vk::up, vk::down}},
    {"Left / Right", "turn", {vk::left, vk::right}},
    {"Esc", "quit", {vk::escape}},
};
}  // namespace

const graphics::ProgramInfo info = {
    .name = "voxelgrid",
    .title = "RAYCASTING CU VOXELI",
    .shows =
        "A height-map terrain of a floor and two domes on a 64 x 64 grid that repeats without end, "
        "in big pixels.",
    .controls = controls,
    .plan = &plan_program,
};

namespace {

constexpr double move_step = 4;     // map units per frame
constexpr double turn_step = 0.05;  // radians per frame

// The floor and the two domes; dome colours truncated, not rounded: (15, 48)
// has colour 31.
void build_maps(World& world) {
    common::build_terrain(world.height_map, world.colour_map, common::DomeColour::truncated);
}

// The keys in their fixed order, each with the heading of that moment.
void read_keys(Viewer& v) {
    if (common::key_held(graphics::vk::up)) {
        v.pos_x += move_step * std::cos(v.view_angle);
        v.pos_y += move_step * std::sin(v.view_angle);
    }
    if (common::key_held(graphics::vk::down)) {
        v.pos_x -= move_step * std::cos(v.view_angle);
        v.pos_y -= move_step * std::sin(v.view_angle);
    }
    if (common::key_held(graphics::vk::right)) v.view_angle += turn_step;
    if (common::key_held(graphics::vk::left)) v.view_angle -= turn_step;
}

// Intended: past an edge the coordinate jumps to the opposite edge value
// (64 becomes 0, -0.1 becomes 63), not to the wrapped remainder.
void jump_to_opposite_edge(double& p) {
    if (p > 63) {
        p = 0;
    } else if (p < 0) {
        p = 63;
    }
}

void wrap_position(Viewer& v) {
    jump_to_opposite_edge(v.pos_x);
    jump_to_opposite_edge(v.pos_y);
}

}  // namespace

void start_up(State& state) {
    graphics::open_window(3, 4, "RAYCASTING CU VOXELI");
    state.draw_page = 0;
    build_maps(state.world);
    state.viewer = Viewer{};
    frame_trace().traced = false;  // nothing traced of this world yet
}

bool frame(State& state) {
    render_view(state.world, state.viewer, graphics::tracing() ? &frame_trace() : nullptr);
    graphics::pump_events();
    read_keys(state.viewer);
    wrap_position(state.viewer);
    common::flip_pages(state.draw_page);
    return !common::key_held(graphics::vk::escape);
}

int run() {
    auto state = std::make_unique<State>();
    start_up(*state);
    while (frame(*state)) {
    }
    graphics::close_window();
    return 0;
}

}  // namespace voxelgrid

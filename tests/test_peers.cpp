// The peers bench.sh times the programs against must draw the very picture
// the program draws, or the ratio means nothing: each peer's page against the
// program's, pixel for pixel, over the first frames of the program's bench
// run.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "blockcast/blockcast.h"
#include "graphics/canvas/canvas.h"
#include "harness.h"
#include "tools/castfloor/peers.h"
#include "voxelgrid/voxelgrid.h"
#include "voxelmouse/voxelmouse.h"

namespace {

std::string bench_script(const std::string& name) {
    std::ifstream in(std::string(CAST_SOURCE_DIR) + "/docs/bench/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in) << name;
    return text.str();
}

// Pixels of the program's page that differ from the peer's.
long differences(int program_page, const castfloor::Page& peer) {
    const graphics::Canvas& c = graphics::canvas;
    EXPECT_EQ(c.width, peer.width);
    EXPECT_EQ(c.height, peer.height);
    long count = 0;
    for (int y = 0; y < peer.height; ++y) {
        for (int x = 0; x < peer.width; ++x) {
            if (c.value(program_page, x, y) != peer.at(x, y)) ++count;
        }
    }
    return count;
}

constexpr int compare_every = 20;

TEST(Peers, BlockcastDrawsTheProgramsPicture) {
    harness::drive(bench_script("blockcast-walk.script"), 1);
    auto state = std::make_unique<blockcast::State>();
    blockcast::start_up(*state);
    castfloor::Page page(640, 480);
    castfloor::BlockcastCarry carry;
    for (int frame = 1; frame <= 1000; ++frame) {
        const int drawn = graphics::canvas.draw_page;
        castfloor::blockcast_frame(state->world, state->viewer, carry, page,
                                   castfloor::Square::full);
        blockcast::frame(*state);
        if (frame % compare_every == 0) {
            ASSERT_EQ(differences(drawn, page), 0) << "frame " << frame;
        }
    }
}

TEST(Peers, VoxelgridDrawsTheProgramsPicture) {
    harness::drive(bench_script("voxelgrid-walk.script"), 1);
    auto state = std::make_unique<voxelgrid::State>();
    voxelgrid::start_up(*state);
    castfloor::Page page(640, 480);
    for (int frame = 1; frame <= 700; ++frame) {
        const int drawn = graphics::canvas.draw_page;
        castfloor::voxelgrid_frame(state->world, state->viewer, page, castfloor::Square::full);
        voxelgrid::frame(*state);
        if (frame % compare_every == 0) {
            ASSERT_EQ(differences(drawn, page), 0) << "frame " << frame;
        }
    }
}

TEST(Peers, VoxelmouseDrawsTheProgramsPicture) {
    harness::drive(bench_script("voxelmouse-drive.script"), 1);
    auto state = std::make_unique<voxelmouse::State>();
    voxelmouse::start_up(*state);
    castfloor::Page page(800, 600);
    for (int frame = 1; frame <= 600; ++frame) {
        const voxelmouse::Viewer viewer = state->viewer;
        voxelmouse::frame(*state);  // flips first: it draws into the page it then holds
        castfloor::voxelmouse_frame(state->world, viewer, state->frame.pointer_y, page);
        if (frame % compare_every == 0) {
            ASSERT_EQ(differences(graphics::canvas.draw_page, page), 0) << "frame " << frame;
        }
    }
}

// The floor stores less than the picture, and the recorded path is the one
// the program walked.
TEST(Peers, FloorAndPathFollowTheProgram) {
    const graphics::Script script = harness::script(bench_script("voxelgrid-walk.script"));
    castfloor::VoxelgridScene scene;
    castfloor::record(script, 700, 1, scene);
    ASSERT_EQ(scene.path.size(), 700u);
    EXPECT_EQ(scene.path[0].pos_x, 0);
    EXPECT_EQ(scene.path[1].pos_x, 4);  // the first frame moved it on
    EXPECT_NE(scene.path[699].view_angle, 0);
    castfloor::Page full(640, 480), bare(640, 480);
    castfloor::voxelgrid_frame(scene.world, scene.path[699], full, castfloor::Square::full);
    castfloor::voxelgrid_frame(scene.world, scene.path[699], bare, castfloor::Square::bare);
    // Big-pixel row 199's square reaches pixel row 400; the bare one stops at 399.
    for (int x = 0; x < 640; ++x) {
        EXPECT_NE(full.at(x, 400), 0) << x;
        EXPECT_EQ(bare.at(x, 400), 0) << x;
        EXPECT_EQ(bare.at(x, 399), full.at(x, 400)) << x;
    }
}

}  // namespace

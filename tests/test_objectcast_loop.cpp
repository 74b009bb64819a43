// objectcast: the controls and physics driven frame by frame, and the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas/canvas.h"
#include "graphics/canvas/random.h"
#include "graphics/memory/backend.h"
#include "graphics/window.h"
#include "harness.h"
#include "objectcast/objectcast.h"
#include "objectcast/trace.h"

namespace {

using namespace objectcast;

// ---------------------------------------------------- controls and physics

// The program started on the memory backend with a script, driven one frame
// at a time so that its state can be read between frames.
class Controls : public ::testing::Test {
  protected:
    void start(const std::string& script_text) {
        script = harness::script(script_text);
        graphics::fix_random_seed(1);
        graphics::memory::start_run(script, -1);
        start_up(*state);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(frame(*state));
    }

    Viewer& viewer() { return state->viewer; }
    World& world() { return state->world; }

    graphics::Script script;
    std::unique_ptr<State> state = std::make_unique<State>();
};

TEST_F(Controls, StartFallLandsOnTheSeventeenthFrame) {
    start("40");
    int expected = -9600, speed = 100;
    for (int k = 1; k <= 16; ++k) {
        frames(1);
        expected += speed;
        speed += 25;
        EXPECT_EQ(viewer().eye_level, expected) << "frame " << k;
        EXPECT_EQ(viewer().fall_speed, speed) << "frame " << k;
    }
    EXPECT_EQ(viewer().eye_level, -5000);  // 500 above: followed at once
    frames(1);
    EXPECT_EQ(viewer().eye_level, -4500);
    EXPECT_EQ(viewer().ground_level, -4500);
    EXPECT_EQ(viewer().fall_speed, 500);
    frames(1);
    EXPECT_EQ(viewer().fall_speed, 100);
}

TEST_F(Controls, SingleJumpLandsOnTheTwentySecondFrame) {
    start("30\n1 Space\n40");
    frames(30);
    const int ground = viewer().eye_level;
    ASSERT_EQ(ground, -4500);
    int highest = 0, landed = 0;
    for (int k = 1; k <= 40 && landed == 0; ++k) {
        frames(1);
        highest = std::max(highest, ground - viewer().eye_level);
        if (viewer().eye_level == ground) landed = k;
    }
    EXPECT_EQ(landed, 22);
    EXPECT_EQ(highest, 1475);
    EXPECT_FALSE(viewer().airborne);
}

TEST_F(Controls, HeldSpaceKeepsRising) {
    start("30\n5 Space");
    frames(30);
    for (int k = 1; k <= 5; ++k) {
        frames(1);
        EXPECT_EQ(viewer().eye_level, -4500 - 350 * k);
    }
}

TEST_F(Controls, EyeStopsAtItsHighestLevel) {
    // However long Space is held the eye stops at -1e9, so that no row
    // computed from it leaves 32 bits.
    start("30\n3 Space");
    frames(30);
    viewer().eye_level = -999'999'500;
    frames(1);
    EXPECT_EQ(viewer().eye_level, -999'999'850);
    frames(2);
    EXPECT_EQ(viewer().eye_level, -1'000'000'000);
}

TEST_F(Controls, HeadingCorrections) {
    struct Row {
        const char* key;
        int heading, after, table_index;  // table_index: the move's direction, or -1
    };
    const std::vector<Row> rows = {
        {"Right", 1780, 35, -1}, {"Left", 20, 1765, -1}, {"Right", 1750, 1800 - 1795, -1},
        {"H", 0, 1795, 1345},    {"J", 1795, 0, 450},    {"H", 900, 900, 450},
        {"J", 900, 900, 1350}};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.key << " at " << r.heading);
        state = std::make_unique<State>();
        start(std::string("20\n1 ") + r.key);
        frames(20);
        viewer().heading = r.heading;
        const int x = viewer().pos_x, y = viewer().pos_y;
        frames(1);
        EXPECT_EQ(viewer().heading, r.after);
        if (r.table_index >= 0) {
            EXPECT_EQ(viewer().pos_x, x + 10 * world().cos_table[r.table_index]);
            EXPECT_EQ(viewer().pos_y, y + 10 * world().sin_table[r.table_index]);
        }
    }
}

TEST_F(Controls, WalkingAndTheFastStep) {
    struct Row {
        const char* key;
        int dy;  // at heading 450 every move is along y
    };
    for (const Row& r : std::vector<Row>{{"Up", -4090}, {"Down", 4090}, {"K", -20450}}) {
        state = std::make_unique<State>();
        start(std::string("20\n1 ") + r.key);
        frames(20);
        const int x = viewer().pos_x, y = viewer().pos_y;
        frames(1);
        EXPECT_EQ(viewer().pos_x, x) << r.key;
        EXPECT_EQ(viewer().pos_y, y + r.dy) << r.key;
    }
}

TEST_F(Controls, RayLimitCycles) {
    start("20\n7 L");
    frames(20);
    for (int want : {250, 50, 100, 150, 200, 250, 50}) {
        frames(1);
        EXPECT_EQ(viewer().ray_limit, want);
    }
}

TEST_F(Controls, SettingsStopAtTheirLimits) {
    struct Row {
        const char* key;
        int frames_to_limit;
        int Viewer::*field;
        int limit;
    };
    for (const Row& r : std::vector<Row>{{"C", 48, &Viewer::column_step, 50},
                                         {"X", 1, &Viewer::column_step, 1},
                                         {"Q", 40, &Viewer::horizon, 300},
                                         {"A", 40, &Viewer::horizon, -100}}) {
        state = std::make_unique<State>();
        start(std::string("80 ") + r.key);
        frames(r.frames_to_limit);
        EXPECT_EQ(viewer().*r.field, r.limit) << r.key;
        frames(20);
        EXPECT_EQ(viewer().*r.field, r.limit) << r.key;
    }
}

TEST_F(Controls, MouseButtons) {
    struct Row {
        const char* what;
        int at_frame, buttons;
        int dy, rise;  // after that frame: move along y, levels risen
    };
    const std::vector<Row> rows = {{"left walks forward", 30, 1, -4090, 0},
                                   {"right walks back", 30, 2, 4090, 0},
                                   {"Shift with left still walks", 30, 1 | 8, -4090, 0},
                                   {"both standing: jump, no move", 30, 3, 0, 350},
                                   {"both with Shift: no jump", 30, 3 | 8, 0, 0},
                                   {"both while falling: nothing", 5, 3, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        state = std::make_unique<State>();
        start(std::to_string(r.at_frame - 1) + "\n1 mouse=100,100," + std::to_string(r.buttons) +
              "\n1 mouse=100,100,0");
        frames(r.at_frame - 1);
        const Viewer before = viewer();
        frames(1);
        EXPECT_EQ(viewer().pos_x, before.pos_x);
        EXPECT_EQ(viewer().pos_y, before.pos_y + r.dy);
        if (r.at_frame == 5) {  // still falling as before
            EXPECT_EQ(viewer().eye_level, before.eye_level + before.fall_speed);
            EXPECT_FALSE(viewer().airborne);
        } else if (r.dy == 0) {
            EXPECT_EQ(viewer().eye_level, before.eye_level - r.rise);
            EXPECT_EQ(viewer().airborne, r.rise != 0);
        }
    }
}

TEST_F(Controls, DropsFollowedOrFallenAndStepsClimbedOrRefused) {
    // The cell ahead (8, 16) gets another height; one Up step enters it from
    // the start cell, whose standing level is -4500.
    struct Row {
        const char* what;
        int height_ahead, eye_before;
        bool moved;
        int eye_after;
    };
    const std::vector<Row> rows = {{"drop of 690 followed", 331, -4500, true, -3810},
                                   {"drop of 699 followed", 330, -4499, true, -3800},
                                   {"drop of 700 falls", 330, -4500, true, -4500 + 100},
                                   {"rise of 1000 climbed", 500, -4500, true, -5500},
                                   {"rise of 1001 refused", 500, -4499, false, -4499},
                                   {"rise onto a tower refused", 901, -4500, false, -4500}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        state = std::make_unique<State>();
        start("30\n1 Up");
        frames(30);
        ASSERT_EQ(viewer().fall_speed, 100);
        world().height_map[8][16] = r.height_ahead;
        viewer().eye_level = r.eye_before;
        const int y = viewer().pos_y;
        frames(1);
        EXPECT_EQ(viewer().pos_y, r.moved ? y - 4090 : y);
        EXPECT_EQ(viewer().eye_level, r.eye_after);
    }
}

TEST_F(Controls, WallsRefuseTheWholeMove) {
    // Up takes the viewer from (8, 2) into the wall ring; H, which alone would
    // be a legal side step, is undone with it.
    start("20\n1 Up H\n1 H");
    viewer().pos_x = 8 * 4096 + 2048;
    viewer().pos_y = 2 * 4096 + 100;
    viewer().eye_level = standing_level(0, world().height_map[8][2], 2048, 100, 0);
    frames(20);
    const int x = viewer().pos_x, y = viewer().pos_y;
    frames(1);
    EXPECT_EQ(viewer().pos_x, x);
    EXPECT_EQ(viewer().pos_y, y);
    frames(1);
    EXPECT_EQ(viewer().pos_x, x + 4090);
    EXPECT_EQ(viewer().pos_y, y);
}

TEST_F(Controls, OnlyTheDestinationCellIsTested) {
    // A wall across the way at (8, 15): the fast step from (8, 17) lands five
    // cells on, beyond it, and is kept; a walk into it is refused. The way
    // beyond is (8, 12), height 500: a climb of exactly 1000.
    struct Row {
        const char* key;
        int dy;
    };
    for (const Row& r : std::vector<Row>{{"K", -20450}, {"Up", 0}}) {
        state = std::make_unique<State>();
        start(std::string("20\n1 ") + r.key);
        world().type_map[8][15] = 31;
        viewer().pos_y =
            15 * 4096 + 4095 + 4090;  // at the near edge of (8, 16): one walk step reaches the wall
        frames(20);
        const int y = viewer().pos_y;
        frames(1);
        EXPECT_EQ(viewer().pos_y, y + r.dy) << r.key;
    }
}

TEST_F(Controls, MovesOutOfTheGridAreRefused) {
    // From (8, 2) the fast step would leave the grid (y below 0): refused,
    // as a move into a wall is.
    start("20\n1 K");
    viewer().pos_x = 8 * 4096 + 2048;
    viewer().pos_y = 2 * 4096 + 3000;
    viewer().eye_level = standing_level(0, world().height_map[8][2], 2048, 3000, 0);
    frames(20);
    const int x = viewer().pos_x, y = viewer().pos_y;
    frames(1);
    EXPECT_EQ(viewer().pos_x, x);
    EXPECT_EQ(viewer().pos_y, y);
}

TEST_F(Controls, RidingAMovingObject) {
    start("200");
    // The centre of the object cell (6, 11), which starts at its low end.
    viewer().pos_x = 6 * 4096 + 2048;
    viewer().pos_y = 11 * 4096 + 2048;
    viewer().eye_level = -10 * 150 - 500;
    int previous = viewer().eye_level;
    for (int k = 1; k <= 100; ++k) {
        frames(1);
        const int height = world().height_map[6][11];
        EXPECT_EQ(viewer().eye_level, -10 * height - 500) << "frame " << k;
        EXPECT_EQ(std::abs(viewer().eye_level - previous), 50) << "frame " << k;
        previous = viewer().eye_level;
    }
    EXPECT_LT(world().object_table[6].speed, 0);  // it has turned at the top
}

TEST(Program, EscEndsAndClosesTheWindow) {
    EXPECT_TRUE(harness::run_program(objectcast::run, "3\n1 Esc", 10));
    EXPECT_TRUE(graphics::memory::window_closed());
    EXPECT_EQ(graphics::memory::pump_count(), 4);
}

TEST(Program, FirstFrameIsDrawnOnTheShownPageThenCleared) {
    // After one frame the empty page 1 is shown; after two, the second frame.
    ASSERT_FALSE(harness::run_program(objectcast::run, "", 1));
    EXPECT_EQ(graphics::canvas.show_page, 1);
    int lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) lit += !(harness::shown(x, y) == graphics::Rgb{});
    EXPECT_EQ(lit, 0);
    ASSERT_FALSE(harness::run_program(objectcast::run, "", 2));
    EXPECT_EQ(graphics::canvas.show_page, 0);
    EXPECT_FALSE(harness::shown(320, 100) == graphics::Rgb{});
}

TEST(Program, HelpLineUnderTheView) {
    ASSERT_FALSE(harness::run_program(objectcast::run, "", 2));
    EXPECT_EQ(graphics::canvas.title, "RAYCASTING CU OBIECTE");
    EXPECT_EQ(graphics::canvas.width, 640);
    EXPECT_EQ(graphics::canvas.height, 480);
    // The text lies centred on x = 319 with its bottom edge at row 459, in
    // the default pen colour; nothing else is drawn there.
    const graphics::Rgb white = graphics::canvas.palette[15];
    int left = 640, right = -1, top = 480, bottom = -1;
    for (int y = 403; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const graphics::Rgb p = harness::shown(x, y);
            if (p == graphics::Rgb{}) continue;
            EXPECT_EQ(p, white) << x << "," << y;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, 0) << "no help line (is Liberation Sans installed?)";
    EXPECT_LE(bottom, 459);
    EXPECT_GE(top, 459 - 24);
    EXPECT_LE(std::abs((left + right) / 2 - 319), 3);
}

}  // namespace

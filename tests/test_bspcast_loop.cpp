// bspcast: the program's controls, the movement model and the frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bspcast/bspcast.h"
#include "bspcast/trace.h"
#include "bspcast_tests.h"
#include "graphics/canvas/canvas.h"
#include "graphics/memory/backend.h"
#include "graphics/plan/plan.h"
#include "graphics/window.h"
#include "harness.h"

namespace {

using namespace bspcast_tests;
using bspcast::Map;
using bspcast::State;
using bspcast::Viewer;
using bspcast::ViewTables;
using bspcast::Wall;

// --------------------------------------------------------------- movement

class BspControls : public ::testing::Test {
  protected:
    void SetUp() override { harness::manual(); }
    void TearDown() override { graphics::memory::release_all_keys(); }
    std::int16_t press(int key) {
        graphics::memory::release_all_keys();
        graphics::memory::hold_key(key, true);
        bool quit = false;
        return bspcast::read_input(map, viewer, 0, quit, toggles);
    }
    // A frame with nothing held: the toggle keys are released.
    std::int16_t release() {
        graphics::memory::release_all_keys();
        bool quit = false;
        return bspcast::read_input(map, viewer, 0, quit, toggles);
    }
    Map map;
    Viewer viewer;
    bspcast::ToggleKeys toggles;
};

TEST_F(BspControls, UpFromRestAlternates) {
    const double expected[] = {0.75, -0.645, 0.26625, -1, 0, -1, 0, -1};
    for (int key : {graphics::vk::up, graphics::vk::down}) {
        viewer = Viewer{};
        const double sign = key == graphics::vk::up ? 1 : -1;
        for (double step : expected) {
            const double before = viewer.pos_y;
            EXPECT_EQ(press(key), bspcast::walked);
            EXPECT_NEAR(viewer.pos_y - before, sign * step, 1e-12);
            EXPECT_EQ(viewer.pos_x, 0);
            EXPECT_EQ(viewer.bob_amplitude, 20);
        }
    }
}

TEST_F(BspControls, CoastingShrinksUntilItStops) {
    press(graphics::vk::up);
    graphics::memory::release_all_keys();
    bool quit = false;
    int frames = 0;
    while (bspcast::read_input(map, viewer, 0, quit, toggles) == bspcast::coasting) {
        bspcast::move_viewer(map, viewer, 0, 0);
        ASSERT_LT(++frames, 200);
    }
    EXPECT_GT(frames, 10);
    EXPECT_EQ(viewer.vel_y, 0);
    EXPECT_EQ(viewer.push_y, 0);
}

TEST_F(BspControls, TurningAndToggles) {
    viewer.view_angle = 2;
    EXPECT_EQ(press(graphics::vk::right), bspcast::redraw);
    EXPECT_EQ(viewer.view_angle, 358);
    EXPECT_EQ(press(graphics::vk::left), bspcast::redraw);
    EXPECT_EQ(press(graphics::vk::left), bspcast::redraw);
    EXPECT_EQ(viewer.view_angle, 366);  // no reduction at 360
    viewer.view_angle = 32766;
    press(graphics::vk::left);
    EXPECT_EQ(viewer.view_angle, -32766);  // the 16-bit heading wraps
    // Each toggle acts once per press: in the frame it is first held, and
    // never again while it stays held.
    struct Toggle {
        int key;
        bool (*setting)(const Viewer&);
    };
    const Toggle toggle_keys[] = {
        {'H', [](const Viewer& v) { return v.show_map; }},
        {'L', [](const Viewer& v) { return v.outline_mode == 1; }},
        {'C', [](const Viewer& v) { return v.collision_on; }},
    };
    for (const Toggle& t : toggle_keys) {
        const bool start = t.setting(viewer);
        EXPECT_EQ(press(t.key), bspcast::redraw) << char(t.key);
        EXPECT_NE(t.setting(viewer), start) << char(t.key);
        for (int k = 0; k < 4; ++k) {  // held on: nothing more, and no redraw
            EXPECT_EQ(press(t.key), bspcast::nothing_changed) << char(t.key);
            EXPECT_NE(t.setting(viewer), start) << char(t.key);
        }
        release();
        EXPECT_EQ(press(t.key), bspcast::redraw) << char(t.key);  // a second press
        EXPECT_EQ(t.setting(viewer), start) << char(t.key);
        release();
    }
    // Two toggles pressed in the same frame both act.
    graphics::memory::hold_key('H', true);
    graphics::memory::hold_key('L', true);
    bool quit_now = false;
    EXPECT_EQ(bspcast::read_input(map, viewer, 0, quit_now, toggles), bspcast::redraw);
    EXPECT_FALSE(viewer.show_map);
    EXPECT_EQ(viewer.outline_mode, 1);
    press('C');
    EXPECT_FALSE(viewer.collision_on);
    bool quit = false;
    graphics::memory::release_all_keys();
    EXPECT_EQ(bspcast::read_input(map, viewer, 0, quit, toggles), bspcast::nothing_changed);
    graphics::memory::hold_key(graphics::vk::escape, true);
    bspcast::read_input(map, viewer, 0, quit, toggles);
    EXPECT_TRUE(quit);
}

// Walking at heading 0 towards a wall across the path at y = -10.
double walk_into(Map map, Viewer& viewer, int frames, int heading = 0) {
    viewer.view_angle = static_cast<std::int16_t>(heading);
    bool quit = false;
    bspcast::ToggleKeys toggles;
    double nearest = viewer.pos_y;
    graphics::memory::hold_key(graphics::vk::up, true);
    for (int k = 0; k < frames; ++k) {
        bspcast::read_input(map, viewer, 0, quit, toggles);
        nearest = std::min(nearest, viewer.pos_y);
    }
    graphics::memory::release_all_keys();
    return nearest;
}

TEST_F(BspControls, WallsStopTheViewerTwoUnitsAway) {
    struct Case {
        const char* name;
        Wall wall;
        bool blocks;
    };
    Wall beyond_end = wall(-50, -10, 50, -10, 56, -44);
    beyond_end.t_start = 0.6;  // the solid part starts at x = 10
    const Case cases[] = {
        {"full-height wall", wall(-50, -10, 50, -10, 56, -44), true},
        {"top 40 below the eye", wall(-50, -10, 50, -10, -34, -100), false},
        {"top 39.9 below the eye", wall(-50, -10, 50, -10, -33.9, -100), true},
        {"bottom 40 above the eye", wall(-50, -10, 50, -10, 200, 46), false},
        {"bottom 39.9 above the eye", wall(-50, -10, 50, -10, 200, 45.9), true},
        {"beyond t_start", beyond_end, false},
        {"reversed direction", wall(50, -10, -50, -10, 56, -44), true},
    };
    for (const Case& c : cases) {
        viewer = Viewer{};
        const double nearest = walk_into(map_of({c.wall}), viewer, 60);
        if (c.blocks) {
            EXPECT_GE(nearest, -8 - 1e-9) << c.name;
            EXPECT_NEAR(viewer.pos_y, -8, 0.01) << c.name;
        } else {
            EXPECT_LT(nearest, -14) << c.name;
        }
    }
    // With collision off the viewer walks through.
    viewer = Viewer{};
    viewer.collision_on = false;
    EXPECT_LT(walk_into(map_of({cases[0].wall}), viewer, 60), -14);
}

TEST_F(BspControls, SlidingAlongAWallKeepsTwoUnitsAway) {
    viewer = Viewer{};
    walk_into(map_of({wall(-500, -10, 500, -10, 56, -44)}), viewer, 200, 30);
    const double x_at_contact = viewer.pos_x;
    EXPECT_NEAR(viewer.pos_y, -8, 1e-6);
    bool quit = false;
    graphics::memory::hold_key(graphics::vk::up, true);
    for (int k = 0; k < 100; ++k) {
        bspcast::read_input(map_of({wall(-500, -10, 500, -10, 56, -44)}), viewer, 0, quit, toggles);
        ASSERT_GE(viewer.pos_y, -8 - 1e-9);
    }
    EXPECT_LT(viewer.pos_x, x_at_contact - 10);  // it slid towards -x
}

// ------------------------------------------------------------- the loop

class BspLoop : public InFolder {
  protected:
    void start() {
        state = std::make_unique<State>();
        bspcast::start_up(*state);
    }
    bool step(std::initializer_list<int> keys = {}) {
        graphics::memory::release_all_keys();
        for (int k : keys) graphics::memory::hold_key(k, true);
        return bspcast::frame(*state);
    }
    // Marks pages 0 and 1 so that a frame that draws shows.
    static void mark_pages() {
        graphics::canvas.set_value(0, 0, 0, 7);
        graphics::canvas.set_value(1, 0, 0, 7);
    }
    static bool marked() {
        return graphics::canvas.value(0, 0, 0) == 7 && graphics::canvas.value(1, 0, 0) == 7;
    }
    static bool shows_something() {
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (graphics::shown_rgb(x, y) != graphics::Rgb{}) return true;
            }
        }
        return false;
    }
    std::unique_ptr<State> state;
};

TEST_F(BspLoop, NothingIsDrawnWhileNothingChanges) {
    write_map(lines(one_wall_values));
    start();
    EXPECT_EQ(graphics::canvas.title, "RAYCASTING PRIN BSP");
    step();  // the first frame paints page 0 and shows page 1, still blank
    EXPECT_EQ(graphics::canvas.show_page, 1);
    EXPECT_EQ(graphics::shown_rgb(320, 200), (graphics::Rgb{0, 0, 0}));
    step();  // with no key, the second paints page 0 again and shows it
    EXPECT_EQ(graphics::canvas.show_page, 0);
    EXPECT_TRUE(shows_something());
    mark_pages();
    for (int k = 0; k < 5; ++k) step();
    EXPECT_TRUE(marked());
    EXPECT_EQ(graphics::canvas.show_page, 0);
    step({graphics::vk::left});  // read now, drawn next frame
    EXPECT_TRUE(marked());
    step();
    EXPECT_FALSE(marked());
    EXPECT_EQ(graphics::canvas.show_page, 1);
    mark_pages();
    step();
    EXPECT_TRUE(marked());
    // A walk keeps drawing while the viewer coasts, then stops.
    step({graphics::vk::up});
    int drawn = 0;
    for (int k = 0; k < 100; ++k) {
        mark_pages();
        step();
        drawn += !marked();
    }
    EXPECT_GT(drawn, 10);
    EXPECT_LT(drawn, 100);
    EXPECT_EQ(state->viewer.vel_y, 0);
    EXPECT_FALSE(step({graphics::vk::escape}));
}

// F3 over a still view: the view is drawn once more as someone begins to
// look, the same picture, so that the plan has this view's trace; then
// nothing is drawn again until something changes or someone looks anew.
TEST_F(BspLoop, AStillViewIsTracedOnceWhenSomeoneLooks) {
    write_map(lines(one_wall_values));
    start();
    step();
    step();
    std::vector<graphics::Rgb> before;
    for (int x = 0; x < 640; ++x) before.push_back(graphics::shown_rgb(x, 240));
    for (int round = 0; round < 2; ++round) {
        mark_pages();
        step();
        EXPECT_TRUE(marked()) << "round " << round << ": drawn with nobody looking";
        graphics::plan::look(true);
        step();  // reads that someone looks
        step();
        EXPECT_FALSE(marked()) << "round " << round << ": not drawn when someone began to look";
        EXPECT_EQ(bspcast::frame_trace().map, &state->map);
        mark_pages();
        step();
        step();
        EXPECT_TRUE(marked()) << "round " << round << ": drawn again while still";
        graphics::plan::look(false);
    }
    for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(graphics::shown_rgb(x, 240), before[static_cast<std::size_t>(x)]) << "x " << x;
    }
}

// H held from the very first frame toggles the plan there (the first frame
// counts as "not held before"), and a key in the first frame draws as before.
TEST_F(BspLoop, FirstFrameKeys) {
    write_map(lines(one_wall_values));
    start();
    step({'H'});
    EXPECT_FALSE(state->viewer.show_map);
    EXPECT_EQ(state->redraw_state, bspcast::redraw);
    step({'H'});  // still held: draws what the first frame asked for, toggles nothing
    EXPECT_FALSE(state->viewer.show_map);
    EXPECT_EQ(state->redraw_state, bspcast::nothing_changed);
    mark_pages();
    step({'H'});
    EXPECT_TRUE(marked());  // nothing changed in the frame before: nothing drawn
    EXPECT_EQ(state->redraw_state, bspcast::nothing_changed);
}

TEST_F(BspLoop, JumpRisesAndLandsAtEyeHeightSix) {
    write_map("0\n");
    start();
    step({graphics::vk::up});
    step({graphics::vk::up});
    step({graphics::vk::up});
    step({graphics::vk::space});  // the bob has lifted the eye: the jump starts from there
    EXPECT_TRUE(state->viewer.jumping);
    EXPECT_GT(state->viewer.eye_z, 6);
    double highest = 0;
    int frames = 0;
    while (state->viewer.jumping) {
        step(frames % 50 == 0 ? std::initializer_list<int>{graphics::vk::space}
                              : std::initializer_list<int>{});
        highest = std::max(highest, state->viewer.jump_height);
        ASSERT_LT(++frames, 2000);
    }
    EXPECT_NEAR(highest, 2970, 10);
    EXPECT_NEAR(frames, 773, 3);
    EXPECT_EQ(state->viewer.eye_z, 6);
    EXPECT_EQ(state->viewer.jump_height, 0);
}

// Which map start-up reads: the one named, else bigcastl.txt here, else the
// castle installed with the program or (from the build tree) the source
// tree's. When none can be read, or the map ends early, one line on stderr
// and a line over the view that says why.
TEST_F(BspLoop, ChoosesItsMap) {
    struct Case {
        const char* name;
        const char* map_path;  // nullptr: none named
        const char* map_here;  // bigcastl.txt here: "whole", "short", "empty", "directory"
        int walls;
        const char* error;  // what stderr says; "" for nothing
        const char* note;   // the line over the view; "" for none
    };
    const std::string short_map = lines(one_wall_values).substr(0, 20);
    const Case cases[] = {
        {"here", nullptr, "whole", 1, "", ""},
        {"none here: the castle", nullptr, nullptr, 55, "", ""},
        {"named", "bigcastl.txt", "whole", 1, "", ""},
        {"named but missing", "missing.txt", "whole", 0,
         "missing.txt does not exist: the world is empty\n", "No map: missing.txt does not exist"},
        {"a name with control bytes", "m\x1b]0;title\x07\nx.txt", "whole", 0,
         "m\\x1B]0;title\\x07\\x0Ax.txt does not exist: the world is empty\n",
         "No map: m\\x1B]0;title\\x07\\x0Ax.txt does not exist"},
        {"a directory", "bigcastl.txt", "directory", 0,
         "bigcastl.txt is a directory, not a file: the world is empty\n",
         "No map: bigcastl.txt is a directory, not a file"},
        {"cut short", "bigcastl.txt", "short", 1,
         "bigcastl.txt: the file ends before its 18 values (4 + 14 per wall): the missing ones "
         "read as 0\n",
         "bigcastl.txt ends before its 18 values: the rest read as 0"},
        {"an empty file", "bigcastl.txt", "empty", 0,
         "bigcastl.txt: the file holds no value: the world is empty\n",
         "bigcastl.txt holds no value: the world is empty"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all("bigcastl.txt");
        const std::string here = c.map_here != nullptr ? c.map_here : "";
        if (here == "whole") write_map(lines(one_wall_values));
        if (here == "short") write_map(short_map);
        if (here == "empty") write_map("");
        if (here == "directory") std::filesystem::create_directory("bigcastl.txt");
        ::testing::internal::CaptureStderr();
        state = std::make_unique<State>();
        bspcast::start_up(*state, c.map_path);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(state->map.wall_count, c.walls) << c.name;
        EXPECT_EQ(err, c.error) << c.name;
        EXPECT_STREQ(state->map_note.data(), c.note) << c.name;
    }
    std::filesystem::remove_all("bigcastl.txt");
    // The note is the only difference from an empty map that was read.
    auto picture = [&](const char* map_text, const char* map_path) {
        write_map(map_text);
        ::testing::internal::CaptureStderr();
        state = std::make_unique<State>();
        bspcast::start_up(*state, map_path);
        ::testing::internal::GetCapturedStderr();
        step();
        step();
        std::vector<graphics::Rgb> shown;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) shown.push_back(graphics::shown_rgb(x, y));
        }
        return shown;
    };
    const auto empty = picture("0\n0\n0\n0\n", nullptr);
    const auto no_map = picture("0\n0\n0\n0\n", "missing.txt");
    int first_row = 480, last_row = -1;
    for (std::size_t i = 0; i < empty.size(); ++i) {
        if (empty[i] == no_map[i]) continue;
        first_row = std::min(first_row, static_cast<int>(i / 640));
        last_row = std::max(last_row, static_cast<int>(i / 640));
    }
    EXPECT_GE(first_row, 20);  // one line of text near the top of the view
    EXPECT_LE(last_row, 50);
}

// The whole program through castrun: starts from a map in the folder and
// ends on Esc.
TEST_F(BspLoop, ScriptedRunEndsOnEsc) {
    write_map(lines(one_wall_values));
    EXPECT_TRUE(harness::run_program(&bspcast::run, "3\n2 Left\n2\n1 Esc\n5\n"));
    EXPECT_TRUE(graphics::memory::window_closed());
    EXPECT_EQ(graphics::memory::pump_count(), 8);
}

}  // namespace

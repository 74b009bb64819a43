// bspcast: the renderer's clipping and painting.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bspcast/bspcast.h"
#include "bspcast/trace.h"
#include "bspcast_fuzz_input.h"
#include "bspcast_tests.h"
#include "graphics/canvas/canvas.h"
#include "graphics/memory/backend.h"
#include "graphics/window.h"
#include "harness.h"

namespace {

using namespace bspcast_tests;
using bspcast::Map;
using bspcast::State;
using bspcast::Viewer;
using bspcast::ViewTables;
using bspcast::Wall;

// --------------------------------------------------------------- the renderer

std::uint32_t pixel_at(int x, int y) {
    return graphics::canvas.value(graphics::canvas.draw_page, x, y);
}
// The colour index of big pixel (col, row) on the drawing page.
std::uint32_t block_at(int col, int row) {
    return pixel_at(2 * col + 1, 2 * row + 1);
}

class BspRender : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::manual();
        graphics::open_window(3, 4, "test");
        viewer.show_map = false;
    }
    void draw(const Map& map) { bspcast::render_view(map, viewer, tables); }
    Viewer viewer;
    ViewTables tables;
};

TEST_F(BspRender, OneWallPicture) {
    const Map map = read(lines(one_wall_values));
    viewer.show_map = true;
    draw(map);
    const auto& s = tables.screen_walls[0];
    EXPECT_EQ(s.sx1, 79.5);
    EXPECT_EQ(s.sx2, 238.5);
    EXPECT_NEAR(s.top_y, 54.2, 1e-12);
    EXPECT_NEAR(s.bottom_y, 117.8, 1e-12);
    EXPECT_EQ(s.top_step, 0);
    for (int col = 0; col < 318; ++col) {
        for (int row = 1; row <= 172; ++row) {
            const bool wall_block = col >= 80 && col <= 238 && row >= 55 && row <= 118;
            const bool marker = col == 160 && row == 100;
            if (marker) continue;
            ASSERT_EQ(block_at(col, row), wall_block ? 31u : 0u) << col << "," << row;
        }
    }
    // The overlay: the wall as a line from (220, 0) to (420, 0), the marker.
    EXPECT_EQ(pixel_at(219, 0), 0u);
    for (int x = 220; x <= 420; ++x) ASSERT_EQ(pixel_at(x, 0), 31u) << x;
    EXPECT_EQ(pixel_at(421, 0), 0u);
    EXPECT_EQ(pixel_at(220, 1), 0u);
    for (int x = 320; x <= 322; ++x) {
        for (int y = 200; y <= 202; ++y) EXPECT_EQ(pixel_at(x, y), 31u);
    }
}

TEST_F(BspRender, NearAndFarCuts) {
    // Crosses y = -1: end 1 is cut there and drawn at depth 1.
    Map near = map_of({wall(0.5, 1, 0.5, -3, 56, -44)});
    draw(near);
    EXPECT_TRUE(tables.view_walls[0].visible);
    EXPECT_EQ(tables.view_walls[0].t1, 0.5);
    EXPECT_EQ(tables.screen_walls[0].sx1, 185.5);
    EXPECT_EQ(tables.screen_walls[0].sx2, 238.5);  // 0.5 across at depth 1
    // Crosses y = -600: end 2 is cut there.
    Map far = map_of({wall(-100, -500, -100, -700, 56, -44)});
    draw(far);
    EXPECT_TRUE(tables.view_walls[0].visible);
    EXPECT_EQ(tables.view_walls[0].t2, 0.5);
    EXPECT_EQ(tables.screen_walls[0].sx1, 127.2);
    EXPECT_NEAR(tables.screen_walls[0].sx2, 132.5, 1e-12);
}

TEST_F(BspRender, WallsThatAreNotDrawn) {
    const Wall cases[] = {
        wall(-10, 2, 10, -0.5, 56, -44),     // both ends nearer than y = -1
        wall(-10, -700, 10, -601, 56, -44),  // both ends beyond y = -600
        wall(0, -10, 0, -20, 56, -44),       // edge-on
        wall(0, -500, 1, -500, 56, -44),     // 0.318 columns wide
        wall(-30, -10, -20, -10, 56, -44),   // wholly left of the view
        wall(20, -10, 30, -12, 56, -44),     // wholly right of the view
    };
    for (const Wall& w : cases) {
        draw(map_of({w}));
        EXPECT_FALSE(tables.view_walls[0].visible) << w.x1 << "," << w.y1;
        for (int col = 0; col < 318; col += 3) {
            for (int row = 1; row <= 172; row += 3) ASSERT_EQ(block_at(col, row), 0u);
        }
    }
}

TEST_F(BspRender, FieldOfViewEdgesAndRows) {
    // Ends exactly on the right edge: column 318 is drawn up to 317.
    draw(map_of({wall(0, -10, 10, -10, 56, -44, 40)}));
    EXPECT_EQ(tables.screen_walls[0].sx2, 317);
    EXPECT_EQ(block_at(317, 86), 55u);
    EXPECT_EQ(pixel_at(637, 173), 0u);
    EXPECT_EQ(block_at(158, 86), 0u);
    EXPECT_EQ(block_at(159, 86), 55u);  // 159 rounds to itself
    // Top 56 and bottom -44 at depth 10: rows 70.1 .. 101.9, painted 71..102.
    EXPECT_EQ(block_at(200, 70), 0u);
    EXPECT_EQ(block_at(200, 71), 55u);
    EXPECT_EQ(block_at(200, 102), 55u);
    EXPECT_EQ(block_at(200, 103), 0u);
    // From the left edge, with top 6 on row 86 at every depth.
    draw(map_of({wall(-20, -20, 0, -30, 6, -100, 40)}));
    EXPECT_EQ(tables.screen_walls[0].sx1, 0);
    EXPECT_EQ(tables.screen_walls[0].top_y, 86);
    EXPECT_EQ(tables.screen_walls[0].top_step, 0);
    EXPECT_EQ(block_at(0, 86), 0u);
    EXPECT_EQ(block_at(0, 87), 55u);
    // Taller than the view: rows 1..172 in every column.
    draw(map_of({wall(-10, -10, 10, -10, 5000, -5000, 40)}));
    EXPECT_EQ(block_at(150, 1), 55u);  // row 1 paints pixels 2..4; row 0 is never painted
    EXPECT_EQ(pixel_at(301, 1), 0u);
    EXPECT_EQ(block_at(150, 172), 55u);
    EXPECT_EQ(pixel_at(301, 347), 0u);
}

TEST_F(BspRender, PaletteIndexOfAColour) {
    const std::pair<std::int16_t, std::uint32_t> cases[] = {
        {16, 31}, {241, 0}, {0, 15}, {-20, 251}, {497, 0}};
    for (const auto& [colour, index] : cases) {
        draw(map_of({wall(-10, -10, 10, -10, 56, -44, colour)}));
        EXPECT_EQ(block_at(159, 86), index) << colour;
    }
}

TEST_F(BspRender, OutlineMode) {
    viewer.outline_mode = 1;
    draw(read(lines(one_wall_values)));
    EXPECT_EQ(block_at(80, 80), 31u);    // first column in full
    EXPECT_EQ(block_at(238, 80), 31u);   // last column in full
    EXPECT_EQ(block_at(160, 55), 31u);   // first row
    EXPECT_EQ(block_at(160, 118), 31u);  // last row
    EXPECT_EQ(block_at(160, 80), 0u);
    EXPECT_EQ(block_at(81, 56), 0u);
    // Two columns wide (158.36 .. 159.40): both columns full.
    draw(map_of({wall(-0.04, -10, 0.025, -10, 56, -44)}));
    for (int row = 71; row <= 102; ++row) {
        EXPECT_EQ(block_at(158, row), 31u) << row;
        EXPECT_EQ(block_at(159, row), 31u) << row;
        EXPECT_EQ(block_at(160, row), 0u) << row;
    }
}

// Back to front from either side of the partition wall.
TEST_F(BspRender, TreeOrderPaintsTheNearWallLast) {
    // Wall 0 along y = -10 heading +x; wall 1 at y = -30 lies on its right.
    const Map map =
        map_of({wall(-5, -10, 5, -10, 56, -44, 1), wall(-20, -30, 20, -30, 500, -500, 2)},
               {{0, 2}, {0, 0}});
    draw(map);
    EXPECT_EQ(block_at(159, 86), 16u);  // wall 0 in front
    EXPECT_EQ(block_at(60, 86), 17u);   // wall 1 beside it
    viewer.pos_y = -50;
    viewer.view_angle = 180;  // looking along +y, from behind wall 1
    draw(map);
    EXPECT_EQ(block_at(159, 86), 17u);
    // On the line of wall 0: its left subtree first, its right one last.
    const Map on_line =
        map_of({wall(-5, 0, 5, 0, 56, -44, 1), wall(-20, -30, 20, -30, 500, -500, 2),
                wall(-20, -20, 20, -20, 500, -500, 3)},
               {{3, 2}, {0, 0}, {0, 0}});
    viewer = Viewer{};
    viewer.show_map = false;
    draw(on_line);
    EXPECT_EQ(block_at(159, 86), 17u);  // wall 1 (right) over wall 2 (left)
}

TEST_F(BspRender, EmptyWorldShowsOnlyTheMarker) {
    viewer.show_map = true;
    draw(Map{});
    int lit = 0;
    for (std::uint32_t p : graphics::canvas.values(0)) lit += p != 0;
    EXPECT_EQ(lit, 9);
    EXPECT_EQ(pixel_at(321, 201), 31u);
}

TEST_F(BspRender, OverlayDrawsWallsByTheirParametersAndAllZeroWallsAsAPoint) {
    viewer.show_map = true;
    Wall part = wall(-50, -50, 50, -50, 56, -44);
    part.t_start = 0.25;
    part.t_end = 0.25;
    Wall zero{};
    Map map = map_of({part, zero});
    viewer.pos_x = 10;
    viewer.pos_y = 20;
    draw(map);
    EXPECT_EQ(pixel_at(2 * (160 - 35), 2 * (100 - 70)), 31u);  // the single point of wall 0
    EXPECT_EQ(pixel_at(2 * (160 - 35) + 1, 2 * (100 - 70)), 0u);
    EXPECT_EQ(pixel_at(2 * 150, 2 * 80), 31u);  // the origin, seen from (10, 20)
}

// Values no sane map holds must not break a frame (the sanitizer build
// checks the conversions): huge, opposite and tiny coordinates, walls
// through the eye, far overlays. Each frame paints only the wall's colour, and
// a collision pass against such a wall leaves the step a number or NaN
// without looping.
TEST_F(BspRender, AbsurdCoordinatesDrawWithoutFault) {
    viewer.show_map = true;
    const Wall cases[] = {
        wall(-1e308, -10, 1e308, -10, 56, -44),
        wall(1e300, -1e300, -1e300, -1e-300, 1e308, -1e308),
        wall(0, 0, 0, 0, 1, 0),
        wall(-1e-300, -1e-300, 1e-300, 5, 1e300, -1e300),
        wall(0, 0, 1, -1, 1e308, -1e308),
        wall(-1, 1, 1, -1, 56, -44),
        wall(5e4, -10, -5e4, -9, 56, -44),
    };
    for (const Wall& w : cases) {
        const Map map = map_of({w});
        draw(map);
        for (std::uint32_t p : graphics::canvas.values(0)) ASSERT_TRUE(p == 0 || p == 31) << w.x1;
        double dx = 0.5, dy = -0.5;
        bspcast::collide(map, viewer, dx, dy);
    }
    // Behind the viewer, so only the plan shows it: a wall whose ends lie
    // within 16000 units is drawn; one reaching a million units is left off.
    draw(map_of({wall(-15000, 20, 15000, 20, 56, -44)}));
    EXPECT_EQ(pixel_at(0, 240), 31u);
    draw(map_of({wall(-1e6, 20, 1e6, 20, 56, -44)}));
    EXPECT_EQ(pixel_at(0, 240), 0u);
}

// The fuzzer's kept inputs (seeds and any input that once failed), replayed
// the way the fuzz target runs them, in every build.
TEST_F(BspRender, FuzzInputsReplay) {
    const std::filesystem::path folder =
        std::filesystem::path(CAST_SOURCE_DIR) / "tests/fuzz/bspcast";
    auto state = std::make_unique<State>();
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        fuzz::exercise_map(bytes, *state);
        EXPECT_LE(state->map.wall_count, 100) << entry.path();
        ++replayed;
    }
    EXPECT_GE(replayed, 2);
}

// The depth at which the line of sight of column x meets a wall in view
// space, or NaN where it misses the part of the wall the map gives (or
// meets it nearer than the near plane) or the
// column lies within half a column of the wall's projected ends (there a
// rounded column may show a wall its line of sight misses).
double depth_at(const bspcast::TracedWall& w, int x) {
    const double m = (x - 159) / 159.0;
    const double dx = w.x2 - w.x1, dy = w.y2 - w.y1;
    const double u = -(w.x1 + m * w.y1) / (dx + m * dy);
    const bool inside = std::min(w.t1, w.t2) <= u && u <= std::max(w.t1, w.t2) && x > w.sx1 + 0.5 &&
                        x < w.sx2 - 0.5;
    const double depth = -(w.y1 + u * dy);
    return inside && depth >= 1 ? depth : std::nan("");
}

// The castle seen from several places and headings: tracing moves no pixel;
// in every column the walls were painted back to front (each one nearer than
// those painted before it there); every traced run of rows is in the
// picture in its wall's colour where no later wall covered it, and what no
// run covers is black; each wall's columns are those it painted.
TEST_F(BspRender, TheTraceAgreesWithThePicture) {
    Map map;
    ASSERT_TRUE(bspcast::load_map(map, CAST_SOURCE_DIR "/bspcast/bigcastl.txt"));
    const auto page = [] {
        std::vector<std::uint32_t> pixels;
        for (int row = 0; row < 200; ++row) {
            for (int col = 0; col < 320; ++col) pixels.push_back(block_at(col, row));
        }
        return pixels;
    };
    struct Place {
        double x, y;
    };
    int compared = 0, ordered = 0;
    for (const Place place :
         {Place{map.pos_x, map.pos_y}, Place{0, 67}, Place{-40, -60}, Place{30, -150}}) {
        for (std::int16_t angle = 0; angle < 360; angle += 40) {
            SCOPED_TRACE(testing::Message() << place.x << ", " << place.y << " at " << angle);
            viewer.pos_x = place.x;
            viewer.pos_y = place.y;
            viewer.view_angle = angle;
            draw(map);
            const auto before = page();
            bspcast::Trace& trace = bspcast::frame_trace();
            bspcast::render_view(map, viewer, tables, &trace);
            ASSERT_TRUE(page() == before) << "tracing changed the picture";
            ASSERT_FALSE(trace.cut());
            // Back to front, column by column.
            std::array<double, 318> nearest;
            nearest.fill(1e300);
            std::array<std::array<int, 174>, 318> owner;
            for (auto& rows : owner) rows.fill(-1);
            std::array<int, bspcast::max_walls> first, last;
            first.fill(-1);
            last.fill(-1);
            for (int k = 0; k < trace.paints.count; ++k) {
                const bspcast::TracedPaint& p = trace.paints[k];
                const auto col = static_cast<std::size_t>(p.column);
                const double depth =
                    depth_at(trace.walls[static_cast<std::size_t>(p.wall)], p.column);
                if (!std::isnan(depth)) {
                    EXPECT_LE(depth, nearest[col] * (1 + 1e-6))
                        << "wall " << p.wall << ", column " << col;
                    nearest[col] = std::min(nearest[col], depth);
                    ++ordered;
                }
                for (int row = p.first_row; row <= p.last_row; ++row)
                    owner[col][static_cast<std::size_t>(row)] = p.wall;
                auto& f = first[static_cast<std::size_t>(p.wall)];
                if (f < 0) f = p.column;
                last[static_cast<std::size_t>(p.wall)] = p.column;
            }
            // The rows each wall left on show, in its colour.
            for (int col = 0; col < 318; ++col) {
                for (int row = 1; row <= 172; ++row) {
                    const int w =
                        owner[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)];
                    const std::uint32_t expected =
                        w < 0 ? 0
                              : static_cast<std::uint8_t>(
                                    map.walls[static_cast<std::size_t>(w)].colour + 15);
                    ASSERT_EQ(block_at(col, row), expected) << "column " << col << ", row " << row;
                    compared += w >= 0;
                }
            }
            for (int w = 0; w < map.wall_count; ++w) {
                const bspcast::TracedWall& tw = trace.walls[static_cast<std::size_t>(w)];
                EXPECT_EQ(tw.first_column, first[static_cast<std::size_t>(w)]) << "wall " << w;
                EXPECT_EQ(tw.last_column, last[static_cast<std::size_t>(w)]) << "wall " << w;
                if (tw.first_column >= 0) {
                    EXPECT_EQ(tw.stage, bspcast::Stage::visible);
                    EXPECT_GE(tw.first_column, std::nearbyint(tw.sx1));
                    EXPECT_LE(tw.last_column, std::nearbyint(tw.sx2));
                }
            }
        }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(ordered, 2000);
}

}  // namespace

namespace {

// A column's runs as the plan names them: rows and the start of the name.
struct NamedRows {
    int first, last;
    const char* what;
};

// Hand-worked columns of a narrow wall (0: x -5..5 at depth 10, rows
// 71..102 of columns 80..238) painted in front of a wide tall one (1: depth
// 30, rows 35..140 of columns 53..265). Each big pixel covers window rows 2r
// to 2r + 2 and columns 2c to 2c + 2, so window column 478 shows column
// 238's paint of wall 0, painted after column 239's of wall 1; with the
// overlay, each wall's line crosses the middle column on one row (wall 1's
// at 140, wall 0's at 180) and the viewer's marker covers rows 200..202.
TEST_F(BspRender, ColumnRunsNameWhatEachRowShows) {
    const Map map =
        map_of({wall(-5, -10, 5, -10, 56, -44, 1), wall(-20, -30, 20, -30, 500, -500, 2)},
               {{0, 2}, {0, 0}});
    const struct {
        bool overlay;
        int column;
        std::vector<NamedRows> runs;
    } cases[] = {
        {false,
         160,
         {{0, 69, "nothing"},
          {70, 141, "wall 1,"},
          {142, 206, "wall 0,"},
          {207, 282, "wall 1,"},
          {283, 479, "nothing"}}},
        {false,
         239,
         {{0, 69, "nothing"},
          {70, 141, "wall 1,"},
          {142, 206, "wall 0,"},
          {207, 282, "wall 1,"},
          {283, 479, "nothing"}}},
        {false, 240, {{0, 69, "nothing"}, {70, 282, "wall 1,"}, {283, 479, "nothing"}}},
        {false, 52, {{0, 479, "nothing"}}},
        {true,
         160,
         {{0, 69, "nothing"},
          {70, 139, "wall 1,"},
          {140, 140, "overlay: wall 1's"},
          {141, 141, "wall 1,"},
          {142, 179, "wall 0,"},
          {180, 180, "overlay: wall 0's"},
          {181, 199, "wall 0,"},
          {200, 202, "overlay: the viewer's marker"},
          {203, 206, "wall 0,"},
          {207, 282, "wall 1,"},
          {283, 479, "nothing"}}},
    };
    static graphics::plan::ColumnRuns runs;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << (c.overlay ? ", overlay" : ""));
        viewer.show_map = c.overlay;
        bspcast::render_view(map, viewer, tables, &bspcast::frame_trace());
        ASSERT_TRUE(bspcast::plan_program.runs(c.column, runs));
        EXPECT_EQ(runs.x, 2 * c.column);
        ASSERT_EQ(runs.count, static_cast<int>(c.runs.size()));
        for (int k = 0; k < runs.count; ++k) {
            const auto& r = runs.runs[static_cast<std::size_t>(k)];
            const NamedRows& e = c.runs[static_cast<std::size_t>(k)];
            EXPECT_EQ(r.first, e.first) << "run " << k;
            EXPECT_EQ(r.last, e.last) << "run " << k;
            EXPECT_EQ(std::string(r.what.data()).rfind(e.what, 0), 0u)
                << "run " << k << " is \"" << r.what.data() << "\"";
            for (int row = r.first; row <= r.last; ++row)
                ASSERT_EQ(graphics::plan::palette_rgb(
                              static_cast<std::uint8_t>(pixel_at(2 * c.column, row))),
                          r.rgb)
                    << "run " << k << " row " << row;
        }
    }
}

}  // namespace

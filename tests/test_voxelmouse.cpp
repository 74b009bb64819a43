// voxelmouse: the maps beside voxelgrid's, the frame order and the values the
// pointer gives, driving, turning and the eye clamp, the painted area, the
// column that would never end, and the real maximum and minimum it clamps with.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "graphics/canvas/canvas.h"
#include "graphics/memory/backend.h"
#include "harness.h"
#include "voxelgrid/voxelgrid.h"
#include "voxelmouse/trace.h"
#include "voxelmouse/voxelmouse.h"

namespace {

constexpr std::uint32_t sentinel = 7;

std::uint32_t page_pixel(int page, int x, int y) {
    return graphics::canvas.value(page, x, y);
}

void fill_draw_page(std::uint32_t value) {
    graphics::canvas.fill_page(graphics::canvas.draw_page, value);
}

class Voxelmouse : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::manual();
        voxelmouse::start_up(state);
    }
    // Places the pointer (a mouse event) and runs one frame.
    bool frame_with_pointer(int x, int y, int buttons) {
        graphics::memory::move_mouse(x, y, buttons);
        return voxelmouse::frame(state);
    }
    voxelmouse::State state;
};

TEST_F(Voxelmouse, OpensItsWindow) {
    EXPECT_EQ(graphics::canvas.width, 800);
    EXPECT_EQ(graphics::canvas.height, 600);
    EXPECT_FALSE(graphics::canvas.true_colour);
    EXPECT_EQ(graphics::canvas.title, "RAY CASTING CU VOXELI");
}

TEST_F(Voxelmouse, MapsMatchVoxelgridExceptForRoundedDomeColours) {
    voxelgrid::State grid;
    voxelgrid::start_up(grid);
    struct Cell {
        int x, y, colour, grid_colour;
    };
    const Cell cells[] = {
        {15, 48, 32, 31},  // 31.5 rounds to the even 32 here, truncates to 31 there
        {17, 48, 32, 32},  // (17 + 48) / 2 = 32.5 rounds to the even 32
        {13, 48, 30, 30},  // 30.5 rounds down to the even 30
        {9, 36, 22, 22},   // 22.5 rounds down to 22
        {16, 48, 32, 32},  // a dome top
        {0, 0, 91, 91},    // floor
        {16, 33, 84, 84},  // v = 0: floor
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << "cell (" << c.x << ", " << c.y << ")");
        EXPECT_EQ(state.world.colour_map[c.x][c.y], c.colour);
        EXPECT_EQ(int{grid.world.colour_map[c.x][c.y]}, c.grid_colour);
    }
    int differing = 0;
    for (int x = 0; x < voxelmouse::map_size; ++x) {
        for (int y = 0; y < voxelmouse::map_size; ++y) {
            SCOPED_TRACE(testing::Message() << "cell (" << x << ", " << y << ")");
            EXPECT_EQ(state.world.height_map[x][y], int{grid.world.height_map[x][y]});
            const int diff = state.world.colour_map[x][y] - grid.world.colour_map[x][y];
            if (diff != 0) {
                ++differing;
                EXPECT_EQ(diff, 1);
                EXPECT_LT(state.world.height_map[x][y], 64) << "only dome colours differ";
                EXPECT_EQ((x + y) % 4, 3) << "only n.5 with n odd rounds up to even";
            }
        }
    }
    EXPECT_GT(differing, 0);
}

TEST_F(Voxelmouse, FrameShowsThePreviousPageFirst) {
    ASSERT_TRUE(voxelmouse::frame(state));
    EXPECT_EQ(graphics::canvas.show_page, 1);
    EXPECT_EQ(graphics::canvas.draw_page, 0);
    const std::vector<std::uint32_t> first = graphics::canvas.values(0);
    const std::vector<std::uint32_t> second = graphics::canvas.values(1);
    EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](std::uint32_t v) { return v == 0; }))
        << "the first frame shows page 1, not yet drawn";
    EXPECT_NE(page_pixel(0, 400, 598), 0u);

    // The second frame shows page 0 as the first left it, then clears page 1
    // and draws there.
    graphics::canvas.fill_page(1, sentinel);
    ASSERT_TRUE(voxelmouse::frame(state));
    EXPECT_EQ(graphics::canvas.show_page, 0);
    EXPECT_EQ(graphics::canvas.values(0), first);
    EXPECT_EQ(page_pixel(1, 799, 0), 0u);
    EXPECT_EQ(page_pixel(1, 799, 599), 0u);
}

// Until the first mouse event the pointer reads (0, 0), which would spin the
// view and rush it forward: the view stands still instead, drawn as with the
// pointer at (400, 300). From the first event on (even one at (0, 0)) the
// pointer steers.
TEST_F(Voxelmouse, BeforeTheFirstMouseEventNothingMoves) {
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(voxelmouse::frame(state));
        EXPECT_EQ(state.viewer.pos_x, 0);
        EXPECT_EQ(state.viewer.pos_y, 0);
        EXPECT_EQ(state.viewer.view_angle, 0);
        EXPECT_EQ(state.viewer.eye_level, 40);
        EXPECT_EQ(state.frame.pointer_x, 400);
        EXPECT_EQ(state.frame.pointer_y, 300);
        EXPECT_EQ(state.frame.horizon_offset, 0.5);
    }
    const std::vector<std::uint32_t> resting = graphics::canvas.values(graphics::canvas.draw_page);
    // The same picture as a real pointer at (400, 300) draws in its first frame.
    harness::manual();
    voxelmouse::State other;
    voxelmouse::start_up(other);
    graphics::memory::move_mouse(400, 300, 0);
    voxelmouse::frame(other);
    EXPECT_EQ(graphics::canvas.values(graphics::canvas.draw_page), resting);
}

TEST_F(Voxelmouse, PointerAtTheOriginTurnsLeftAndDrivesFullSpeedForward) {
    double x = 0, y = 0, heading = 0;
    graphics::memory::move_mouse(0, 0, 0);  // a mouse event at the origin
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        ASSERT_TRUE(voxelmouse::frame(state));
        // 29.95 units along the heading the frame was drawn with, then -0.2 radians.
        x += 29.95 * std::cos(heading);
        y += 29.95 * std::sin(heading);
        heading -= 0.2;
        EXPECT_NEAR(state.viewer.pos_x, x, 1e-9);
        EXPECT_NEAR(state.viewer.pos_y, y, 1e-9);
        EXPECT_NEAR(state.viewer.view_angle, heading, 1e-12);
        EXPECT_EQ(state.viewer.eye_level, 40.0);
    }
    EXPECT_EQ(state.frame.horizon_offset, -299.5);
    EXPECT_EQ(state.frame.start_slope, 599 * (2.0 / 799));
}

TEST_F(Voxelmouse, NoPointerPositionStandsStill) {
    struct Case {
        int x, y;
        double dx, turn;
    };
    const Case cases[] = {
        {400, 299, 0.05, 0.00025},    // just above the middle: forward
        {400, 300, -0.05, 0.00025},   // just below: back
        {399, 300, -0.05, -0.00025},  // left of the middle: turn left
        {0, 599, -29.95, -0.2},      {799, 0, 29.95, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pointer (" << c.x << ", " << c.y << ")");
        state.viewer = voxelmouse::Viewer{};
        ASSERT_TRUE(frame_with_pointer(c.x, c.y, 0));
        EXPECT_NEAR(state.viewer.pos_x, c.dx, 1e-12);
        EXPECT_EQ(state.viewer.pos_y, 0.0);
        EXPECT_NEAR(state.viewer.view_angle, c.turn, 1e-6);
        EXPECT_EQ(std::signbit(state.viewer.view_angle), c.turn < 0);
    }
}

TEST_F(Voxelmouse, AButtonShiftOrCtrlMovesTheEyeWithinItsLimits) {
    struct Case {
        int y;
        std::vector<double> levels;  // eye level after each frame
    };
    const Case cases[] = {
        {599, {48, 48}},                // 40 + 29.95 held at 48
        {0, {10.05, -19.9, -48, -48}},  // raised, then held at -48
        {300, {40.05, 40.1}},           // below the middle: lower
        {299, {39.95, 39.9}},           // above it: higher
    };
    for (int buttons : {1, 2, 4, 8, 16, 3, 24}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "buttons " << buttons << ", pointer row " << c.y);
            state.viewer = voxelmouse::Viewer{};
            for (double level : c.levels) {
                ASSERT_TRUE(frame_with_pointer(400, c.y, buttons));
                EXPECT_NEAR(state.viewer.eye_level, level, 1e-9);
            }
            if (std::fabs(c.levels.back()) == 48) {
                EXPECT_EQ(std::fabs(state.viewer.eye_level), 48);
            }
            EXPECT_EQ(state.viewer.pos_x, 0.0) << "with a button the viewer stays";
            EXPECT_EQ(state.viewer.pos_y, 0.0);
        }
    }
}

// The pointer's row sets the horizon; the last pixel row and column are never
// painted, and nothing at or above the horizon is painted with the eye over
// the terrain.
TEST_F(Voxelmouse, PaintsBelowTheHorizonButNeverTheLastRowOrColumn) {
    struct Case {
        int pointer_y;
        double eye_level, angle;
    };
    const Case cases[] = {
        {300, 40, 0}, {150, 40, 1}, {450, 40, -2}, {0, 40, 0.5}, {0, -48, 3}, {560, 48, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "pointer row " << c.pointer_y << ", eye " << c.eye_level);
        graphics::memory::move_mouse(400, c.pointer_y, 0);
        state.viewer.pos_x = 40.5;
        state.viewer.pos_y = 10.25;
        state.viewer.eye_level = c.eye_level;
        state.viewer.view_angle = c.angle;
        fill_draw_page(sentinel);
        const voxelmouse::FrameValues f = voxelmouse::read_pointer();
        voxelmouse::render_view(state.world, state.viewer, f);

        long painted = 0;
        for (int x = 0; x < 800; ++x) {
            for (int y = 0; y < 600; ++y) {
                if (page_pixel(graphics::canvas.draw_page, x, y) == sentinel) continue;
                ++painted;
                ASSERT_LT(x, 799);
                ASSERT_LT(y, 599);
                if (c.eye_level == 40) {
                    ASSERT_GT(y, c.pointer_y - 1) << "at or above the horizon";
                }
            }
        }
        EXPECT_GT(painted, 0);
    }
}

TEST_F(Voxelmouse, AColumnThatWouldNeverRiseEndsAtTheTopEdge) {
    // The eye just above a dome top and the view steeply down: the first
    // sample of column 0 lies in cell (17, 47), level 49, below the surface,
    // while the lift is still 0.
    state.viewer.pos_x = 16.5;
    state.viewer.pos_y = 48.5;
    state.viewer.eye_level = 48;
    ASSERT_EQ(state.world.height_map[17][47], 49);
    ASSERT_TRUE(frame_with_pointer(0, 0, 1));
    for (int y = 0; y < 599; ++y) ASSERT_EQ(page_pixel(0, 0, y), 32u) << "row " << y;
    EXPECT_EQ(page_pixel(0, 0, 599), 0u);
    EXPECT_NEAR(state.viewer.eye_level, 48 - 29.95, 1e-9);
}

// Real views, one closing columns at the top edge: the trace changes no
// pixel; each column's painted rows are its painting samples' counts, stacked
// upward from row 598 in march order in the samples' colours, each painter
// under the terrain; a column ends at the far limit after 257 samples, or at
// the top edge, and the rows above keep the cleared page.
TEST_F(Voxelmouse, TheTraceCountsTheRowsEachSamplePainted) {
    struct Case {
        int pointer_y;
        double x, y, eye_level, angle;
    };
    const Case cases[] = {
        {300, 0, 0, 40, 0},     {260, 40.5, 10.25, 40, 1.3},        {450, 17, 50, 20, -2.1},
        {0, 16.5, 48.5, 48, 0}, {120, -300.75, 911.5, -48, 100.05},
    };
    auto trace = std::make_unique<voxelmouse::Trace>();
    std::vector<std::uint32_t> untraced(800 * 600);
    bool closed_at_top = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pointer row " << c.pointer_y << " at " << c.x << ", "
                                        << c.y << " eye " << c.eye_level);
        graphics::memory::move_mouse(400, c.pointer_y, 0);
        state.viewer = {
            .pos_x = c.x, .pos_y = c.y, .view_angle = c.angle, .eye_level = c.eye_level};
        const voxelmouse::FrameValues f = voxelmouse::read_pointer();
        const int page = graphics::canvas.draw_page;
        fill_draw_page(sentinel);
        voxelmouse::render_view(state.world, state.viewer, f);
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) untraced[y * 800 + x] = page_pixel(page, x, y);
        }
        fill_draw_page(sentinel);
        voxelmouse::render_view(state.world, state.viewer, f, trace.get());
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                ASSERT_EQ(page_pixel(page, x, y), untraced[y * 800 + x]) << x << ", " << y;
            }
        }
        ASSERT_TRUE(trace->traced);
        EXPECT_FALSE(trace->columns_cut || trace->samples.cut);
        ASSERT_EQ(trace->columns, 799);
        for (int x = 0; x < 799; ++x) {
            SCOPED_TRACE(testing::Message() << "column " << x);
            const voxelmouse::TracedColumn& col = trace->column[static_cast<std::size_t>(x)];
            int row = 598;
            for (int k = 0; k < col.count; ++k) {
                const voxelmouse::TracedSample& s = trace->samples[col.first + k];
                ASSERT_EQ(s.first_row, row) << "step " << k;
                ASSERT_NEAR(s.x, c.x + (k + 1) * col.dir_x, 1e-9);
                ASSERT_NEAR(s.y, c.y + (k + 1) * col.dir_y, 1e-9);
                const int cx = common::near_cell(s.x), cy = common::near_cell(s.y);
                ASSERT_EQ(s.level, state.world.height_map[cx][cy]);
                ASSERT_EQ(s.colour, state.world.colour_map[cx][cy]);
                if (s.painted > 0) {
                    ASSERT_GT(s.z, s.level) << "step " << k;
                }
                for (int n = 0; n < s.painted; ++n, --row) {
                    ASSERT_EQ(page_pixel(page, x, row), s.colour) << "row " << row;
                }
            }
            if (col.close == voxelmouse::Close::top) {
                closed_at_top = true;
                ASSERT_EQ(row, -1);
                ASSERT_LE(col.count, 257);
            } else {
                ASSERT_EQ(col.count, 257);
            }
            ASSERT_EQ(col.background_rows, row + 1);
            for (; row >= 0; --row) ASSERT_EQ(page_pixel(page, x, row), sentinel) << "row " << row;
        }
    }
    EXPECT_TRUE(closed_at_top) << "no case reached the top edge";
}

// The projection as the program's description gives it, worked out apart
// from the renderer, in the 800 x 600 window: a column or row further on
// turns the ray by 2 / 799; column c's ray advances (cos a, sin a) + (1 - c
// * 2 / 799) (sin a, -cos a) a step, so its k-th sample lies k units along
// the heading; row r's ray sinks (r + 1 - pointer row) * 2 / 799 levels a
// unit ahead (the horizon is the row just above the pointer); and each move
// up a row lifts the ray by the distance marched one step before (the
// lagging lift), which leaves it 2 / 799 lower for every row it has come up
// from row 598.
constexpr double slope_step = 2.0 / 799;

double ray_level(double eye, int pointer_y, int row, int k) {
    return eye + slope_step * (k * (row + 1 - pointer_y) + (598 - row));
}

// The highest row whose ray k units ahead lies under a surface at `level`
// (levels grow downward); -1 when a row's ray there lies too near the
// surface to say.
int highest_row_under(double eye, int pointer_y, double level, int k) {
    for (int row = 0; row < 599; ++row) {
        const double z = ray_level(eye, pointer_y, row, k);
        if (std::fabs(z - level) < 1e-9) return -1;
        if (z > level) return row;
    }
    return 599;
}

// A coordinate's cell: trunc toward zero, the low six bits; -1 when it lies
// too near a cell's edge to say.
int cell_of(double v) {
    if (std::fabs(v - std::nearbyint(v)) < 1e-6) return -1;
    return static_cast<int>(static_cast<std::int64_t>(v) & 63);
}

// Renders the view into the trace the plan reads.
void render_traced(voxelmouse::State& state, int pointer_y) {
    graphics::memory::move_mouse(400, pointer_y, 0);
    const voxelmouse::FrameValues f = voxelmouse::read_pointer();
    voxelmouse::render_view(state.world, state.viewer, f, &voxelmouse::frame_trace());
}

TEST_F(Voxelmouse, EachTerrainRunLiesWhereItsSampleProjects) {
    // Real views, one closing columns at the top edge: each terrain run of
    // every column names the cell its distance puts the sample in, has that
    // cell's colour, and begins on the highest row whose ray there lies under
    // that cell's surface, or on row 0.
    struct Case {
        int pointer_y;
        double x, y, eye_level, angle;
    };
    const Case cases[] = {
        {300, 0, 0, 40, 0},     {260, 40.5, 10.25, 40, 1.3},        {450, 17, 50, 20, -2.1},
        {0, 16.5, 48.5, 48, 0}, {120, -300.75, 911.5, -48, 100.05},
    };
    auto runs = std::make_unique<graphics::plan::ColumnRuns>();
    long checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pointer row " << c.pointer_y << " at " << c.x << ", "
                                        << c.y << " eye " << c.eye_level);
        state.viewer = {
            .pos_x = c.x, .pos_y = c.y, .view_angle = c.angle, .eye_level = c.eye_level};
        render_traced(state, c.pointer_y);
        for (int x = 0; x < 799; ++x) {
            SCOPED_TRACE(testing::Message() << "column " << x);
            ASSERT_TRUE(voxelmouse::plan_program.runs(x, *runs));
            ASSERT_EQ(runs->x, x);
            ASSERT_EQ(runs->rows, 600);
            const double side = 1 - x * slope_step;
            const double step_x = std::cos(c.angle) + side * std::sin(c.angle);
            const double step_y = std::sin(c.angle) - side * std::cos(c.angle);
            for (int n = 0; n < runs->count; ++n) {
                const graphics::plan::Run& r = runs->runs[static_cast<std::size_t>(n)];
                if (r.distance < 0) continue;  // the cleared rows, and the last row
                const int k = static_cast<int>(r.distance);
                ASSERT_EQ(r.distance, k) << "a sample lies a whole number of steps ahead";
                const int i = cell_of(c.x + k * step_x);
                const int j = cell_of(c.y + k * step_y);
                if (i < 0 || j < 0) continue;
                char name[48];
                std::snprintf(name, sizeof name, "terrain at %d,%d", i, j);
                ASSERT_STREQ(r.what.data(), name) << k << " ahead";
                ASSERT_EQ(r.rgb, graphics::plan::palette_rgb(
                                     static_cast<std::uint8_t>(state.world.colour_map[i][j])));
                const int top =
                    highest_row_under(c.eye_level, c.pointer_y, state.world.height_map[i][j], k);
                if (top < 0) continue;
                ASSERT_EQ(r.first, std::max(top, 0)) << name << ", " << k << " ahead";
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

TEST_F(Voxelmouse, TheRestingViewsMiddleColumnWorkedByHand) {
    // From (0, 0) along x, the pointer resting at row 300: column 400 marches
    // over the floor (level 64, the eye at 40) of cells (k, 0), and the k-th
    // sample paints the rows whose rays there lie under it, those below 299 +
    // 9289 / (k - 1). The first to reach row 598 is 33 ahead; the last to
    // paint, 253 ahead, paints row 336.
    render_traced(state, 300);
    auto runs = std::make_unique<graphics::plan::ColumnRuns>();
    ASSERT_TRUE(voxelmouse::plan_program.runs(400, *runs));
    ASSERT_EQ(runs->x, 400);
    struct Want {
        int first, last;
        const char* what;
        double distance;
        int cell_x;  // the floor cell (cell_x, 0) it shows; -1: the cleared page
    };
    const Want wants[] = {
        {0, 335, "sky: the page as cleared", -1, -1},
        {336, 336, "terrain at 61,0", 253, 61},  // 335.9; 253 & 63 = 61
        {581, 589, "terrain at 34,0", 34, 34},   // 580.5
        {590, 598, "terrain at 33,0", 33, 33},   // 589.3
        {599, 599, "the last row, never painted", -1, -1},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.what);
        const graphics::plan::Run* found = nullptr;
        for (int n = 0; n < runs->count; ++n) {
            if (runs->runs[static_cast<std::size_t>(n)].first == w.first) {
                found = &runs->runs[static_cast<std::size_t>(n)];
            }
        }
        ASSERT_NE(found, nullptr) << "no run from row " << w.first;
        EXPECT_EQ(found->last, w.last);
        EXPECT_STREQ(found->what.data(), w.what);
        EXPECT_EQ(found->distance, w.distance);
        const int index = w.cell_x < 0 ? 0 : state.world.colour_map[w.cell_x][0];
        EXPECT_EQ(found->rgb, graphics::plan::palette_rgb(static_cast<std::uint8_t>(index)));
    }
}

TEST_F(Voxelmouse, TheSlicesRowLinesMeetTheTerrainWhereTheirSamplesLie) {
    // The line of each terrain run's first row, from the eye through that row
    // on the picture's plane, ends at the run's distance at the height the
    // projection gives that row there, and so within the lagging lift of the
    // surface it met; with the horizon moved by the pointer too. The floor's
    // first run ends on the floor drawn under it.
    for (const int pointer_y : {300, 200}) {
        SCOPED_TRACE(testing::Message() << "pointer row " << pointer_y);
        state.viewer = {};
        render_traced(state, pointer_y);
        auto runs = std::make_unique<graphics::plan::ColumnRuns>();
        ASSERT_TRUE(voxelmouse::plan_program.runs(400, *runs));
        auto canvas = std::make_unique<graphics::plan::Canvas>();
        canvas->height = 600;
        canvas->width = graphics::plan::width_for(600);
        canvas->clear(graphics::plan::Role::background);
        const graphics::plan::Slice slice =
            voxelmouse::draw_slice(*canvas, voxelmouse::frame_trace(), 400, *runs);
        const double eye = state.viewer.eye_level;
        const auto level_at = [&](graphics::plan::Point p) {
            return eye + (p.y - slice.eye.y) / slice.up;
        };
        const auto at = [&](graphics::plan::Point p) {
            return canvas->pixels[static_cast<std::size_t>(std::lround(p.y)) * canvas->width +
                                  static_cast<std::size_t>(std::lround(p.x))];
        };
        int nearest = 1 << 20;  // the floor's first run: the nearest sample that painted
        for (int n = 0; n < runs->count; ++n) {
            const graphics::plan::Run& r = runs->runs[static_cast<std::size_t>(n)];
            if (r.distance >= 0) nearest = std::min(nearest, static_cast<int>(r.distance));
        }
        ASSERT_LT(nearest, 257);
        for (int n = 0; n < runs->count; ++n) {
            const graphics::plan::Run& r = runs->runs[static_cast<std::size_t>(n)];
            if (r.distance < 0) continue;
            SCOPED_TRACE(r.what.data());
            const int k = static_cast<int>(r.distance);
            const graphics::plan::Point end = slice.on_row(r.first, k);
            EXPECT_NEAR(end.x, slice.eye.x + k * slice.across, 1e-6);
            const double ideal = eye + slope_step * k * (r.first + 1 - pointer_y);
            EXPECT_NEAR(level_at(end), ideal, 1e-6);
            // It painted: the ray, lagging, lay under the floor (64), and the
            // row above's did not.
            const double lag = slope_step * (598 - r.first);
            EXPECT_GT(ideal + lag, 64 - 1e-9);
            EXPECT_LE(ideal + lag, 64 + slope_step * (k - 1));
            if (k == nearest) {
                // In the run's colour up to the sample's marker, and ending on
                // the floor, drawn halfway across the cell: under its surface
                // in its colour at half strength (the samples' markers cover
                // the surface itself, and the lines of the rows below the first
                // end a little under it).
                EXPECT_EQ(at(slice.on_row(r.first, k - 1)), r.rgb);
                EXPECT_NEAR(level_at(end), 64, 0.1) << "the line ends on the floor";
                const graphics::plan::Point under = slice.at(k + 0.5, eye - 64 - 2);
                EXPECT_EQ(at(under), (r.rgb >> 1) & 0x7F7F7F)
                    << "no floor drawn at " << under.x << ", " << under.y;
            }
        }
    }
}

// The position is never wrapped. Far out, where a ray step no longer moves the
// sample and the coordinates are past any integer type, every sample lies in
// cell (0, 0): the low six bits of such a large whole number are 0. Up to
// 2^61 from the origin the cells are taken without the range check, beyond
// with it: both sides of that edge are here (UBSan checks the conversions).
TEST_F(Voxelmouse, FarPositionsStillFindTheirCell) {
    for (const double far : {1e300, -1e300, 1e19, 0x1p61, 0x1p61 - 4096, -0x1p61 + 4096}) {
        SCOPED_TRACE(far);
        graphics::memory::move_mouse(400, 300, 0);
        state.viewer.pos_x = far;
        state.viewer.pos_y = -far;
        fill_draw_page(sentinel);
        voxelmouse::render_view(state.world, state.viewer, voxelmouse::read_pointer());
        for (int x = 0; x < 799; ++x) {
            ASSERT_EQ(page_pixel(graphics::canvas.draw_page, x, 598), 91u) << "column " << x;
            for (int y = 0; y < 599; ++y) {
                const std::uint32_t v = page_pixel(graphics::canvas.draw_page, x, y);
                ASSERT_TRUE(v == 91u || v == sentinel) << x << ", " << y;
            }
        }
    }
}

TEST(VoxelmouseRun, AnyTypedKeyEndsTheProgram) {
    for (const std::string keys : {"q", "<Esc>", "<Up>", "<Space>", "7", "A"}) {
        SCOPED_TRACE(keys);
        EXPECT_TRUE(
            harness::run_program(voxelmouse::run, "2 mouse=400,300,0\n1 type=" + keys + "\n", 10));
        EXPECT_EQ(graphics::memory::pump_count(), 3);
        EXPECT_TRUE(graphics::memory::window_closed());
    }
    EXPECT_FALSE(harness::run_program(voxelmouse::run, "5 mouse=400,300,0 Esc\n", 5))
        << "a held key that types nothing does not end it";
}

TEST(RealMaxMin, ReturnTheLargerOrSmallerAndTheSecondOnATieOrNaN) {
    const double nan_a = std::bit_cast<double>(0x7FF8000000000001ull);
    const double nan_b = std::bit_cast<double>(0x7FF8000000000002ull);
    const double inf = std::numeric_limits<double>::infinity();
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    struct Case {
        double a, b, max, min;
    };
    const Case cases[] = {
        {1, 2, 2, 1},
        {2, 1, 2, 1},
        {-3.5, -48, -3.5, -48},
        {inf, 48, inf, 48},
        {1, 1, 1, 1},
        {-0.0, 0.0, 0.0, 0.0},  // a tie gives the second
        {0.0, -0.0, -0.0, -0.0},
        {nan_a, 1, 1, 1},
        {1, nan_a, nan_a, nan_a},  // a NaN fails the test
        {nan_a, nan_b, nan_b, nan_b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(bits(common::max_real(c.a, c.b)), bits(c.max));
        EXPECT_EQ(bits(common::min_real(c.a, c.b)), bits(c.min));
    }
}

}  // namespace

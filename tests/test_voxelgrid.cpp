// voxelgrid: the maps, the big pixels of a frame, the keys and the wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "common/common.h"
#include "graphics/canvas/canvas.h"
#include "graphics/memory/backend.h"
#include "graphics/window.h"
#include "harness.h"
#include "voxelgrid/trace.h"
#include "voxelgrid/voxelgrid.h"

namespace {

using voxelgrid::columns;
using voxelgrid::rows;

struct PlotRecord {
    long calls = 0;
    long outside = 0;  // calls off the 320 x 200 picture
    std::array<std::array<int, rows>, columns> times{};
    std::array<std::array<std::uint8_t, rows>, columns> colour{};
};
PlotRecord record;

}  // namespace

// Every fill_rect of a voxelgrid frame is one plot_block call: the window
// layer's observer sees each one with its corners and colour.
void record_plot_block(int x1, int y1, int x2, int y2, std::uint32_t colour) noexcept {
    const int x = x1 / 2, y = y1 / 2;
    ++record.calls;
    if (x1 % 2 == 0 && y1 % 2 == 0 && x2 == x1 + 2 && y2 == y1 + 2 && x >= 0 && x < columns &&
        y >= 0 && y < rows) {
        ++record.times[x][y];
        record.colour[x][y] = static_cast<std::uint8_t>(colour);
    } else {
        ++record.outside;
    }
}

namespace {

void start_recording() {
    record = PlotRecord{};
    graphics::set_fill_rect_observer(record_plot_block);
}

constexpr std::uint32_t sentinel = 7;

std::uint32_t page_pixel(int page, int x, int y) {
    return graphics::canvas.value(page, x, y);
}

class Voxelgrid : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::manual();
        voxelgrid::start_up(state);
        start_recording();
    }
    voxelgrid::State state;
};

TEST_F(Voxelgrid, OpensItsWindow) {
    EXPECT_EQ(graphics::canvas.width, 640);
    EXPECT_EQ(graphics::canvas.height, 480);
    EXPECT_FALSE(graphics::canvas.true_colour);
    EXPECT_EQ(graphics::canvas.title, "RAYCASTING CU VOXELI");
}

TEST_F(Voxelgrid, MapsHoldFloorAndTwoDomesWithTruncatedColours) {
    struct Cell {
        int x, y, level, colour;
    };
    const Cell cells[] = {
        {0, 0, 64, 91},                      // floor
        {16, 48, 49, 32},                    // a dome top
        {48, 16, 49, 32},                    // the other dome top
        {16, 16, 64, 83},                    // v is 225, but x xor y has bit 5 clear
        {16, 33, 64, 84},                    // v is exactly 0: floor
        {9, 36, 58, 22},  {15, 48, 49, 31},  // (15 + 48) / 2 = 31.5 truncates to 31
        {17, 48, 49, 32}, {63, 63, 64, 91},  // 3 (cos 12.6 + sin 18.9) = 3.149
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << "cell (" << c.x << ", " << c.y << ")");
        EXPECT_EQ(int{state.world.height_map[c.x][c.y]}, c.level);
        EXPECT_EQ(int{state.world.colour_map[c.x][c.y]}, c.colour);
    }
    for (int x = 0; x < voxelgrid::map_size; ++x) {
        for (int y = 0; y < voxelgrid::map_size; ++y) {
            const int level = state.world.height_map[x][y];
            const int colour = state.world.colour_map[x][y];
            SCOPED_TRACE(testing::Message() << "cell (" << x << ", " << y << ")");
            if (level == 64) {
                EXPECT_TRUE(colour >= 83 && colour <= 93);
            } else {
                EXPECT_TRUE(level >= 49 && level <= 62);
                EXPECT_TRUE(colour >= 21 && colour <= 42);
                EXPECT_EQ((x >= 32) + (y >= 32), 1) << "a dome fills a mixed quarter";
            }
        }
    }
}

TEST(VoxelgridRecord, SeesEveryPlotBlockCall) {
    harness::manual();
    graphics::open_window(3, 4, "plot");
    start_recording();
    common::plot_block(3, 4, 9);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.colour[3][4], 9);
    EXPECT_EQ(page_pixel(0, 6, 8), 9u);  // and the real plotter still paints
    EXPECT_EQ(page_pixel(0, 8, 10), 9u);
}

// Views from many places and headings, near and far from the domes.
TEST_F(Voxelgrid, EveryFramePaintsEachBigPixelOnceAndTheTopSixtyRowsBlack) {
    const double angles[] = {0, 0.7, 1.9, std::numbers::pi, -2.3, 4.6, 100.05};
    for (int px = 0; px <= 63; px += 12) {
        for (int py = 0; py <= 63; py += 12) {
            for (double angle : angles) {
                SCOPED_TRACE(testing::Message()
                             << "at (" << px << ", " << py << ") heading " << angle);
                graphics::canvas.fill_page(graphics::canvas.draw_page, sentinel);
                start_recording();
                state.viewer.pos_x = px + 0.25;
                state.viewer.pos_y = py + 0.5;
                state.viewer.view_angle = angle;
                voxelgrid::render_view(state.world, state.viewer);

                ASSERT_EQ(record.calls, 64000);
                ASSERT_EQ(record.outside, 0);
                bool once = true, top_black = true;
                for (int x = 0; x < columns; ++x) {
                    for (int y = 0; y < rows; ++y) {
                        once = once && record.times[x][y] == 1;
                        if (y < 60) top_black = top_black && record.colour[x][y] == 0;
                    }
                }
                ASSERT_TRUE(once);
                ASSERT_TRUE(top_black);
                // Row 199 reaches pixel row 400; the rows below keep what they held.
                for (int x = 0; x < 640; x += 7) {
                    ASSERT_NE(page_pixel(graphics::canvas.draw_page, x, 400), sentinel);
                    ASSERT_EQ(page_pixel(graphics::canvas.draw_page, x, 401), sentinel);
                    ASSERT_EQ(page_pixel(graphics::canvas.draw_page, x, 479), sentinel);
                }
            }
        }
    }
}

TEST_F(Voxelgrid, TheTraceCountsTheRowsEachSamplePainted) {
    // Real views: the trace changes no big pixel; each column's painted rows
    // are its painted samples' counts, stacked upward from the bottom row in
    // march order in the samples' colours, each painter under the terrain,
    // and the rest is sky.
    auto trace = std::make_unique<voxelgrid::Trace>();
    const double angles[] = {0, 1.9, -2.3, 100.05};
    for (int p = 0; p <= 63; p += 21) {
        for (double angle : angles) {
            SCOPED_TRACE(testing::Message() << "at " << p << " heading " << angle);
            state.viewer.pos_x = p + 0.25;
            state.viewer.pos_y = 63 - p + 0.5;
            state.viewer.view_angle = angle;
            start_recording();
            voxelgrid::render_view(state.world, state.viewer);
            const auto untraced = record.colour;
            start_recording();
            voxelgrid::render_view(state.world, state.viewer, trace.get());
            ASSERT_EQ(record.colour, untraced);
            ASSERT_TRUE(trace->traced);
            EXPECT_FALSE(trace->samples.cut);
            for (int x = 0; x < columns; ++x) {
                SCOPED_TRACE(testing::Message() << "column " << x);
                const voxelgrid::TracedColumn& c = trace->column[static_cast<std::size_t>(x)];
                ASSERT_EQ(c.count, 129);
                int row = rows - 1;
                for (int k = 0; k < c.count; ++k) {
                    const voxelgrid::TracedSample& s = trace->samples[c.first + k];
                    ASSERT_EQ(s.first_row, row) << "step " << k;
                    ASSERT_NEAR(s.x, state.viewer.pos_x + (k + 1) * c.dir_x, 1e-9);
                    ASSERT_NEAR(s.y, state.viewer.pos_y + (k + 1) * c.dir_y, 1e-9);
                    const int cx = common::near_cell(s.x), cy = common::near_cell(s.y);
                    ASSERT_EQ(s.level, state.world.height_map[cx][cy]);
                    if (s.painted > 0) {
                        ASSERT_GT(s.z, s.level) << "step " << k;
                    }
                    for (int n = 0; n < s.painted; ++n, --row) {
                        ASSERT_EQ(record.colour[x][row], s.colour) << "row " << row;
                    }
                }
                ASSERT_EQ(c.sky_rows, row + 1);
                for (; row >= 0; --row) ASSERT_EQ(record.colour[x][row], 0) << "row " << row;
            }
        }
    }
}

TEST_F(Voxelgrid, TheHorizonFallsOnRowFortyNine) {
    voxelgrid::render_view(state.world, state.viewer);
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y <= 49; ++y) ASSERT_EQ(record.colour[x][y], 0) << x << ", " << y;
        ASSERT_NE(record.colour[x][199], 0) << x;
    }
}

TEST_F(Voxelgrid, FrameDrawsThenFlips) {
    ASSERT_TRUE(voxelgrid::frame(state));
    EXPECT_EQ(record.calls, 64000);
    // The first frame is painted onto page 0, which was shown; the flip then
    // shows page 1, not yet drawn.
    EXPECT_EQ(graphics::canvas.show_page, 1);
    EXPECT_NE(page_pixel(0, 320, 398), 0u);
    EXPECT_EQ(page_pixel(1, 320, 398), 0u);
    // The second is painted onto page 0 again and shown by its flip.
    ASSERT_TRUE(voxelgrid::frame(state));
    EXPECT_EQ(graphics::canvas.show_page, 0);
    EXPECT_EQ(page_pixel(1, 320, 398), 0u);
    ASSERT_TRUE(voxelgrid::frame(state));
    EXPECT_EQ(graphics::canvas.show_page, 1);
    EXPECT_NE(page_pixel(1, 320, 398), 0u);
}

TEST_F(Voxelgrid, HoldingUpJumpsFromPastTheFarEdgeToZero) {
    graphics::memory::hold_key(graphics::vk::up, true);
    for (int k = 1; k <= 15; ++k) {
        ASSERT_TRUE(voxelgrid::frame(state));
        EXPECT_EQ(state.viewer.pos_x, 4.0 * k);
        EXPECT_EQ(state.viewer.pos_y, 0.0);
    }
    ASSERT_TRUE(voxelgrid::frame(state));  // 64 > 63
    EXPECT_EQ(state.viewer.pos_x, 0.0);
}

TEST_F(Voxelgrid, KeysMoveAndTurnInTheirOrderThenTheWrapJumpsToTheOppositeEdge) {
    const double half_pi = std::numbers::pi / 2;
    struct Case {
        const char* what;
        double x, y, angle;
        std::vector<int> keys;
        double want_x, want_y, want_angle;
    };
    using namespace graphics::vk;
    const Case cases[] = {
        {"no key, x below 0", -0.1, 5, 0, {}, 63, 5, 0},
        {"no key, y above 63", 5, 63.5, 0, {}, 5, 0, 0},
        {"no key, 63 stays", 63, 63, 0, {}, 63, 63, 0},
        {"back from 0", 0, 0, 0, {down}, 63, 0, 0},
        {"back from 3", 3, 10, 0, {down}, 63, 10, 0},
        {"forward past 63 in y", 10, 60, half_pi, {up}, 10 + 4 * std::cos(half_pi), 0, half_pi},
        {"both wrap, x first",
         62,
         1,
         std::numbers::pi / 4,
         {down, down},
         62 - 4 * std::cos(std::numbers::pi / 4),
         63,
         std::numbers::pi / 4},
        {"right turns after the move", 10, 10, 0, {up, right}, 14, 10, 0.05},
        {"left turns after the move", 10, 10, 0, {down, left}, 6, 10, -0.05},
        {"right and left", 10, 10, 1, {right, left}, 10, 10, 1 + 0.05 - 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphics::memory::release_all_keys();
        for (int key : c.keys) graphics::memory::hold_key(key, true);
        state.viewer.pos_x = c.x;
        state.viewer.pos_y = c.y;
        state.viewer.view_angle = c.angle;
        ASSERT_TRUE(voxelgrid::frame(state));
        EXPECT_EQ(state.viewer.pos_x, c.want_x);
        EXPECT_EQ(state.viewer.pos_y, c.want_y);
        EXPECT_EQ(state.viewer.view_angle, c.want_angle);
        EXPECT_EQ(state.viewer.eye_level, 40.0);
    }
}

// The projection as the program's description gives it, worked out apart
// from the renderer: column c's ray advances (cos a, sin a) + (1 - c / 160)
// (sin a, -cos a) a step, so its k-th sample lies k units along the heading;
// big row r's ray sinks (r - 49) * 0.00625 levels a unit ahead; and each move
// up a row lifts the ray by the distance marched one step before (the
// lagging lift), which leaves it 0.00625 lower for every row it has come up
// from row 199.
constexpr double slope_step = 0.00625;

double ray_level(double eye, int row, int k) {
    return eye + slope_step * (k * (row - 49) + (199 - row));
}

// The highest big row whose ray k units ahead lies under a surface at
// `level` (levels grow downward); -1 when a row's ray there lies too near
// the surface to say.
int highest_row_under(double eye, double level, int k) {
    for (int row = 0; row < rows; ++row) {
        const double z = ray_level(eye, row, k);
        if (std::fabs(z - level) < 1e-9) return -1;
        if (z > level) return row;
    }
    return rows;
}

// The window row where big row `row` begins to show: big pixels are 3 x 3
// squares painted upward, so each covers the bottom line of the one below.
int first_window_row(int row) {
    return row == 0 ? 0 : 2 * row + 1;
}

// A coordinate's cell: trunc toward zero, the low six bits; -1 when it lies
// too near a cell's edge to say.
int cell_of(double v) {
    if (std::fabs(v - std::nearbyint(v)) < 1e-6) return -1;
    return static_cast<int>(static_cast<std::int64_t>(v) & 63);
}

TEST_F(Voxelgrid, EachTerrainRunLiesWhereItsSampleProjects) {
    // Real views: each terrain run of every column names the cell its
    // distance puts the sample in, has that cell's colour, and begins on the
    // highest row whose ray there lies under that cell's surface.
    auto runs = std::make_unique<graphics::plan::ColumnRuns>();
    const double angles[] = {0, 1.9, -2.3, 100.05};
    long checked = 0;
    for (int p = 0; p <= 63; p += 21) {
        for (double angle : angles) {
            SCOPED_TRACE(testing::Message() << "at " << p << " heading " << angle);
            state.viewer.pos_x = p + 0.25;
            state.viewer.pos_y = 63 - p + 0.5;
            state.viewer.view_angle = angle;
            voxelgrid::render_view(state.world, state.viewer, &voxelgrid::frame_trace());
            const double eye = state.viewer.eye_level;
            for (int x = 0; x < columns; ++x) {
                SCOPED_TRACE(testing::Message() << "column " << x);
                ASSERT_TRUE(voxelgrid::plan_program.runs(x, *runs));
                ASSERT_EQ(runs->x, 2 * x);
                const double side = 1 - x / 160.0;
                const double step_x = std::cos(angle) + side * std::sin(angle);
                const double step_y = std::sin(angle) - side * std::cos(angle);
                for (int n = 0; n < runs->count; ++n) {
                    const graphics::plan::Run& r = runs->runs[static_cast<std::size_t>(n)];
                    if (r.distance < 0) continue;  // the sky, and the rows never painted
                    const int k = static_cast<int>(r.distance);
                    ASSERT_EQ(r.distance, k) << "a sample lies a whole number of steps ahead";
                    const int i = cell_of(state.viewer.pos_x + k * step_x);
                    const int j = cell_of(state.viewer.pos_y + k * step_y);
                    if (i < 0 || j < 0) continue;
                    const int top = highest_row_under(eye, state.world.height_map[i][j], k);
                    if (top < 0) continue;
                    char name[48];
                    std::snprintf(name, sizeof name, "terrain at %d,%d", i, j);
                    ASSERT_STREQ(r.what.data(), name) << k << " ahead";
                    ASSERT_EQ(r.rgb, graphics::plan::palette_rgb(state.world.colour_map[i][j]));
                    ASSERT_EQ(r.first, first_window_row(top)) << name << ", " << k << " ahead";
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST_F(Voxelgrid, TheStartViewsMiddleColumnWorkedByHand) {
    // From (0, 0) along x, column 160 marches over the floor (level 64, the
    // eye at 40) of cells (k, 0): the k-th sample paints the big rows whose
    // rays there lie under it, those above 49 + 3690 / (k - 1). The first to
    // reach row 199 is 26 ahead; the last, 129 ahead, paints row 78.
    voxelgrid::render_view(state.world, state.viewer, &voxelgrid::frame_trace());
    auto runs = std::make_unique<graphics::plan::ColumnRuns>();
    ASSERT_TRUE(voxelgrid::plan_program.runs(160, *runs));
    ASSERT_EQ(runs->x, 320);
    ASSERT_EQ(runs->rows, 480);
    struct Want {
        int first, last;
        const char* what;
        double distance;
    };
    const Want wants[] = {
        {0, 156, "sky", -1},                // big rows 0..77: 0..2, then two each
        {157, 158, "terrain at 1,0", 129},  // big row 78, 129 ahead: cell 129 & 63
        {383, 394, "terrain at 27,0", 27},  // 190.9: big rows 191..196
        {395, 400, "terrain at 26,0", 26},  // 196.6: big rows 197..199
        {401, 479, "never painted", -1},    // below the 200 big rows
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
        EXPECT_TRUE(found->flat);
    }
    EXPECT_EQ(runs->runs[0].first, 0);
    EXPECT_EQ(runs->runs[static_cast<std::size_t>(runs->count - 1)].last, 479);
}

TEST_F(Voxelgrid, TheSlicesRowLinesMeetTheTerrainWhereTheirSamplesLie) {
    // The start view's middle column: the line of each terrain run's first
    // row, from the eye through that row on the picture's plane, ends at the
    // run's distance at the height the projection gives that row there, and
    // so within the lagging lift of the surface it met. The floor's first
    // run, 26 ahead, ends on the floor drawn under it.
    voxelgrid::render_view(state.world, state.viewer, &voxelgrid::frame_trace());
    auto runs = std::make_unique<graphics::plan::ColumnRuns>();
    ASSERT_TRUE(voxelgrid::plan_program.runs(160, *runs));
    auto canvas = std::make_unique<graphics::plan::Canvas>();
    canvas->height = 480;
    canvas->width = graphics::plan::width_for(480);
    canvas->clear(graphics::plan::Role::background);
    const graphics::plan::Slice slice =
        voxelgrid::draw_slice(*canvas, voxelgrid::frame_trace(), 160, *runs);
    const double eye = state.viewer.eye_level;
    // A height on the slice, in levels below the eye, and back.
    const auto level_at = [&](graphics::plan::Point p) {
        return eye + (p.y - slice.eye.y) / slice.up;
    };
    int floor_runs = 0;
    for (int n = 0; n < runs->count; ++n) {
        const graphics::plan::Run& r = runs->runs[static_cast<std::size_t>(n)];
        if (r.distance < 0) continue;
        SCOPED_TRACE(r.what.data());
        const int k = static_cast<int>(r.distance);
        const int top = (std::max(r.first, 1) - 1) / 2;  // the big row
        const graphics::plan::Point end = slice.on_row(2 * top + 1.5, k);
        EXPECT_NEAR(end.x, slice.eye.x + k * slice.across, 1e-6);
        const double ideal = eye + slope_step * k * (top - 49);
        EXPECT_NEAR(level_at(end), ideal, 1e-6);
        // It painted: the ray, lagging, lay under the floor (64), and the row
        // above's did not.
        const double lag = slope_step * (199 - top);
        EXPECT_GT(ideal + lag, 64 - 1e-9);
        EXPECT_LE(ideal + lag, 64 + slope_step * (k - 1));
        if (k == 26) {
            ++floor_runs;
            const auto at = [&](graphics::plan::Point p) {
                return canvas->pixels[static_cast<std::size_t>(std::lround(p.y)) * canvas->width +
                                      static_cast<std::size_t>(std::lround(p.x))];
            };
            // In the run's colour up to the sample's marker.
            EXPECT_EQ(at(slice.on_row(2 * top + 1.5, k - 1)), r.rgb);
            // The floor's surface, halfway across cell 26, in its colour.
            const graphics::plan::Point surface = slice.at(26.5, eye - 64);
            bool seen = false;
            for (int dy = -1; dy <= 1; ++dy) {
                seen = seen || at({surface.x, surface.y + dy}) == r.rgb;
            }
            EXPECT_TRUE(seen) << "no floor drawn at " << surface.x << ", " << surface.y;
            EXPECT_NEAR(level_at(end), 64, 0.1) << "the line ends on the floor";
        }
    }
    EXPECT_EQ(floor_runs, 1);
}

TEST(VoxelgridRun, EscEndsAfterTheFrameIsShown) {
    EXPECT_TRUE(harness::run_program(voxelgrid::run, "2\n1 Esc\n", 10));
    EXPECT_EQ(graphics::memory::pump_count(), 3);
    EXPECT_TRUE(graphics::memory::window_closed());
    EXPECT_EQ(graphics::canvas.show_page, 1);  // the third frame's flip happened
    EXPECT_FALSE(harness::run_program(voxelgrid::run, "3 Up\n", 3));
}

}  // namespace

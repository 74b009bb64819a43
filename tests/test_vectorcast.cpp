// vectorcast: textures, the rays' edge cases on small plans, the keys and the
// frame loop driven by scripts as castrun drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/window.h"
#include "harness.h"
#include "vectorcast/trace.h"
#include "vectorcast/vectorcast.h"

namespace {

using vectorcast::Segment;
using vectorcast::State;
using vectorcast::Viewer;
using vectorcast::World;

// Start-up and the frame loop on a script, as castrun runs them, with the
// state left for inspection. The run ends at the (frames + 1)-th frame
// boundary, after that frame's view is drawn.
void run_script(State& state, const std::string& text, long frames) {
    static graphics::Script script;  // the memory backend reads it during the run
    script = harness::script(text);
    graphics::fix_random_seed(1);
    graphics::memory::start_run(script, frames);
    vectorcast::start_up(state);
    try {
        while (vectorcast::frame(state)) {
        }
    } catch (const graphics::memory::RunEnded&) {
    }
}

// The palette index of big pixel (x, y) on the drawing page.
std::uint32_t block(int x, int y) {
    const auto& c = graphics::canvas;
    return c.value(c.draw_page, 2 * x, 2 * y);
}

// A world holding the textures and only the given segments; the rest of the
// table is points, which no ray meets.
World small_plan(const std::vector<Segment>& segments) {
    World world;
    vectorcast::build_textures(world);
    world.wall_segments.fill(Segment{0, 0, 0, 0, 0});
    for (std::size_t i = 0; i < segments.size(); ++i) world.wall_segments[i] = segments[i];
    return world;
}

// Draws the view of a small plan into a freshly opened window.
void draw(const World& world, const Viewer& viewer) {
    harness::manual();
    graphics::open_window(3, 4, "test");
    vectorcast::render_view(world, viewer);
}

std::set<std::uint32_t> texture_column(const World& world, int texture, int u) {
    std::set<std::uint32_t> values;
    for (const auto& row : world.wall_textures[static_cast<std::size_t>(texture)])
        values.insert(row[static_cast<std::size_t>(u)]);
    return values;
}

// No wall anywhere: ceiling down to row 100, floor below.
void expect_plain_view() {
    for (int x = 0; x < vectorcast::columns; ++x) {
        for (int y = 0; y < vectorcast::rows; ++y) {
            ASSERT_EQ(block(x, y), y <= 100 ? 6u : 8u) << "column " << x << " row " << y;
        }
    }
}

TEST(VectorcastTextures, StayInTheirRangesAndAreLaidOutRowByColumn) {
    World world;
    vectorcast::build_textures(world);
    const struct { int low, high; } ranges[] = {{0, 126}, {16, 23}, {32, 54}, {104, 175}};
    // Texture 3's formula is bounded by 176, but on this grid the cosine and the
    // sine never reach 1 together.
    for (int t = 0; t < vectorcast::texture_count; ++t) {
        int low = 255, high = 0;
        for (const auto& row : world.wall_textures[static_cast<std::size_t>(t)])
            for (std::uint8_t texel : row) {
                low = std::min<int>(low, texel);
                high = std::max<int>(high, texel);
            }
        EXPECT_EQ(low, ranges[t].low) << "texture " << t;
        EXPECT_EQ(high, ranges[t].high) << "texture " << t;
    }
    // [texture][row i][column j]; texture 3 takes the cosine of the row and
    // the sine of the column, with real quotients i/5 and j/5.
    const struct {
        int t, i, j, value;
    } texels[] = {
        {0, 63, 63, 126}, {1, 40, 31, 20}, {2, 3, 4, 33},  {2, 63, 63, 54},
        {3, 0, 0, 158},   {3, 7, 7, 160},  {3, 0, 8, 175}, {3, 8, 0, 139},
    };
    for (const auto& c : texels) {
        EXPECT_EQ(world.wall_textures[c.t][c.i][c.j], c.value)
            << "texture " << c.t << " (" << c.i << ", " << c.j << ")";
    }
}

TEST(VectorcastPlan, StartUpPutsEachSegmentInOrderOfItsMajorAxis) {
    State state;
    run_script(state, "1\n", 0);
    const auto& table = state.world.wall_segments;
    const struct {
        int index;
        Segment expected;
    } rows[] = {
        {0, {285, 40, 360, 140, 0}},    // major y, already ascending
        {2, {470, 40, 410, 140, 0}},    // major y, swapped
        {3, {360, 40, 470, 40, 0}},     // major x, swapped
        {5, {215, 70, 285, 40, 3}},     // major x, swapped
        {7, {170, 110, 140, 170, 3}},   // major y, already ascending
        {14, {410, 260, 470, 360, 2}},  // major y, swapped
        {19, {260, 240, 260, 260, 1}},  // major y, swapped
        {24, {240, 140, 260, 140, 1}},  // major x, swapped
    };
    for (const auto& r : rows) {
        const Segment& s = table[static_cast<std::size_t>(r.index)];
        EXPECT_EQ((std::vector<int>{s.x1, s.y1, s.x2, s.y2, s.texture}),
                  (std::vector<int>{r.expected.x1, r.expected.y1, r.expected.x2, r.expected.y2,
                                    r.expected.texture}))
            << "segment " << r.index;
    }
}

// A segment just off each axis, 1000 units ahead: only the ray moved one unit
// off the axis meets it; the ray exactly along the axis would pass 30 units
// short and its neighbours two units either side pass beyond.
TEST(VectorcastRays, ColumnOnAnAxisIsMovedOneUnitOn) {
    const struct {
        int heading;
        Segment segment;
    } cases[] = {
        {0, {990, 2, 1010, 4, 3}},
        {512, {-2, 990, -4, 1010, 3}},
        {1024, {-990, -2, -1010, -4, 3}},
        {1536, {2, -990, 4, -1010, 3}},
    };
    for (const auto& c : cases) {
        const World world = small_plan({c.segment});
        draw(world, Viewer{0, 0, c.heading});
        EXPECT_GE(block(160, 100), 104u) << "heading " << c.heading;
        EXPECT_EQ(block(159, 100), 6u) << "heading " << c.heading;
        EXPECT_EQ(block(161, 100), 6u) << "heading " << c.heading;
    }
}

// Slopes that are exactly equal as doubles: the ray of column 160 at heading
// 107 has t = 6918763 / 20313745, at heading 370 it has 1/t = 8194901 /
// 17605349. The viewer stands on the segment's line, so the ray runs along it.
TEST(VectorcastRays, ParallelSegmentIsNeverHit) {
    const struct {
        int heading;
        Segment segment;
    } cases[] = {
        {107, {20313745, 6918763, 40627490, 13837526, 3}},  // major x: slope against t
        {370, {8194901, 17605349, 16389802, 35210698, 3}},  // major y: against 1/t
    };
    for (const auto& c : cases) {
        const World world = small_plan({c.segment});
        draw(world, Viewer{0, 0, c.heading});
        expect_plain_view();
    }
}

// From (70, 70) at heading 256 the ray of column 160 crosses y = 100 exactly
// at x = 100, where segments meet end to end. Texture 0 at column 63 shows
// 63..126, texture 2 at column 0 shows 32..47.
TEST(VectorcastRays, EndpointsCountAndTiesGoToTheLaterSegment) {
    const Segment left{40, 100, 100, 100, 0};    // met at its far end: u = 64
    const Segment right{100, 100, 160, 100, 2};  // met at its near end: u = 0
    const Segment right_reversed{160, 100, 100, 100, 2};
    const struct {
        const char* name;
        std::vector<Segment> segments;
        int texture, u;
    } cases[] = {
        {"far end alone shows the last column", {left}, 0, 63},
        {"near end alone", {right}, 2, 0},
        {"tie, right later", {left, right}, 2, 0},
        {"tie, left later", {right, left}, 0, 63},
        {"tie, right later, stored reversed", {left, right_reversed}, 2, 0},
    };
    for (const auto& c : cases) {
        const World world = small_plan(c.segments);
        draw(world, Viewer{70, 70, 256});
        EXPECT_TRUE(texture_column(world, c.texture, c.u).contains(block(160, 100))) << c.name;
    }
}

// A wall across the heading 100 units ahead stands 10485.76 / 100 rows high
// about row 100 (rows 48..152) in every column, since the distance is taken
// along the heading; its texels run from row 0 to row 63 of the texture, in
// the column measured from the segment's lower end.
TEST(VectorcastRays, WallHeightFollowsTheDistanceAlongTheHeading) {
    const World world = small_plan({{100, -50, 100, 50, 0}});
    draw(world, Viewer{0, 0, 0});
    for (int x : {100, 160, 220}) {
        EXPECT_EQ(block(x, 47), 6u) << "column " << x;   // last ceiling row
        EXPECT_NE(block(x, 48), 6u) << "column " << x;   // first wall row
        EXPECT_NE(block(x, 152), 8u) << "column " << x;  // last wall row
        EXPECT_EQ(block(x, 153), 8u) << "column " << x;  // first floor row
    }
    // Column 160 meets the wall at y = 0.3068: u = 32; texture 0 holds v + u.
    EXPECT_EQ(block(160, 48), 32u);
    EXPECT_EQ(block(160, 152), 32u + 63u);
    for (int y = 49; y <= 152; ++y) EXPECT_GE(block(160, y), block(160, y - 1)) << "row " << y;
}

// The viewer stands on a segment: every ray that meets it meets it at the
// viewer, at distance 0, which paints like no hit at all.
TEST(VectorcastRays, HitAtDistanceZeroPaintsLikeNoHit) {
    const World world = small_plan({{-50, 100, 50, 100, 3}});
    draw(world, Viewer{0, 100, 256});
    expect_plain_view();
}

TEST(VectorcastView, ViewAwayFromThePlanIsPlainCeilingAndFloor) {
    State state;
    run_script(state, "32 Right\n", 32);  // from heading 1024 to 0: the room is behind
    ASSERT_EQ(state.viewer.view_angle, 0);
    expect_plain_view();
    const auto& c = graphics::canvas;
    for (int y = 401; y < 480; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(c.value(c.draw_page, x, y), 0u) << x << "," << y;
}

// At the start, the middle of the view looks through the opening at the far
// curved wall (texture 3) between the two pillars (texture 1).
TEST(VectorcastView, StartLooksThroughTheOpeningAtPillarsAndFarWall) {
    State state;
    run_script(state, "1\n", 0);
    const auto texture_values = [&](int t) {
        std::set<std::uint32_t> values;
        for (const auto& row : state.world.wall_textures[static_cast<std::size_t>(t)])
            values.insert(row.begin(), row.end());
        return values;
    };
    const auto pillar = texture_values(1), far_wall = texture_values(3);
    EXPECT_TRUE(far_wall.contains(block(160, 100)));
    EXPECT_TRUE(pillar.contains(block(142, 100)));
    EXPECT_TRUE(pillar.contains(block(178, 100)));
    EXPECT_EQ(block(160, 0), 6u);
    EXPECT_EQ(block(160, 199), 8u);
}

// The trace against the picture, in the real room seen from inside it in
// several directions: each column's traced segment is the one its ray meets
// nearest ahead (found here by plain parametric intersection), the hit lies
// on it, the column is painted from it, and tracing moves no pixel.
TEST(VectorcastTrace, TheTraceAgreesWithThePicture) {
    auto state = std::make_unique<State>();
    run_script(*state, "14 Up\n", 14);
    const World& world = state->world;
    vectorcast::Trace& trace = vectorcast::frame_trace();
    for (const int angle : {1024, 1100, 1500, 1800, 0, 300, 700}) {
        SCOPED_TRACE(testing::Message() << "angle " << angle);
        Viewer v = state->viewer;
        v.view_angle = angle;
        graphics::set_draw_page(0);
        vectorcast::render_view(world, v);
        std::vector<std::uint32_t> before;
        for (int y = 0; y < vectorcast::rows; ++y) {
            for (int x = 0; x < vectorcast::columns; ++x) before.push_back(block(x, y));
        }
        vectorcast::render_view(world, v, &trace);
        for (int y = 0, k = 0; y < vectorcast::rows; ++y) {
            for (int x = 0; x < vectorcast::columns; ++x, ++k)
                ASSERT_EQ(block(x, y), before[static_cast<std::size_t>(k)]) << x << ',' << y;
        }
        for (int x = 0; x < vectorcast::columns; ++x) {
            SCOPED_TRACE(testing::Message() << "column " << x);
            const vectorcast::TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
            const double dx = std::cos(c.angle * vectorcast::unit_angle);
            const double dy = std::sin(c.angle * vectorcast::unit_angle);
            // The nearest segment ahead along the ray, by |dx| + |dy| as the caster measures.
            int nearest = -1;
            double nearest_sum = 1e300;
            for (int k = 0; k < vectorcast::segment_count; ++k) {
                const Segment& s = world.wall_segments[static_cast<std::size_t>(k)];
                const double ex = s.x2 - s.x1, ey = s.y2 - s.y1;
                const double den = dx * ey - dy * ex;
                if (std::fabs(den) < 1e-12) continue;
                const double t = ((s.x1 - v.pos_x) * ey - (s.y1 - v.pos_y) * ex) / den;
                const double w = ((s.x1 - v.pos_x) * dy - (s.y1 - v.pos_y) * dx) / den;
                if (t <= 0 || w < -1e-9 || w > 1 + 1e-9) continue;
                const double sum = std::fabs(t * dx) + std::fabs(t * dy);
                if (sum < nearest_sum - 1e-6) {
                    nearest = k;
                    nearest_sum = sum;
                }
            }
            if (c.segment < 0) {
                // Out through the opening: nothing ahead, and a column of no wall.
                EXPECT_EQ(nearest, -1);
                EXPECT_EQ(c.h, 0);
            } else {
                const Segment& s = world.wall_segments[static_cast<std::size_t>(c.segment)];
                const double sum = std::fabs(c.hx - v.pos_x) + std::fabs(c.hy - v.pos_y);
                EXPECT_NEAR(sum, nearest_sum, 1e-6)
                    << "traced " << c.segment << ", nearest " << nearest;
                const double cross = (s.x2 - s.x1) * (c.hy - s.y1) - (s.y2 - s.y1) * (c.hx - s.x1);
                EXPECT_NEAR(cross, 0, 1e-3 * (std::abs(s.x2 - s.x1) + std::abs(s.y2 - s.y1)));
                EXPECT_EQ(c.texture, s.texture);
                EXPECT_GT(c.dist, 0);
            }
            const auto texels = texture_column(world, c.texture, c.u);
            for (int y = 0; y < vectorcast::rows; ++y) {
                const std::uint32_t p = block(x, y);
                if (y <= c.top) {
                    ASSERT_EQ(p, vectorcast::ceiling_colour) << y;
                } else if (y < c.top + c.h) {
                    ASSERT_TRUE(texels.count(p) == 1) << y;
                } else {
                    ASSERT_EQ(p, vectorcast::floor_colour) << y;
                }
            }
        }
    }
}

TEST(VectorcastKeys, WalkAndTurnInTheirOrderWithTheHeadingWrap) {
    const struct {
        const char* script;
        double pos_x, pos_y;
        int heading;
    } cases[] = {
        {"1 Up\n", 684, 200, 1024},
        {"1 Down\n", 716, 200, 1024},
        {"1 Up Left\n", 684, 200, 992},  // the step takes the heading before the turn
        {"32 Right\n", 700, 200, 0},
        {"32 Right\n1 Left\n", 700, 200, 2016},  // Left at 0
        {"31 Right\n1 Right\n1 Right\n", 700, 200, 32},
        {"32 Right\n1 Left\n1 Right\n", 700, 200, 0},  // Right at 2016
        {"33 Left\n", 700, 200, 2016},
        {"64 Right\n", 700, 200, 1024},
    };
    for (const auto& c : cases) {
        State state;
        const std::string text = c.script;
        run_script(state, text, harness::script(text).frames());
        EXPECT_EQ(state.viewer.pos_x, c.pos_x) << c.script;
        EXPECT_EQ(state.viewer.pos_y, c.pos_y) << c.script;
        EXPECT_EQ(state.viewer.view_angle, c.heading) << c.script;
    }
}

// Esc is read after the flip: the frame in progress is finished and shown,
// then the program closes the window by itself.
TEST(VectorcastLoop, EscEndsAfterTheFrameIsShown) {
    EXPECT_TRUE(harness::run_program(vectorcast::run, "1\n1 Esc\n", 10));
    EXPECT_TRUE(graphics::memory::window_closed());
    EXPECT_EQ(graphics::memory::pump_count(), 2);
    EXPECT_EQ(harness::shown(320, 0), graphics::default_palette()[6]);
    EXPECT_EQ(harness::shown(320, 479), graphics::Rgb{});
}

TEST(VectorcastLoop, CastrunRunsTheGalleryScript) {
    const auto result =
        harness::castrun({"vectorcast", "--script", CAST_SOURCE_DIR "/docs/vectorcast.script"});
    EXPECT_EQ(result.status, 0) << result.err;
}

}  // namespace

namespace column_runs {

// Window rows first..last of a column's runs, and what kind each is.
struct Rows {
    int first, last;
    bool flat;
};

std::vector<Rows> runs_of(int x) {
    static graphics::plan::ColumnRuns runs;
    EXPECT_TRUE(vectorcast::plan_program.runs(x, runs));
    std::vector<Rows> out;
    for (int k = 0; k < runs.count; ++k) {
        const auto& r = runs.runs[static_cast<std::size_t>(k)];
        out.push_back({r.first, r.last, r.flat});
    }
    return out;
}

// The window rows a wall at distance d covers, worked out from the
// projection as documented: 10485.76 / d big rows high about big row 100,
// wall on the big rows strictly between its top and its bottom; a big row y
// shows on window rows 2y and 2y + 1, and the last big row on row 400 too.
// {-1, -1} when it covers none.
std::pair<int, int> wall_rows(double d) {
    const double h = 10485.76 / d;
    const double top = 100 - h / 2, bottom = 100 + h / 2;
    int first = -1, last = -1;
    for (int y = 0; y < 200; ++y) {
        if (y > top && y < bottom) {
            if (first < 0) first = y;
            last = y;
        }
    }
    if (first < 0) return {-1, -1};
    return {2 * first, last == 199 ? 400 : 2 * last + 1};
}

}  // namespace column_runs

// Hand-worked columns: a wall straight ahead at a few distances, the middle
// column's runs from the trace. 100 ahead: 104.8576 rows about row 100, so
// big rows 48..152 (window 96..305); 50 ahead: taller than the view, no
// ceiling or floor; 400 ahead: big rows 87..113. Rows 401..479 are never
// painted.
TEST(VectorcastRuns, AWallStraightAheadLiesWhereItsDistancePutsIt) {
    using column_runs::Rows;
    const struct {
        int wall_x;
        std::vector<Rows> runs;
    } cases[] = {
        {200, {{0, 95, true}, {96, 305, false}, {306, 400, true}, {401, 479, true}}},
        {150, {{0, 400, false}, {401, 479, true}}},
        {500, {{0, 173, true}, {174, 227, false}, {228, 400, true}, {401, 479, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wall at x " << c.wall_x);
        const World world = small_plan({{c.wall_x, 100, c.wall_x, 300, 0}});
        harness::manual();
        graphics::open_window(3, 4, "test");
        vectorcast::render_view(world, Viewer{100, 200, 0}, &vectorcast::frame_trace());
        const auto got = column_runs::runs_of(160);
        ASSERT_EQ(got.size(), c.runs.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].first, c.runs[k].first) << "run " << k;
            EXPECT_EQ(got[k].last, c.runs[k].last) << "run " << k;
            EXPECT_EQ(got[k].flat, c.runs[k].flat) << "run " << k;
        }
    }
}

// In the room, from several places and headings: each column's wall run
// lies on the rows its distance gives, that distance is the hit's along the
// heading (worked out here from the viewer and the traced hit), and its rows
// show the texture's column, not ceiling or floor.
TEST(VectorcastRuns, TheWallRunsRowsAreThoseItsDistanceGives) {
    auto state = std::make_unique<State>();
    run_script(*state, "14 Up\n", 14);
    const World& world = state->world;
    static graphics::plan::ColumnRuns runs;
    for (const auto& [steps, angle] : {std::pair{0, 1024}, {0, 1300}, {10, 1800}, {-6, 700}}) {
        Viewer v = state->viewer;
        v.pos_x += steps * 16 * std::cos(v.view_angle * vectorcast::unit_angle);
        v.view_angle = angle;
        SCOPED_TRACE(testing::Message() << "at " << v.pos_x << " angle " << angle);
        vectorcast::render_view(world, v, &vectorcast::frame_trace());
        const double heading = angle * std::numbers::pi / 1024;
        for (int x = 0; x < vectorcast::columns; ++x) {
            SCOPED_TRACE(testing::Message() << "column " << x);
            ASSERT_TRUE(vectorcast::plan_program.runs(x, runs));
            const vectorcast::TracedColumn& c = vectorcast::frame_trace().column[x];
            int far_first = -1, far_last = -1;
            for (int k = 0; k < runs.count; ++k) {
                const auto& r = runs.runs[static_cast<std::size_t>(k)];
                if (r.flat) continue;
                ASSERT_EQ(far_first, -1) << "a second wall run";
                far_first = r.first;
                far_last = r.last;
                const double along =
                    std::cos(heading) * (c.hx - v.pos_x) + std::sin(heading) * (c.hy - v.pos_y);
                EXPECT_NEAR(r.distance, along, 1e-9 * std::max(1.0, std::fabs(along)));
                const auto texels = texture_column(world, c.texture, c.u);
                for (int row = r.first; row <= r.last; ++row)
                    ASSERT_EQ(texels.count(block(x, std::min(row, 399) / 2)), 1u) << row;
            }
            const auto expected =
                c.segment >= 0 && c.dist != 0 ? column_runs::wall_rows(c.dist) : std::pair{-1, -1};
            EXPECT_EQ(far_first, expected.first);
            EXPECT_EQ(far_last, expected.second);
        }
    }
}

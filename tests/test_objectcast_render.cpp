// objectcast: the renderer's painting rules and its trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas/canvas.h"
#include "graphics/memory/backend.h"
#include "graphics/window.h"
#include "harness.h"
#include "objectcast/objectcast.h"
#include "objectcast/trace.h"

namespace {

using namespace objectcast;

// ------------------------------------------------------------- the renderer

// A window as the program opens it, and the world and viewer as built.
class Render : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::manual();
        graphics::open_window(3, 4, "RAYCASTING CU OBIECTE");
        build_world(*world, viewer);
    }

    // The drawing page after render_view on a page first filled with
    // background, or with a colour no other pixel shows.
    std::vector<std::uint32_t> render_on(std::uint32_t background) {
        graphics::set_fill(1, background);
        graphics::fill_rect(0, 0, graphics::max_x(), graphics::max_y());
        render_view(*world, viewer);
        return graphics::canvas.values(graphics::canvas.draw_page);
    }

    // Which pixels render_view paints: those that come out the same over two
    // different backgrounds.
    std::vector<bool> painted() {
        const auto a = render_on(0), b = render_on(255);
        std::vector<bool> mask(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) mask[i] = a[i] == b[i];
        return mask;
    }

    static std::size_t at(int x, int y) { return static_cast<std::size_t>(y) * 640 + x; }

    std::unique_ptr<World> world = std::make_unique<World>();
    Viewer viewer;
};

// The blocks of a box put one by one, as the box is defined.
void box_block_by_block(int x1, int y1, int x2, int y2, int c) {
    auto span = [&](int x, int a, int b) {
        if (b < a) std::swap(a, b);
        a = std::max(a, 0);
        b = std::min(b, 199);
        for (int y = a; y <= b; ++y) put_block(x, y, c);
    };
    if (x1 == x2) {
        span(x1, y1, y2);
        return;
    }
    if (x2 < x1) std::swap(x1, x2);
    for (int i = x1; i <= x2; ++i) {
        if (0 <= i && i < 320) span(i, y1, y2);
        put_block(i, y1, c);
        put_block(i, y2, c);
    }
}

TEST_F(Render, BoxesPaintTheSamePixelsAsTheirBlocks) {
    struct Box {
        int x1, y1, x2, y2, c;
    };
    // Overlapping boxes in several colours, so the order of painting shows.
    const std::vector<Box> boxes = {
        {10, 20, 10, 60, 47},     {11, 60, 11, 20, 63},    {12, -5, 12, 250, 31},
        {20, 150, 21, 210, 44},   {21, -1, 22, 90, 20},    {23, 100, 20, 80, 127},
        {300, 50, 349, 120, 232}, {318, 199, 322, 200, 9}, {-3, 10, 2, 40, 79},
        {40, 250, 45, 230, 110},  {50, -20, 52, -10, 15},  {60, 7, 61, 7, 200},
        {100, 120, 100, 119, 0},  {5, 199, 9, 5, 255}};
    graphics::clear_page();
    for (const Box& b : boxes) box_block_by_block(b.x1, b.y1, b.x2, b.y2, b.c);
    const auto expected = graphics::canvas.values(graphics::canvas.draw_page);
    graphics::clear_page();
    for (const Box& b : boxes) draw_box(b.x1, b.y1, b.x2, b.y2, b.c);
    const auto got = graphics::canvas.values(graphics::canvas.draw_page);
    ASSERT_EQ(got.size(), expected.size());
    int differing = 0;
    for (std::size_t i = 0; i < got.size(); ++i) differing += got[i] != expected[i];
    EXPECT_EQ(differing, 0);
}

TEST_F(Render, PutBlockUsesTheNearestWindowColour) {
    graphics::clear_page();
    put_block(5, 7, 20);    // ramp (0, 0, 16): the sky
    put_block(6, 7, 89);    // (39, 0, 39)
    put_block(-1, -1, 15);  // only pixel (0, 0) lies in the window
    EXPECT_EQ(harness::shown(10, 14), graphics::canvas.palette[graphics::rgb_colour(0, 0, 64)]);
    EXPECT_EQ(harness::shown(12, 16), graphics::canvas.palette[graphics::rgb_colour(156, 0, 156)]);
    EXPECT_EQ(harness::shown(0, 0), graphics::canvas.palette[graphics::rgb_colour(252, 252, 252)]);
    EXPECT_EQ(harness::shown(1, 1), graphics::Rgb{});
}

// Columns 1, 2 and 50 blocks wide, from the start and from a standing view.
TEST_F(Render, ColumnStepsPaintTheViewAndTheirEndBlocks) {
    for (const bool standing : {false, true}) {
        if (standing) viewer.eye_level = -4500;
        for (const int step : {1, 2, 50}) {
            SCOPED_TRACE(::testing::Message()
                         << "column_step " << step << " standing " << standing);
            viewer.column_step = step;
            const std::vector<bool> mask = painted();
            // Every pixel of the view's 320 x 200 blocks is painted.
            int holes = 0;
            for (int y = 0; y <= 400; ++y)
                for (int x = 0; x < 640; ++x) holes += !mask[at(x, y)];
            EXPECT_EQ(holes, 0);
            // Below the view only the end blocks of wider boxes reach, on row 200.
            int below = 0, far_below = 0;
            for (int y = 401; y < 480; ++y)
                for (int x = 0; x < 640; ++x) (y <= 402 ? below : far_below) += mask[at(x, y)];
            EXPECT_EQ(far_below, 0);
            if (step == 1) {
                EXPECT_EQ(below, 0);
            } else {
                EXPECT_GT(below, 0);
            }
        }
    }
}

TEST_F(Render, WideColumnsRepeatTheirRayUpToTheEdge) {
    viewer.eye_level = -4500;
    viewer.column_step = 50;
    const auto page = render_on(0);
    // Columns 300..349 are one box: pixel columns 601..639 match column 601;
    // the first group 0..49 fills pixel columns 1..99 alike.
    for (const auto& [first, last] : std::vector<std::pair<int, int>>{{1, 99}, {601, 639}}) {
        int differing = 0;
        for (int x = first + 1; x <= last; ++x)
            for (int y = 0; y <= 400; ++y) differing += page[at(x, y)] != page[at(first, y)];
        EXPECT_EQ(differing, 0) << first << ".." << last;
    }
    // and the groups differ from each other somewhere.
    int differing = 0;
    for (int y = 0; y <= 400; ++y) differing += page[at(99, y)] != page[at(101, y)];
    EXPECT_GT(differing, 0);
}

TEST(RenderRules, RayAngleCorrectionsDiffer) {
    struct Row {
        int heading, offset, angle;
    };
    for (const Row& r : std::vector<Row>{{450, 0, 450},
                                         {1795, 1, 0},  // 1796 - 1796
                                         {1795, 160, 159},
                                         {1700, 96, 0},
                                         {0, -1, 1794},  // -1 + 1795
                                         {100, -159, 1736},
                                         {159, -159, 0},
                                         {1635, 160, 1795}}) {
        EXPECT_EQ(ray_angle(r.heading, r.offset), r.angle) << r.heading << " " << r.offset;
    }
}

// A flat world: floor of one height everywhere inside a ring of wall 31,
// the floor in colour 47 (the top of the green ramp), the ring in 63.
void make_flat(World& world, int height) {
    for (int a = 1; a <= grid_size; ++a) {
        for (int b = 1; b <= grid_size; ++b) {
            const bool ring = a == 1 || b == 1 || a == grid_size || b == grid_size;
            world.type_map[a][b] = ring ? 31 : 0;
            world.colour_map[a][b] = ring ? 63 : 47;
            world.height_map[a][b] = height;
        }
    }
}

std::uint32_t window_colour_of(int c) {
    const Rgb6 rgb = ramp_palette[static_cast<std::size_t>(c)];
    return graphics::rgb_colour(4 * rgb.red, 4 * rgb.green, 4 * rgb.blue);
}

TEST_F(Render, CentreColumnOverFlatGround) {
    // Standing at the middle of (15, 15) on floor 10 (eye level -600) and
    // looking along -y: the centre ray has k = 1 and steps (0, 409). A surface
    // at distance s lies 1524 div s rows under the horizon, so block row
    // 100 + q is painted by step 1524 div q, darkened by one entry per 8
    // steps. The ray meets the ring (b = 1) at step 137: its backdrop, black
    // by then, rises to 100 - 424 div 137, and the sky fills the rest.
    make_flat(*world, 10);
    viewer.pos_x = viewer.pos_y = 15 * 4096 + 2048;
    viewer.eye_level = -600;
    viewer.heading = 450;
    viewer.column_step = 1;
    viewer.ray_limit = 250;
    const auto page = render_on(0);
    for (int y = 0; y < 200; ++y) {
        int c = 20;
        if (y >= 97) c = 0;
        if (y >= 112) {
            c = 47 - (1524 / (y - 100)) / 8;
            if (c < 32) c = 0;
        }
        EXPECT_EQ(page[at(2 * 159 + 1, 2 * y + 1)], window_colour_of(c)) << "block row " << y;
    }
    // A ray limit of 100 ends the same column at step 101 with the sky.
    viewer.ray_limit = 100;
    const auto short_ray = render_on(0);
    for (int y = 0; y < 200; ++y) {
        const int q = y - 100;
        const int c = q >= 1524 / 102 + 1 ? 47 - (1524 / q) / 8 : 20;
        EXPECT_EQ(short_ray[at(2 * 159 + 1, 2 * y + 1)], window_colour_of(c)) << "block row " << y;
    }
}

TEST_F(Render, TheTraceNamesWhatPaintedEachRow) {
    // Real frames of the built world: each ray's samples are its steps, the
    // traced rows of its samples, backdrop and sky are exactly the rows the
    // page shows painted, in the colours traced; the trace changes nothing.
    struct Case {
        int heading, step, limit, horizon;
    };
    const Case cases[] = {
        {600, 1, 200, 5}, {0, 1, 250, 100}, {1200, 3, 100, -40}, {1795, 7, 50, 250}};
    auto trace = std::make_unique<Trace>();
    for (const Case& c : cases) {
        viewer.heading = c.heading;
        viewer.column_step = c.step;
        viewer.ray_limit = c.limit;
        viewer.horizon = c.horizon;
        SCOPED_TRACE(testing::Message() << "heading " << c.heading << " step " << c.step);
        const auto on_black = render_on(0), on_white = render_on(255);
        graphics::set_fill(1, 0);
        graphics::fill_rect(0, 0, graphics::max_x(), graphics::max_y());
        render_view(*world, viewer, trace.get());
        ASSERT_EQ(graphics::canvas.values(graphics::canvas.draw_page), on_black);
        ASSERT_TRUE(trace->traced);
        EXPECT_FALSE(trace->samples.cut);
        ASSERT_EQ(trace->rays.count, (view_columns + c.step - 1) / c.step);
        for (int r = 0; r < trace->rays.count; ++r) {
            const TracedRay& ray = trace->rays[r];
            SCOPED_TRACE(testing::Message() << "ray " << r);
            ASSERT_EQ(ray.column, r * c.step);
            ASSERT_GE(ray.count, 1);
            ASSERT_LE(ray.count, c.limit);
            // The rows each sample, the backdrop and the sky painted.
            std::vector<int> painter(200, -1);  // -1 none, else the colour
            const auto mark = [&](int y1, int y2, int colour) {
                if (y2 < y1) std::swap(y1, y2);
                for (int y = std::max(y1, 0); y <= std::min(y2, 199); ++y) {
                    ASSERT_EQ(painter[static_cast<std::size_t>(y)], -1) << "row " << y << " twice";
                    painter[static_cast<std::size_t>(y)] = colour;
                }
            };
            for (int k = 0; k < ray.count; ++k) {
                const TracedSample& s = trace->samples[ray.first + k];
                ASSERT_EQ(s.step, k + 2);
                ASSERT_EQ(s.x, viewer.pos_x - (k + 1) * ray.dx);
                ASSERT_EQ(s.y, viewer.pos_y - (k + 1) * ray.dy);
                if (s.painted) mark(s.y1, s.y2, s.colour);
            }
            mark(ray.sky_y1, ray.sky_y2, sky_colour);
            mark(ray.back_y1, ray.back_y2, ray.wall_colour);
            const int x = 2 * ray.column + 1;
            for (int y = 0; y < 200; ++y) {
                const std::size_t p = at(x, 2 * y + 1);
                const int colour = painter[static_cast<std::size_t>(y)];
                if (colour < 0) {
                    EXPECT_NE(on_black[p], on_white[p]) << "row " << y << " shows paint";
                } else {
                    EXPECT_EQ(on_black[p], window_colour_of(colour)) << "row " << y;
                    EXPECT_EQ(on_white[p], on_black[p]) << "row " << y;
                }
            }
        }
    }
}

TEST_F(Render, GroundAtHeightZeroLeavesSeams) {
    // A drawn height of 0 is remembered as 1, so the next step's near edge
    // starts a row short of the last far edge: one-row seams (intended).
    viewer.pos_x = viewer.pos_y = 15 * 4096 + 2048;
    viewer.heading = 450;
    viewer.column_step = 1;
    for (const int height : {10, 0}) {
        make_flat(*world, height);
        viewer.eye_level = -10 * height - 500;
        const std::vector<bool> mask = painted();
        int holes = 0;
        for (int y = 0; y <= 400; ++y) holes += !mask[at(2 * 159 + 1, y)];
        if (height == 0) {
            EXPECT_GT(holes, 0);
        } else {
            EXPECT_EQ(holes, 0);
        }
    }
}

// Pixels of a column (x, rows first..last) in the sky colour.
int sky_pixels(const std::vector<std::uint32_t>& page, int x, int first, int last) {
    const std::uint32_t sky = graphics::rgb_colour(0, 0, 64);
    int n = 0;
    for (int y = first; y <= last; ++y) n += page[static_cast<std::size_t>(y) * 640 + x] == sky;
    return n;
}

TEST_F(Render, RayLimitEndsInTheSkyColour) {
    // Standing in the open at (15, 25) looking along -x: the wall ring is 14
    // cells away, out of reach of 50 steps (about 5 cells) but not of 250.
    viewer.pos_x = 15 * 4096 + 2048;
    viewer.pos_y = 25 * 4096 + 2048;
    viewer.heading = 0;
    viewer.eye_level = -1500;
    viewer.column_step = 1;
    viewer.ray_limit = 250;
    const auto far = render_on(0);
    viewer.ray_limit = 50;
    const auto near = render_on(0);
    // The centre column (offset 0 is column 159): above the ground the short
    // ray leaves only sky; the long one shows the wall's backdrop there.
    const int x = 2 * 159 + 1;
    int ground = 0;
    while (ground < 400 && near[at(x, ground)] == near[at(x, 0)]) ++ground;
    ASSERT_LT(ground, 400);
    EXPECT_EQ(sky_pixels(near, x, 0, ground - 1), ground);
    EXPECT_LT(sky_pixels(far, x, 0, ground - 1), ground);
}

TEST_F(Render, HorizonAtItsLimits) {
    viewer.eye_level = -4500;  // standing on the start cell
    viewer.column_step = 1;
    // Looking up as far as allowed: mostly sky, and no floor as near as the
    // viewer's own, whose first rows would fill the bottom of the view.
    viewer.horizon = 300;
    const auto up = render_on(0);
    int sky = 0;
    for (int x = 1; x < 640; x += 2) sky += sky_pixels(up, x, 0, 400);
    EXPECT_GT(sky, 320 * 401 / 2);
    // Looking down as far as allowed: ground only, no sky below the top row.
    viewer.horizon = -100;
    const auto down = render_on(0);
    sky = 0;
    for (int x = 1; x < 640; x += 2) sky += sky_pixels(down, x, 1, 400);
    EXPECT_EQ(sky, 0);
}

// The runs the plan names lie where the projection puts the samples that
// painted them, at the distance each carries: every step advances 409/4096
// of a cell along the heading, so a run d cells away was painted at step
// n = d * 4096 / 409 + 1 (the first step is step 2), and the surface of
// height h it stands on ends (1024 - (10 h + eye)) / (n + 1) rows under the
// horizon (its far edge, the next step's near one), the box painting from
// the row after it. Block row y covers the window's rows 2y..2y + 2, so the
// run begins on row 2y + 1 when the box above it shares row 2y, or on 2y.
TEST_F(Render, RunsLieWhereTheirDistanceProjects) {
    struct Case {
        std::int32_t eye_level, horizon, column_step;
    };
    for (const Case c : {Case{-4500, 100, 1}, Case{-3000, 160, 1}, Case{-6000, 40, 3}}) {
        SCOPED_TRACE(testing::Message() << "eye " << c.eye_level << " horizon " << c.horizon
                                        << " step " << c.column_step);
        viewer.eye_level = c.eye_level;
        viewer.horizon = c.horizon;
        viewer.column_step = c.column_step;
        render_view(*world, viewer, &frame_trace());
        int checked = 0;
        auto runs = std::make_unique<graphics::plan::ColumnRuns>();
        for (int x = 0; x < view_columns; ++x) {
            ASSERT_TRUE(plan_program.runs(x, *runs));
            for (int k = 0; k < runs->count; ++k) {
                const graphics::plan::Run& r = runs->runs[static_cast<std::size_t>(k)];
                int a = 0, b = 0, h = 0;
                if (std::sscanf(r.what.data(), "cell %d,%d, height %d", &a, &b, &h) != 3) continue;
                if (std::strstr(r.detail.data(), "to the left") != nullptr) continue;
                SCOPED_TRACE(testing::Message() << "column " << x << " run " << k << " \""
                                                << r.what.data() << "\" at " << r.distance);
                const auto n = static_cast<std::int32_t>(std::lround(r.distance * 4096 / 409)) + 1;
                const std::int32_t top =
                    viewer.horizon + (1024 - (10 * h + viewer.eye_level)) / (n + 1) + 1;
                if (top <= 0) {
                    EXPECT_EQ(r.first, 0);
                } else {
                    EXPECT_TRUE(r.first == 2 * top || r.first == 2 * top + 1)
                        << "rows " << r.first << "-" << r.last << ", top block row " << top;
                }
                ++checked;
            }
        }
        EXPECT_GT(checked, 100);
    }
}

}  // namespace

// The plan's layout: the map's frame (zoomed around the viewer, or the whole
// world), and where the plan puts its texts: inside their panel, never over
// each other, the headings before the rest, and every text either placed
// and listed or counted as left out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include "graphics/canvas/text.h"
#include "graphics/plan/plan.h"
#include "graphics/shell/plan_view.h"
#include "graphics/window.h"

namespace {

namespace plan = graphics::plan;

// A plan 480 high: its map x 0..479, the divider at 480, the side panel
// 481..719.
std::unique_ptr<plan::Canvas> fresh_plan() {
    auto c = std::make_unique<plan::Canvas>();
    c->height = 480;
    // A plan 480 high comes out 720 wide, so every test below lays its texts on the same map and
    // side panel.
    c->width = plan::width_for(480);
    // Clearing also empties the list of texts and the cut mark, as the 300-text test checks, so
    // each test starts with no texts.
    c->clear(plan::Role::background);
    return c;
}

// The bounds are inclusive: boxes that only share an edge, say a.x2 == b.x1 == 50, count as
// overlapping.
bool overlap(const graphics::TextBox& a, const graphics::TextBox& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// k must be below placed_count(); nothing here checks it. The text is read up to its first NUL.
std::string placed_text(const plan::Canvas& c, int k) {
    return c.placed()[k].text.data();
}

class PlanTexts : public ::testing::Test {
  protected:
    void SetUp() override {
        // Placement depends on measured widths, so without a font that measures "x" as wider than
        // zero these tests would prove nothing.
        if (graphics::text_width("x", plan::text_height) == 0) GTEST_SKIP() << "no font";
    }
};

TEST_F(PlanTexts, ATextOverAnotherIsLeftOutNotOverprinted) {
    auto c = fresh_plan();
    c->text(100, 100, "first", plan::Role::text);
    // Four pixels down and right of the first, this text overlaps it. Both are plain texts, so the
    // one given first keeps its place.
    c->text(104, 104, "second, over the first", plan::Role::text);
    c->text(100, 100 + plan::line_pitch, "a line below", plan::Role::text);
    c->place_texts();
    ASSERT_EQ(c->placed_count(), 2);
    EXPECT_EQ(placed_text(*c, 0), "first");
    EXPECT_EQ(placed_text(*c, 1), "a line below");
    EXPECT_EQ(c->left_out(), 1);
    EXPECT_FALSE(overlap(c->placed()[0].box, c->placed()[1].box));
}

// A detail line shows with its name or not at all: never a number without
// what it measures.
TEST_F(PlanTexts, ADetailShowsOnlyWithItsName) {
    auto c = fresh_plan();
    // The heading goes down first. The label on the same spot is left out, and its detail goes
    // with it although nothing else is under the detail, which is why two are left out.
    c->heading(100, 100, "a heading in the way", plan::Role::text);
    c->label(100, 100, "name over the heading", plan::Role::text);
    c->detail(100, 100 + plan::line_pitch, "its detail, with room", plan::Role::dim_text);
    c->label(100, 300, "a name with room", plan::Role::text);
    c->detail(100, 300 + plan::line_pitch, "and its detail", plan::Role::dim_text);
    c->place_texts();
    ASSERT_EQ(c->placed_count(), 3);
    EXPECT_EQ(placed_text(*c, 0), "a heading in the way");
    EXPECT_EQ(placed_text(*c, 1), "a name with room");
    EXPECT_EQ(placed_text(*c, 2), "and its detail");
    EXPECT_EQ(c->left_out(), 2);
}

TEST_F(PlanTexts, EachTextStaysInsideItsPanel) {
    struct Case {
        int x, horizontal;
        int first, last;  // the panel's columns
        const char* what;
    };
    // A horizontal value of 0 is left-aligned and 2 is right-aligned, as each case's description
    // reads. Each position would put the label's box partly outside its panel.
    const Case cases[] = {
        {470, 0, 0, 479, "left-aligned at the map's right edge: moved back into the map"},
        {2, 2, 0, 479, "right-aligned at the map's left edge: moved right"},
        {482, 2, 481, 719, "right-aligned just past the divider: moved into the side panel"},
        {715, 0, 481, 719, "left-aligned at the plan's right edge: moved left"},
    };
    for (const Case& k : cases) {
        auto c = fresh_plan();
        c->label(k.x, 200, "a label of some width", plan::Role::text, k.horizontal);
        c->place_texts();
        ASSERT_EQ(c->placed_count(), 1) << k.what;
        const graphics::TextBox b = c->placed()[0].box;
        EXPECT_GE(b.x1, k.first) << k.what;
        EXPECT_LE(b.x2, k.last) << k.what;
        // The expected top comes from text_box at the requested position, so a placed box may
        // shift sideways but never up or down.
        EXPECT_EQ(b.y1, graphics::text_box(k.x, 200, "a label of some width", plan::text_height,
                                           k.horizontal, 0)
                            .y1)
            << k.what << ": moved along, not up or down";
    }
    // Off the bottom: moved up inside the plan.
    auto c = fresh_plan();
    // Row 479 is the plan's last row, so a text anchored there would run below the plan unless it
    // is moved up.
    c->text(10, 479, "at the foot", plan::Role::text);
    c->place_texts();
    ASSERT_EQ(c->placed_count(), 1);
    EXPECT_LE(c->placed()[0].box.y2, 479);
}

TEST_F(PlanTexts, ATextWiderThanItsPanelIsLeftOut) {
    auto c = fresh_plan();
    std::string wide;
    while (graphics::text_width(wide.c_str(), plan::text_height) < 260) wide += "wide ";
    c->text(500, 100, wide.c_str(), plan::Role::text);  // the side panel is 239 wide
    c->text(100, 100, wide.c_str(), plan::Role::text);  // the map is 480 wide
    c->place_texts();
    ASSERT_EQ(c->placed_count(), 1);
    // The one placed is the copy in the map, so its right edge stays left of the divider at 480.
    EXPECT_LT(c->placed()[0].box.x2, 480);
    EXPECT_EQ(c->left_out(), 1);
}

TEST_F(PlanTexts, HeadingsArePlacedFirstThenLabelsThenTexts) {
    auto c = fresh_plan();
    c->text(10, 10, "a text", plan::Role::text);
    c->label(12, 12, "a label", plan::Role::text);
    // All three overlap, and the heading is given last. It still wins, so placement ranks
    // headings, then labels, then texts, not by call order.
    c->heading(14, 14, "the caption", plan::Role::text);
    c->place_texts();
    ASSERT_EQ(c->placed_count(), 1);
    EXPECT_EQ(placed_text(*c, 0), "the caption");
    EXPECT_EQ(c->left_out(), 2);
}

TEST_F(PlanTexts, MoreTextsThanThePlanKeepsMarkTheListCut) {
    auto c = fresh_plan();
    // Of 300 texts the plan keeps 256. Placed plus left out adds up to those 256, and texts_cut
    // reports that the rest were dropped.
    for (int k = 0; k < 300; ++k) c->text(10, 10, "same place", plan::Role::text);
    c->place_texts();
    EXPECT_TRUE(c->texts_cut());
    EXPECT_EQ(c->placed_count() + c->left_out(), 256);
    c->clear(plan::Role::background);
    EXPECT_FALSE(c->texts_cut());
    EXPECT_EQ(c->placed_count(), 0);
}

TEST_F(PlanTexts, ALabelsBoxIsDrawnUnderItAndNothingOutsideIt) {
    auto c = fresh_plan();
    // A red line in the label's own paint runs across row 205, inside the box of a label drawn at
    // row 200.
    c->line({0, 205}, {479, 205}, plan::Paint::own(0xFF0000));  // a ray under the label
    c->label(100, 200, "over a ray", plan::Role::text);
    c->place_texts();
    ASSERT_EQ(c->placed_count(), 1);
    const graphics::TextBox b = c->placed()[0].box;
    // Under the label the ray is covered; beside it, it is not.
    EXPECT_NE(c->pixels[static_cast<std::size_t>(205) * c->width + (b.x1 + b.x2) / 2], 0xFF0000u);
    EXPECT_EQ(c->pixels[static_cast<std::size_t>(205) * c->width + (b.x2 + 10)], 0xFF0000u);
}

TEST(PlanFrame, ZoomStepsAreTheSquareRootOf2Apart) {
    const struct {
        int step;
        double factor;
    } cases[] = {{0, 1},     {1, 1.4142135623730951},
                 {2, 2},     {3, 2.8284271247461903},
                 {8, 16},    {-1, 0.70710678118654757},
                 {-2, 0.5},  {-3, 0.35355339059327379},
                 {-4, 0.25}, {9, 16},
                 {-5, 0.25}};
    // The factor is the square root of 2 to the power of the step, compared exactly. Beyond step 8
    // it stays at 16 and below step -4 it stays at 0.25, as steps 9 and -5 show.
    for (const auto& c : cases) EXPECT_EQ(plan::zoom_factor(c.step), c.factor) << c.step;
}

TEST(PlanFrame, ZoomKeepsTheViewerInItsPlaceAndWholeFramesTheWorld) {
    const plan::View usual = plan::view_around(10, 20, 16, 480, true);  // 30 px a unit
    // With 66 units over 480 pixels this view frames the whole world at 480/66 pixels a unit,
    // centred at 32, 32.
    const plan::View whole = plan::view_around(32, 32, 66, 480, true);
    const double viewer_x = 7.5, viewer_y = 21.25;
    for (const bool y_down : {true, false}) {
        plan::View u = usual;
        u.y_down = y_down;
        for (int zoom = plan::min_zoom; zoom <= plan::max_zoom; ++zoom) {
            // For every zoom step and both y directions, the scale is multiplied by the step's
            // factor while the viewer's screen point stays within 1e-9.
            const plan::View v = plan::framed(u, whole, viewer_x, viewer_y, {.zoom = zoom});
            EXPECT_EQ(v.scale, u.scale * plan::zoom_factor(zoom)) << zoom;
            const plan::Point before = u.at(viewer_x, viewer_y), after = v.at(viewer_x, viewer_y);
            EXPECT_NEAR(after.x, before.x, 1e-9) << zoom;
            EXPECT_NEAR(after.y, before.y, 1e-9) << zoom;
        }
    }
    // Framing the whole world drops the usual view for the whole one, with its centre and its
    // scale.
    const plan::View w = plan::framed(usual, whole, viewer_x, viewer_y, {.whole = true});
    EXPECT_EQ(w.centre_x, 32);
    EXPECT_EQ(w.scale, 480 / 66.0);
    // Zoomed in on the whole world, the viewer keeps its place there.
    const plan::View wz =
        plan::framed(usual, whole, viewer_x, viewer_y, {.zoom = 2, .whole = true});
    EXPECT_NEAR(wz.at(viewer_x, viewer_y).x, w.at(viewer_x, viewer_y).x, 1e-9);
}

TEST(PlanFrame, TheWindowsKeysZoomFrameAndReset) {
    namespace pv = graphics::plan_view;
    // plan::settings is shared by every test, so it is reset here and again at the end.
    plan::settings = {};
    EXPECT_FALSE(pv::steers('-')) << "hidden, the keys are the program's";
    pv::toggle();  // shown
    const struct {
        char key;
        int zoom;
        bool whole;
    } steps[] = {{'=', 1, false}, {'+', 2, false}, {'-', 1, false}, {'9', 0, true},
                 {'=', 1, true},  {'0', 0, false}, {'-', -1, false}};
    for (const auto& s : steps) {
        EXPECT_TRUE(pv::steers(s.key)) << s.key;
        pv::key(s.key);
        EXPECT_EQ(plan::settings.zoom, s.zoom) << s.key;
        EXPECT_EQ(plan::settings.whole, s.whole) << s.key;
    }
    // Twenty steps in stop at max_zoom, and one large step out stops at min_zoom.
    for (int k = 0; k < 20; ++k) pv::zoom(1);
    EXPECT_EQ(plan::settings.zoom, plan::max_zoom);
    pv::zoom(-100);
    EXPECT_EQ(plan::settings.zoom, plan::min_zoom);
    EXPECT_FALSE(pv::steers('a'));
    // Even with the plan shown, unbound keys and NUL are left to the program.
    EXPECT_FALSE(pv::steers('\0'));
    // The legend folds and comes back; the slice replaces the map and goes.
    EXPECT_TRUE(plan::settings.legend);
    pv::key('/');
    EXPECT_FALSE(plan::settings.legend);
    pv::key('/');
    EXPECT_TRUE(plan::settings.legend);
    EXPECT_FALSE(plan::settings.slice);
    pv::key('\\');
    EXPECT_TRUE(plan::settings.slice);
    pv::key('\\');
    EXPECT_FALSE(plan::settings.slice);
    // Shown or hidden is shared state too, so the plan is hidden again before the test returns.
    pv::toggle();  // hidden again
    EXPECT_FALSE(pv::steers('/')) << "hidden, the keys are the program's";
    EXPECT_FALSE(pv::steers('\\'));
    plan::settings = {};
}

// A program of 9 columns whose rays fan from -45 to 45 degrees about +x,
// seen from the origin at the map's centre, 24 pixels a unit, y down.
namespace fan {
constexpr int columns = 9;
double bearing(int c) {
    // Column 0 gives -4·π/16 = -45°, column 4 gives 0 and column 8 gives +45°, so neighbouring
    // rays are 11.25° apart.
    return (c - 4) * (std::numbers::pi / 16);
}
// Each column's ray is the unit vector of its bearing, and every column has one.
bool ray(int c, double& dx, double& dy) {
    dx = std::cos(bearing(c));
    dy = std::sin(bearing(c));
    return true;
}
void draw(plan::Canvas& canvas, const plan::Settings& settings) {
    // Twenty units over a 480-high plan gives 24 pixels a unit, the scale the picking test
    // assumes. The framed view is not kept.
    const plan::View v = plan::view_around(0, 0, 20, canvas.height, true);
    plan::framed(v, v, 0, 0, settings);
}
void write(std::string&) {}
void keep(bool) {}
}  // namespace fan

TEST(PlanPick, AClickPicksTheColumnWhoseRayPassesNearest) {
    // The members go in the order of columns, draw, write, keep and ray.
    const plan::Program fake = {fan::columns, fan::draw, fan::write, fan::keep, fan::ray};
    plan::follow(&fake);
    plan::look(true);
    // Looking turns on tracing of the followed program's frame, and the fake's frame must be
    // traced before any pick.
    ASSERT_TRUE(graphics::tracing());  // the fake's frame, traced
    plan::look(false);
    for (const int zoom : {0, 3, -2}) {
        plan::settings = {.zoom = zoom};
        plan::draw(480);
        const double scale = 24 * plan::zoom_factor(zoom);
        // Along each ray, 4 units out, and a little off it toward the next.
        for (int c = 0; c < fan::columns; ++c) {
            for (const double off : {0.0, 0.05, -0.05}) {
                const double a = fan::bearing(c) + off;
                // For zoom 0, column 4 and off 0 this gives x = floor(240 + 4·12) = 288 and y =
                // 240. An offset of 0.05 radians is under half the 0.196 between rays, so the
                // nearest ray stays column c.
                const int x = static_cast<int>(std::floor(240 + 4 * std::cos(a) * scale / 2));
                const int y = static_cast<int>(std::floor(240 + 4 * std::sin(a) * scale / 2));
                EXPECT_EQ(plan::pick(x, y), c) << "zoom " << zoom << ", column " << c << " " << off;
            }
        }
        // The viewer faces +x, so (100, 240) lies behind it. (240, 440) is straight down with y
        // down, 90° off the heading. (500, 240) is past the divider.
        EXPECT_EQ(plan::pick(100, 240), -1) << "behind the viewer";
        EXPECT_EQ(plan::pick(240, 440), -1) << "90 degrees off the heading: outside the fan";
        EXPECT_EQ(plan::pick(500, 240), -1) << "in the side panel";
    }
    // This program gives no ray function, so no click can pick a column.
    const plan::Program blind = {fan::columns, fan::draw, fan::write, fan::keep};
    plan::follow(&blind);
    plan::draw(480);
    EXPECT_EQ(plan::pick(300, 240), -1) << "a program that gives no rays";
    // Following nothing and clearing the settings leave no fake program or zoom behind for later
    // tests.
    plan::follow(nullptr);
    plan::settings = {};
}

}  // namespace

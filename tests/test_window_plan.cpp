// Where the plan goes beside the picture in a real window (F3), without SDL:
// how much the window grows and shrinks, and which client pixel a mouse
// point falls on with the plan shown, hidden, or sharing a fullscreen.
#include <gtest/gtest.h>

#include "graphics/shell/plan_view.h"

namespace {

namespace pv = graphics::plan_view;

constexpr int any_width = 16384;

TEST(PlanBeside, TheWindowGrowsByThePlanAtThePicturesScaleAndShrinksBack) {
    struct Case {
        int window_w, window_h, client_w, client_h, widest;
        int grown;
        const char* what;
    };
    const Case cases[] = {
        {640, 480, 640, 480, any_width, 1360,
         "the default size: the plan as high as the picture, half as wide again"},
        {800, 600, 800, 600, any_width, 1700, "an 800 x 600 program"},
        {1280, 960, 640, 480, any_width, 2720, "at scale 2 the plan is scaled by 2 too"},
        {1000, 480, 640, 480, any_width, 1720, "side bars: the picture keeps scale 1"},
        {640, 600, 640, 480, any_width, 1360, "bars above and below stay"},
        {1280, 480, 640, 480, 1280, 1280, "as wide as the screen already: it stays"},
        {1, 1, 640, 480, any_width, 3, "a sliver of a window"},
    };
    for (const Case& c : cases) {
        const int plan = pv::plan_width(c.client_h, 1024);
        const int grown =
            pv::grown_width(c.window_w, c.window_h, c.client_w, c.client_h, plan, c.widest);
        EXPECT_EQ(grown, c.grown) << c.what;
        if (c.grown == c.window_w) continue;
        EXPECT_EQ(pv::shrunk_width(grown, c.window_h, c.client_w, c.client_h, plan), c.window_w)
            << c.what << ": hidden again";
    }
}

TEST(PlanBeside, AScreenTooNarrowIsSharedThePicturesAspectKept) {
    // 640 + 720 does not fit a screen 1024 wide: the window takes the width,
    // and the picture and the plan are scaled down together, 1360 x 480 into
    // 1024 x 361.
    EXPECT_EQ(pv::plan_width(480, 1024), 720);
    const int grown = pv::grown_width(640, 480, 640, 480, 720, 1024);
    EXPECT_EQ(grown, 1024);
    const graphics::placement::Box both =
        graphics::placement::letterbox(grown, 480, 640 + 720, 480);
    EXPECT_EQ(both, (graphics::placement::Box{0, 59, 1024, 361}));
    // Hidden, a window resized meanwhile narrows by the plan at its present
    // scale, 720 x 361 / 480 (the window itself goes back to 640 when still
    // 1024 wide).
    EXPECT_EQ(pv::shrunk_width(1024, 480, 640, 480, 720), 1024 - 542);
}

TEST(PlanBeside, TheProbesMarkSpansTheColumnsPixelsThePointerWouldChoose) {
    struct Case {
        int probe, columns, client_w;
        bool marked;
        int first, last;
    };
    const Case cases[] = {
        {0, 320, 640, true, 0, 1},       {160, 320, 640, true, 320, 321},
        {319, 320, 640, true, 638, 639}, {398, 799, 800, true, 399, 399},
        {-1, 320, 640, false, 0, 0},     {320, 320, 640, false, 0, 0},
        {5, 0, 640, false, 0, 0},
    };
    for (const Case& c : cases) {
        int first = -1, last = -1;
        ASSERT_EQ(pv::probe_span(c.probe, c.columns, c.client_w, first, last), c.marked) << c.probe;
        if (!c.marked) continue;
        EXPECT_EQ(first, c.first) << c.probe;
        EXPECT_EQ(last, c.last) << c.probe;
        // Every pixel of the span is one the pointer would choose the probe with.
        for (int x = first; x <= last; ++x) {
            EXPECT_EQ(static_cast<int>(std::int64_t{x} * c.columns / c.client_w), c.probe) << x;
        }
    }
}

TEST(PlanBeside, ThePointerOfTheProgramIsThePictureAlone) {
    struct Case {
        int out_w, out_h, client_w, client_h, plan_w, px, py;
        bool hit;
        int x, y;
        const char* what;
    };
    const Case cases[] = {
        {1120, 480, 640, 480, 480, 639, 100, true, 639, 100, "the picture's last column"},
        {1120, 480, 640, 480, 480, 640, 100, false, 0, 0, "the plan's first column"},
        {1120, 480, 640, 480, 480, 1119, 479, false, 0, 0, "the plan's far corner"},
        {2240, 960, 640, 480, 480, 1279, 959, true, 639, 479, "scale 2: the last pixel"},
        {2240, 960, 640, 480, 480, 1280, 0, false, 0, 0, "scale 2: the plan"},
        // Fullscreen 1920 x 1080 shared: both scaled into 1920 x 823 from row 128.
        {1920, 1080, 640, 480, 480, 0, 128, true, 0, 0, "fullscreen: the top left"},
        {1920, 1080, 640, 480, 480, 0, 127, false, 0, 0, "fullscreen: the bar above"},
        {1920, 1080, 640, 480, 480, 1097, 950, true, 639, 479, "fullscreen: the picture's edge"},
        {1920, 1080, 640, 480, 480, 1098, 500, false, 0, 0, "fullscreen: the plan"},
        // Hidden: the picture alone, as before the plan.
        {1280, 1024, 640, 480, 0, 700, 100, true, 350, 34, "hidden, at scale 2"},
        {1280, 1024, 640, 480, 0, 700, 10, false, 0, 0, "hidden: the bar above"},
        {640, 480, 640, 480, 0, 639, 479, true, 639, 479, "hidden, at scale 1"},
        {0, 480, 640, 480, 480, 0, 0, false, 0, 0, "minimised: nothing"},
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        const bool hit =
            pv::to_picture(c.out_w, c.out_h, c.client_w, c.client_h, c.plan_w, c.px, c.py, x, y);
        EXPECT_EQ(hit, c.hit) << c.what;
        // The wheel's place: over the plan is neither the picture nor a bar.
        const bool in_bars =
            c.out_w == 0 || (c.out_h == 1080 && c.py < 128) || (c.out_h == 1024 && c.py < 32);
        EXPECT_EQ(pv::over_plan(c.out_w, c.out_h, c.client_w, c.client_h, c.plan_w, c.px, c.py),
                  !c.hit && c.plan_w > 0 && !in_bars)
            << c.what;
        if (hit && c.hit) {
            EXPECT_EQ(x, c.x) << c.what;
            EXPECT_EQ(y, c.y) << c.what;
        }
    }
}

}  // namespace

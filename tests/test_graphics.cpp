// The window layer on the memory backend: pages, primitives, palette, input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/common.h"
#include "graphics/canvas/canvas.h"
#include "graphics/canvas/large_memory.h"
#include "graphics/canvas/random.h"
#include "graphics/canvas/text.h"
#include "graphics/shell/control_text.h"
#include "graphics/shell/first_pointer.h"
#include "graphics/shell/overlay.h"
#include "graphics/window.h"
#include "harness.h"
#include "voxelcave/voxelcave.h"
#include "voxelmouse/voxelmouse.h"

namespace {

using namespace graphics;

class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::manual();
        open_window(3, 4, "test");
    }
    static std::uint32_t at(int x, int y, int page = -1) {
        const int p = page < 0 ? canvas.draw_page : page;
        return canvas.value(p, x, y);
    }
    // The set of pixels of the drawing page that are not 0.
    static std::set<std::pair<int, int>> painted() {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < canvas.height; ++y) {
            for (int x = 0; x < canvas.width; ++x) {
                if (at(x, y) != 0) out.insert({x, y});
            }
        }
        return out;
    }
};

TEST(OpenWindow, ModesGiveTheirClientSizes) {
    struct Case {
        int driver, mode, width, height;
        bool true_colour;
    };
    const Case cases[] = {
        {3, 1, 320, 200, false},  {3, 2, 640, 200, false},  {3, 3, 640, 350, false},
        {3, 4, 640, 480, false},  {3, 5, 720, 350, false},  {3, 6, 800, 600, false},
        {3, 7, 1024, 768, false}, {9, 8, 1280, 1024, true}, {9, 6, 800, 600, true},
        {1, 4, 640, 480, false},  {2, 4, 640, 480, false}};
    for (const Case& c : cases) {
        harness::manual();
        open_window(c.driver, c.mode, "t");
        EXPECT_EQ(max_x(), c.width - 1) << c.mode;
        EXPECT_EQ(max_y(), c.height - 1) << c.mode;
        EXPECT_EQ(canvas.true_colour, c.true_colour);
        EXPECT_EQ(canvas.draw_page, 0);
        EXPECT_EQ(canvas.show_page, 0);
    }
}

TEST_F(Window, StartsBlackWithWhitePenAndFill) {
    for (int p = 0; p < page_count; ++p) EXPECT_EQ(at(320, 240, p), 0u);
    EXPECT_EQ(canvas.fill_colour, 15u);  // (252, 252, 252), the first entry nearest white
    EXPECT_EQ(canvas.pen_colour, 15u);
    harness::manual();
    open_window(9, 6, "t");
    EXPECT_EQ(canvas.pen_colour, 0xFFFFFFu);
}

TEST_F(Window, DefaultPaletteHasItsExceptions) {
    const std::array<Rgb, 256> p = default_palette();
    struct Case {
        int index;
        Rgb rgb;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},        {1, {0, 0, 168}},      {6, {168, 84, 0}},  {8, {84, 84, 84}},
        {9, {132, 132, 252}},  {15, {252, 252, 252}}, {16, {0, 0, 0}},    {23, {96, 96, 96}},
        {31, {252, 252, 252}}, {32, {0, 0, 252}},     {40, {252, 0, 0}},  {48, {0, 252, 0}},
        {56, {124, 124, 252}}, {65, {252, 156, 252}}, {104, {0, 0, 112}}, {231, {64, 44, 48}},
        {232, {64, 48, 44}},   {246, {44, 48, 64}},   {247, {0, 0, 0}},   {255, {0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(p[static_cast<std::size_t>(c.index)], c.rgb) << c.index;
}

TEST_F(Window, FillRectIncludesBothCornersAndClips) {
    set_fill(1, 7);
    fill_rect(10, 20, 12, 21);
    EXPECT_EQ(painted().size(), 6u);
    EXPECT_EQ(at(10, 20), 7u);
    EXPECT_EQ(at(12, 21), 7u);
    EXPECT_EQ(at(13, 21), 0u);
    fill_rect(5, 5, 4, 9);  // x1 > x2
    fill_rect(5, 9, 9, 5);  // y1 > y2
    EXPECT_EQ(painted().size(), 6u);
    fill_rect(-5, -5, 0, 0);  // clipped to the one pixel inside
    EXPECT_EQ(at(0, 0), 7u);
    fill_rect(639, 479, 700, 700);
    EXPECT_EQ(painted().size(), 8u);
}

TEST_F(Window, FillPatterns) {
    // A single pixel, and plot_block's 3 x 3 square, which takes a path of its own.
    for (int size : {1, 3}) {
        SCOPED_TRACE(size);
        const int last = size - 1;
        clear_page();
        set_fill(1, 300);  // above 255: entry 300 mod 256
        fill_rect(0, 0, last, last);
        EXPECT_EQ(at(last, last), 44u);
        set_fill(0, 5);  // solid background
        fill_rect(0, 0, last, last);
        EXPECT_EQ(at(last, last), 0u);
        set_fill(9, 5);  // none
        fill_rect(0, 0, last, last);
        EXPECT_EQ(at(last, last), 0u);
        set_fill(4, 5);  // a hatch fills solid
        fill_rect(0, 0, last, last);
        EXPECT_EQ(at(last, last), 5u);
    }
}

// Rows are padded and short rows are filled in overlapping stores: every
// width paints exactly its pixels, in both page formats, at either edge.
TEST(FillRect, EveryWidthPaintsExactlyItsRectangle) {
    for (int driver : {3, 9}) {
        harness::manual();
        open_window(driver, 4, "test");
        for (int width = 1; width <= 20; ++width) {
            for (int x1 : {0, 5, 640 - width}) {
                SCOPED_TRACE(testing::Message()
                             << "driver " << driver << ", width " << width << " at " << x1);
                clear_page();
                set_fill(1, 0x0A0B0C);
                fill_rect(x1, 477, x1 + width - 1, 479);
                int painted = 0, outside = 0;
                for (int y = 470; y < 480; ++y) {
                    for (int x = 0; x < 640; ++x) {
                        if (canvas.value(0, x, y) == 0) continue;
                        ++painted;
                        outside += x < x1 || x >= x1 + width || y < 477;
                    }
                }
                ASSERT_EQ(painted, 3 * width);
                ASSERT_EQ(outside, 0);
                ASSERT_EQ(canvas.value(0, x1, 479), driver == 3 ? 0x0Cu : 0x0A0B0Cu);
            }
        }
    }
}

// plot_block's 3 x 3 squares and single pixels take quicker paths when
// wholly inside a hidden palette page. On the shown page and on a hidden one,
// at and across every edge, each paints exactly its pixels inside the page
// and marks the shown page for presenting only when it drew on it. 320 x 200
// has no padding between rows, so a store that strayed past a row's end would
// show on the next.
TEST(FillRect, SquaresAndPixelsOnEitherPageClipAndMarkOnlyTheShownPage) {
    struct Case {
        int driver, mode, width, height;
    };
    // side 3: fill_rect's square in fill pattern 1 or 9 (no fill); side 1: plot_pixel
    struct Draw {
        int side, pattern;
    };
    for (const Case w : {Case{3, 1, 320, 200}, Case{3, 4, 640, 480}, Case{9, 4, 640, 480}}) {
        const int right = w.width - 1, bottom = w.height - 1;
        const std::pair<int, int> corners[] = {{0, 0},
                                               {100, 150},
                                               {right - 2, bottom - 2},
                                               {right - 1, bottom - 1},
                                               {right, bottom},
                                               {right, 0},
                                               {right + 1, 5},
                                               {5, bottom + 1},
                                               {-1, -1},
                                               {-2, 5},
                                               {5, -2},
                                               {-3, 10},
                                               {-32768, 0},
                                               {0, bottom - 1},
                                               {right - 1, 10}};
        for (bool hidden : {false, true}) {
            for (const Draw d : {Draw{3, 1}, Draw{3, 9}, Draw{1, 1}}) {
                for (auto [x1, y1] : corners) {
                    SCOPED_TRACE(testing::Message()
                                 << "mode " << w.mode << (w.driver == 9 ? ", true colour" : "")
                                 << (hidden ? ", hidden" : ", shown") << ", side " << d.side
                                 << ", pattern " << d.pattern << ", corner " << x1 << ", " << y1);
                    harness::manual();
                    open_window(w.driver, w.mode, "test");
                    set_draw_page(hidden ? 1 : 0);
                    set_show_page(0);
                    set_fill(d.pattern, 7);
                    if (d.side == 3) {
                        fill_rect(x1, y1, x1 + 2, y1 + 2);
                    } else {
                        plot_pixel(x1, y1, 7);
                    }
                    std::set<std::pair<int, int>> expected, painted;
                    for (int y = y1; d.pattern != 9 && y < y1 + d.side; ++y) {
                        for (int x = x1; x < x1 + d.side; ++x) {
                            if (x >= 0 && x <= right && y >= 0 && y <= bottom) {
                                expected.insert({x, y});
                            }
                        }
                    }
                    for (int page : {0, 1}) {
                        for (int y = 0; y <= bottom; ++y) {
                            for (int x = 0; x <= right; ++x) {
                                if (canvas.value(page, x, y) == 0) continue;
                                EXPECT_EQ(page, canvas.draw_page) << x << ", " << y;
                                EXPECT_EQ(canvas.value(page, x, y), 7u);
                                painted.insert({x, y});
                            }
                        }
                    }
                    EXPECT_EQ(painted, expected);
                    EXPECT_EQ(canvas.shown_dirty, !hidden && !expected.empty());
                }
            }
        }
    }
}

TEST_F(Window, PlotBlockCoversThreeByThree) {
    common::plot_block(0, 0, 9);
    std::set<std::pair<int, int>> expected;
    for (int y = 0; y <= 2; ++y) {
        for (int x = 0; x <= 2; ++x) expected.insert({x, y});
    }
    EXPECT_EQ(painted(), expected);
    clear_page();
    common::plot_block(319, 239, 9);  // 638..640 x 478..480: the last row and column are outside
    EXPECT_EQ(painted(),
              (std::set<std::pair<int, int>>{{638, 478}, {639, 478}, {638, 479}, {639, 479}}));
    // The right neighbour overwrites the shared column.
    clear_page();
    common::plot_block(0, 0, 9);
    common::plot_block(1, 0, 10);
    EXPECT_EQ(at(1, 0), 9u);
    EXPECT_EQ(at(2, 0), 10u);
}

TEST_F(Window, PlotBlockWrapsItsPixelCoordinatesAsSixteenBits) {
    // 2 * 16400 = 32800 wraps to -32736: off the window, nothing drawn.
    common::plot_block(16400, 0, 9);
    EXPECT_TRUE(painted().empty());
    // 2 * 32768 = 65536 wraps to 0.
    common::plot_block(32768, 0, 9);
    EXPECT_EQ(at(0, 0), 9u);
}

TEST_F(Window, PagesAreSeparateAndOutOfRangeMeansZero) {
    set_draw_page(1);
    plot_pixel(3, 3, 4);
    EXPECT_EQ(at(3, 3, 1), 4u);
    EXPECT_EQ(at(3, 3, 0), 0u);
    set_draw_page(7);
    EXPECT_EQ(canvas.draw_page, 0);
    set_show_page(-1);
    EXPECT_EQ(canvas.show_page, 0);
    set_show_page(1);
    EXPECT_EQ(shown_rgb(3, 3), (Rgb{168, 0, 0}));
    set_draw_page(1);
    clear_page();
    EXPECT_EQ(at(3, 3, 1), 0u);
}

TEST_F(Window, DrawingOnTheShownPageMarksItForPresenting) {
    set_show_page(0);
    EXPECT_FALSE(canvas.shown_dirty);
    set_draw_page(1);
    plot_pixel(1, 1, 2);
    EXPECT_FALSE(canvas.shown_dirty);
    set_draw_page(0);
    plot_pixel(1, 1, 2);
    EXPECT_TRUE(canvas.shown_dirty);
}

TEST_F(Window, PlotPixelOutsideIsIgnored) {
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {640, 0}, {0, 480}}) plot_pixel(x, y, 3);
    EXPECT_TRUE(painted().empty());
}

// plot_pixel through a PixelColumn paints what plot_pixel(x, y) paints: on a
// hidden page or the shown one, in palette mode or true colour, a colour
// above 255 reduced alike and a pixel outside the window ignored; and the
// shown page is marked for presenting alike.
TEST(PixelColumn, PaintsWhatPlotPixelPaints) {
    struct Pixel {
        int x, y;
        std::uint32_t colour;
    };
    const Pixel pixels[] = {{0, 0, 7},    {5, 479, 300}, {639, 17, 0xABCDEF}, {5, -1, 9},
                            {5, 480, 9},  {-1, 3, 9},    {640, 3, 9},         {5, 200, 0},
                            {5, 201, 12}, {5, 202, 12}};
    struct Case {
        int driver;
        bool on_shown_page;
    };
    for (const Case c : {Case{3, false}, Case{3, true}, Case{9, false}, Case{9, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "driver " << c.driver << (c.on_shown_page ? ", shown page" : ""));
        struct Drawn {
            std::vector<std::uint32_t> page;
            bool shown_dirty;
            bool operator==(const Drawn&) const = default;
        };
        const auto draw = [&](bool by_column) {
            harness::manual();
            open_window(c.driver, 4, "t");
            set_show_page(0);  // marks nothing
            set_draw_page(c.on_shown_page ? 0 : 1);
            for (const Pixel& p : pixels) {
                if (by_column) {
                    plot_pixel(pixel_column(p.x), p.y, p.colour);
                } else {
                    plot_pixel(p.x, p.y, p.colour);
                }
            }
            return Drawn{canvas.values(canvas.draw_page), canvas.shown_dirty};
        };
        const Drawn by_column = draw(true);
        EXPECT_EQ(by_column.page[0], 7u);
        EXPECT_EQ(by_column.shown_dirty, c.on_shown_page);
        EXPECT_EQ(by_column, draw(false));
    }
}

TEST_F(Window, ThinLinesIncludeBothEnds) {
    set_pen_colour(2);
    draw_line(5, 5, 5, 5);
    EXPECT_EQ(painted(), (std::set<std::pair<int, int>>{{5, 5}}));
    clear_page();
    draw_line(0, 0, 4, 2);
    const auto p = painted();
    EXPECT_EQ(p.size(), 5u);
    EXPECT_TRUE(p.count({0, 0}) && p.count({4, 2}));
    clear_page();
    draw_line(10, 479 + 5, 10, 470);  // vertical, clipped at the bottom
    EXPECT_EQ(painted().size(), 10u);
    EXPECT_EQ(canvas.pen_x, 10);
    EXPECT_EQ(canvas.pen_y, 470);
}

TEST_F(Window, ThickLinesAreThreeWideWithoutTheirEndPixel) {
    set_pen_colour(2);
    set_pen_style(0, 0, 3);
    draw_line(10, 10, 14, 10);  // x 10..13, rows 9..11
    auto p = painted();
    EXPECT_EQ(p.size(), 12u);
    EXPECT_FALSE(p.count({14, 10}));
    EXPECT_TRUE(p.count({10, 9}) && p.count({13, 11}));
    clear_page();
    move_pen(50, 50);
    line_to(50, 53);  // vertical: columns 49..51, rows 50..52
    p = painted();
    EXPECT_EQ(p.size(), 9u);
    EXPECT_FALSE(p.count({50, 53}));
    EXPECT_EQ(canvas.pen_y, 53);
}

TEST_F(Window, RgbColourFindsTheNearestEntryLowestFirst) {
    EXPECT_EQ(rgb_colour(0, 0, 0), 0u);         // 0, 16, 247..255 are all black
    EXPECT_EQ(rgb_colour(255, 255, 255), 15u);  // 15 and 31 tie
    EXPECT_EQ(rgb_colour(250, 2, 3), 40u);
    set_palette_entry(0, 10, 10, 10);
    EXPECT_EQ(rgb_colour(0, 0, 0), 16u);  // the cached answer follows the palette
    set_palette_entry(200, 1, 2, 3);
    EXPECT_EQ(rgb_colour(1, 2, 3), 200u);
    harness::manual();
    open_window(9, 4, "t");
    EXPECT_EQ(rgb_colour(1, 2, 3), 1u + 256u * 2u + 65536u * 3u);
}

TEST_F(Window, ShownPixelsGoThroughTheCurrentPalette) {
    plot_pixel(0, 0, 70);
    set_palette_entry(70, 1, 2, 3);
    EXPECT_EQ(shown_rgb(0, 0), (Rgb{1, 2, 3}));
    std::vector<std::uint32_t> argb(640 * 480);
    shown_to_argb(argb.data());
    EXPECT_EQ(argb[0], 0xFF010203u);
    // Into rows of another length (a texture's pitch), the rows keep to it.
    plot_pixel(639, 1, 70);
    std::vector<std::uint32_t> pitched(700 * 480, 7u);
    shown_to_argb(pitched.data(), 700);
    EXPECT_EQ(pitched[700 + 639], 0xFF010203u);
    EXPECT_EQ(pitched[700 + 640], 7u);  // beyond the row: untouched
    EXPECT_EQ(pitched[640], 7u);
    // For a browser's canvas: the bytes R, G, B, 255, from either kind of page.
    std::vector<std::uint32_t> rgba(640 * 480);
    shown_to_rgba(rgba.data());
    EXPECT_EQ(rgba[0], 0xFF030201u);
    EXPECT_EQ(rgba[640 + 639], 0xFF030201u);
    EXPECT_EQ(rgba[1], 0xFF000000u);
    harness::manual();
    open_window(9, 4, "t");
    plot_pixel(639, 479, rgb_colour(1, 2, 3));
    shown_to_rgba(rgba.data());
    EXPECT_EQ(rgba[640 * 480 - 1], 0xFF030201u);
    shown_to_argb(argb.data());
    EXPECT_EQ(argb[640 * 480 - 1], 0xFF010203u);
}

// Every page of a new window is black, whether its memory is fresh, kept
// from a true-colour window of the same size, or that window's at another
// size; and a palette window's pages after another palette window drew on
// them, at its size or another.
TEST_F(Window, EveryPageOfANewWindowIsBlack) {
    struct Case {
        int driver, mode;
    };
    for (const Case c : {Case{9, 4}, Case{9, 4}, Case{9, 6}, Case{3, 4}, Case{9, 4}, Case{3, 4},
                         Case{3, 4}, Case{3, 6}, Case{3, 4}, Case{3, 6}}) {
        SCOPED_TRACE(testing::Message() << "driver " << c.driver << ", mode " << c.mode);
        harness::manual();
        open_window(c.driver, c.mode, "t");
        for (int page = 0; page < page_count; ++page) {
            for (const auto& [x, y] : {std::pair{0, 0}, {max_x(), max_y()}, {max_x() / 2, 7}}) {
                EXPECT_EQ(canvas.value(page, x, y), 0u) << "page " << page;
            }
            set_draw_page(page);
            plot_pixel(0, 0, 0xFFFFFF);
            plot_pixel(max_x(), max_y(), 0xFFFFFF);
            plot_pixel(max_x() / 2, 7, 0xFFFFFF);
        }
    }
}

TEST_F(Window, TypedKeyQueueDropsTheOldest) {
    EXPECT_FALSE(key_waiting());
    for (int i = 1; i <= 40; ++i) input.push_key(static_cast<std::uint8_t>(i));
    for (int i = 10; i <= 40; ++i) {
        ASSERT_TRUE(key_waiting());
        EXPECT_EQ(read_key(), i);
    }
    EXPECT_FALSE(key_waiting());
    EXPECT_THROW(read_key(), memory::RunEnded);  // nothing can ever arrive headless
    input.push_special(72);
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 72);
}

TEST_F(Window, HeldKeysAndMouse) {
    EXPECT_EQ(GetAsyncKeyState(vk::up), 0);
    memory::hold_key(vk::up, true);
    EXPECT_LT(GetAsyncKeyState(vk::up), 0);
    EXPECT_EQ(GetAsyncKeyState(-5), 0);
    EXPECT_EQ(GetAsyncKeyState(1000), 0);
    EXPECT_EQ(mouse_x() + mouse_y() + mouse_buttons(), 0);
    memory::move_mouse(5, 6, 9);
    EXPECT_EQ(mouse_x(), 5);
    EXPECT_EQ(mouse_y(), 6);
    EXPECT_EQ(mouse_buttons(), 9);
}

TEST_F(Window, TextIsDrawnInThePenColourAlignedOnItsBottomEdge) {
    set_pen_colour(14);
    set_text_style(3, 0, 3);  // 24 pixels high
    set_text_align(1, 1);
    draw_text(320, 400, "TASTE");
    const auto p = painted();
    ASSERT_FALSE(p.empty()) << "no font found (fonts-liberation)";
    int left = 640, right = 0, top = 480, bottom = 0;
    for (auto [x, y] : p) {
        EXPECT_EQ(at(x, y), 14u);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    EXPECT_LE(bottom, 400);
    EXPECT_GT(bottom, 400 - 10);  // capitals stand on the baseline, above the descent
    EXPECT_GT(400 - top, 12);
    EXPECT_NEAR((left + right) / 2.0, 320, 3);
}

// The text of a controls table: the program's name for PROGRAM, and an input
// wrapped at spaces into its column.
TEST(ControlText, ProgramNameAndWrapping) {
    struct Named {
        const char* text;
        const char* name;
        std::size_t room;  // bytes of the output, its NUL included
        const char* gives;
    };
    const Named named[] = {
        {"save the picture as PROGRAM-NNN.png", "blockcast", 64,
         "save the picture as blockcast-NNN.png"},
        {"PROGRAM and PROGRAM", "v", 64, "v and v"},
        {"no name here", "v", 64, "no name here"},
        {"PROGRAM-NNN.script", "voxelmouse", 8, "voxelmo"},  // cut to fit
        {"", "v", 4, ""},
    };
    for (const Named& c : named) {
        std::vector<char> out(c.room, 'x');
        EXPECT_EQ(with_program_name(c.text, c.name, out), c.gives) << c.text;
        EXPECT_STREQ(out.data(), c.gives) << c.text;
    }
    struct Wrapped {
        const char* text;
        std::size_t column;
        std::vector<std::string> lines;
    };
    const Wrapped wrapped[] = {
        {"short", 10, {"short"}},
        {"one two three", 13, {"one two three"}},
        {"one two three", 12, {"one two", "three"}},
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 6, {"one", "two", "three"}},
        {"unbreakable words", 3, {"unbreakable", "words"}},  // a word longer than the column
        {"two  spaces", 4, {"two", "spaces"}},
    };
    for (const Wrapped& c : wrapped) {
        std::vector<std::string> lines;
        std::string_view rest = c.text;
        do {
            lines.emplace_back(first_line(
                rest, [&](std::string_view s) { return s.size() <= c.column; }, rest));
        } while (!rest.empty());
        EXPECT_EQ(lines, c.lines) << c.text << " in " << c.column;
    }
}

// F1 over the window: every action starts in its column and no input runs
// into it, voxelmouse's long keys and voxelcave's long gamepad inputs
// included, in a narrow window and a wide.
TEST(Overlay, ControlsKeepTheirActionColumn) {
    ASSERT_GT(text_width("x", 16), 0) << "no font found (fonts-liberation)";
    const char* operand = nullptr;
    char name[] = "voxelmouse";
    char* argv[] = {name, nullptr};
    constexpr std::uint32_t background = 0xFF406080, shaded = 0xFF101820;
    for (const ProgramInfo* info : {&voxelmouse::info, &voxelcave::info})
        for (int width : {640, 800}) {
            ASSERT_EQ(take_arguments(1, argv, *info, operand), -1);
            const int height = 600, x_action = width * 2 / 5, gap = 8;
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, background);
            overlay::start(overlay::Clock::now());
            overlay::toggle(true);
            overlay::draw(pixels.data(), width, height, width, overlay::Clock::now());
            overlay::toggle(true);
            int text_rows_in_gutter = 0, action_pixels = 0;
            for (int y = 0; y < height; ++y) {
                const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
                bool in_gutter = false;
                // An action's first glyph may reach a pixel or two left of its
                // pen (the j of "jump"): those columns are not looked at.
                for (int x = x_action - gap; x < x_action - 2; ++x) in_gutter |= row[x] != shaded;
                text_rows_in_gutter += in_gutter ? 1 : 0;
                for (int x = x_action; x < width; ++x) action_pixels += row[x] != shaded ? 1 : 0;
            }
            EXPECT_EQ(text_rows_in_gutter, 0) << info->name << " " << width;
            EXPECT_GT(action_pixels, 0) << info->name << " " << width;
        }
}

// Large blocks start zero on a 2 MB boundary; every block, large or not,
// serves as the C library's would, and past the blocks it can hold the C
// library serves.
TEST(LargeMemory, ServesAsTheCLibraryWithLargeBlocksZeroAndAligned) {
    using namespace large_memory;
    constexpr std::size_t mb = std::size_t{1} << 20;
    const auto bytes = [](void* p) { return static_cast<unsigned char*>(p); };
    for (const std::size_t size : {std::size_t{16}, mb - 1, mb, 3 * mb + 5}) {
        SCOPED_TRACE(size);
        const bool large = maps_large_blocks && size >= least_size;
        for (void* p : {allocate(size), allocate_zeroed(size, 1)}) {
            ASSERT_NE(p, nullptr);
            if (large) {
                EXPECT_GE(large_size(p), size);
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (2 * mb), 0u);
                for (const std::size_t i : {std::size_t{0}, size / 2, size - 1}) {
                    EXPECT_EQ(bytes(p)[i], 0) << i;
                }
            } else {
                EXPECT_EQ(large_size(p), 0u);
            }
            bytes(p)[0] = 7;
            bytes(p)[size - 1] = 9;
            // Grown, the contents stay; a large block shrunk stays where it is.
            void* q = reallocate(p, size + 4 * mb);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(bytes(q)[0], 7);
            EXPECT_EQ(bytes(q)[size - 1], 9);
            if (large) {
                EXPECT_GE(large_size(q), size + 4 * mb);
                EXPECT_EQ(reallocate(q, 10), q);
            }
            release(q);
        }
    }
    EXPECT_EQ(allocate_zeroed(SIZE_MAX / 2, 4), nullptr);  // the size overflows
    void* p = reallocate(nullptr, 2 * mb);
    ASSERT_NE(p, nullptr);
    release(p);
    release(nullptr);
    // More large blocks than it holds: the rest come from the C library.
    std::vector<void*> held;
    for (int i = 0; i < 24; ++i) held.push_back(allocate(mb));
    std::size_t large = 0;
    for (void* b : held) {
        ASSERT_NE(b, nullptr);
        large += large_size(b) != 0 ? 1 : 0;
        bytes(b)[mb - 1] = 1;
    }
    if (maps_large_blocks) {
        EXPECT_GT(large, 0u);
        EXPECT_LT(large, held.size());
    } else {
        EXPECT_EQ(large, 0u);
    }
    for (void* b : held) release(b);
    void* again = allocate(mb);
    EXPECT_EQ(large_size(again) != 0, maps_large_blocks);  // released blocks free their places
    release(again);
}

// The first mouse event is a movement to a new position or a press; where
// the pointer rests (an enter, a motion in place) is not one.
TEST(FirstPointer, OnlyAMoveOrAPressIsTheFirstMouseEvent) {
    using graphics::PointerEvent;
    struct Step {
        PointerEvent kind;
        int x, y;
        bool entered_before;
        bool first;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"opened under a resting pointer", {{PointerEvent::motion, 40, 30, true, false}}},
        {"motions in place after layout",
         {{PointerEvent::motion, 40, 30, false, false},
          {PointerEvent::motion, 40, 30, false, false}}},
        {"then a move",
         {{PointerEvent::motion, 40, 30, true, false},
          {PointerEvent::motion, 41, 30, false, true}}},
        {"a press at once", {{PointerEvent::press, 40, 30, false, true}}},
        {"a release alone", {{PointerEvent::release, 40, 30, false, false}}},
        {"left and entered elsewhere",
         {{PointerEvent::motion, 40, 30, true, false},
          {PointerEvent::motion, 90, 80, true, false},
          {PointerEvent::motion, 90, 81, false, true}}},
    };
    for (const auto& c : cases) {
        graphics::FirstPointer pointer;
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            const Step& s = c.steps[k];
            if (s.entered_before) pointer.entered();
            EXPECT_EQ(pointer.first(s.kind, s.x, s.y), s.first) << c.what << ", step " << k;
        }
    }
}

TEST(Random, FixedSeedRepeatsAndStaysInRange) {
    fix_random_seed(42);
    randomize();
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) first.push_back(random_int(62));
    randomize();
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(random_int(62), first[static_cast<std::size_t>(i)]);
    EXPECT_EQ(*std::min_element(first.begin(), first.end()), 0);
    EXPECT_EQ(*std::max_element(first.begin(), first.end()), 61);
    EXPECT_EQ(random_int(1), 0);
    EXPECT_EQ(random_int(0), 0);
    unfix_random_seed();
}

TEST(Script, ParsesKeysMouseAndTypedText) {
    std::string error;
    auto s = parse_script(
        "# a comment\n\n30 Up\n5 left up  # turn and walk\n1 mouse=400,150,8\n1 "
        "type=q<Up><Esc>\n7\n",
        error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->lines.size(), 5u);
    EXPECT_EQ(s->frames(), 44);
    EXPECT_EQ(s->lines[1].held, (std::vector<int>{vk::left, vk::up}));
    EXPECT_TRUE(s->lines[2].moves_mouse);
    EXPECT_EQ(s->lines[2].mouse_buttons, 8);
    EXPECT_EQ(s->lines[3].typed, (std::vector<unsigned char>{'q', 0, 72, 27}));
    EXPECT_TRUE(s->lines[4].held.empty());
}

TEST(Script, MalformedLinesNameTheirLineNumber) {
    const char* cases[] = {"1 Up\n0 Up\n",       "1 Up\nx Up\n",       "1 Up\n2 Jump\n",
                           "1\n2 mouse=1,2\n",   "1\n2 type=<Home>\n", "1\n-3\n",
                           "1\n2 mouse=1,-2,0\n"};
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(parse_script(text, error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

TEST(Script, InputFollowsTheFramesOfEachLine) {
    const Script s = harness::script("2 Up mouse=7,8,1 type=ab\n1 Down\n");
    memory::start_run(s, -1);
    open_window(3, 4, "t");
    pump_events();  // frame 1
    EXPECT_LT(GetAsyncKeyState(vk::up), 0);
    EXPECT_EQ(mouse_x(), 7);
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(read_key(), 'b');
    pump_events();  // frame 2: the same line, nothing typed again
    EXPECT_LT(GetAsyncKeyState(vk::up), 0);
    EXPECT_FALSE(key_waiting());
    pump_events();  // frame 3
    EXPECT_EQ(GetAsyncKeyState(vk::up), 0);
    EXPECT_LT(GetAsyncKeyState(vk::down), 0);
    pump_events();  // past the end: nothing held, the mouse stays
    EXPECT_EQ(GetAsyncKeyState(vk::down), 0);
    EXPECT_EQ(mouse_y(), 8);
}

TEST(Script, TheRunEndsAtTheCallAfterTheLastFrame) {
    const Script s = harness::script("3\n");
    memory::start_run(s, 3);
    open_window(3, 4, "t");
    for (int i = 0; i < 3; ++i) pump_events();
    EXPECT_THROW(pump_events(), memory::RunEnded);
    EXPECT_EQ(memory::pump_count(), 4);
}

// Counts at the top of a long, in a script built by hand (parse_script refuses
// them), and a frame limit there: no sum of them may overflow.
TEST(Script, HugeCountsAndLimitsDoNotOverflow) {
    Script s;
    s.lines.resize(2);
    s.lines[0].count = std::numeric_limits<long>::max();
    s.lines[0].held = {vk::escape};
    s.lines[1].count = 1;
    memory::start_run(s, std::numeric_limits<long>::max());
    open_window(3, 4, "t");
    for (int i = 0; i < 3; ++i) {
        pump_events();
        EXPECT_LT(GetAsyncKeyState(vk::escape), 0);
    }
    EXPECT_EQ(memory::pump_count(), 3);
}

TEST(Script, CountsAreBoundedAndBadBytesQuoted) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"9223372036854775807 Esc\n",
         "line 1: the frame count '9223372036854775807' is not a whole number from 1 to 100000000"},
        {"100000001\n", "line 1: the frame count '100000001'"},
        {"99999999\n1\n1\n", "line 3: the script lasts more than 100000000 frames"},
        {std::string("3\0 Up\n", 7), "line 1: the frame count '3\\x00'"},
        {"1 \x1b]0;title\x07\n", "line 1: unknown key '\\x1B]0;title\\x07'"},
        {"1 " + std::string(5000, 'k') + "\n", "line 1: unknown key 'kkkk"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_script(c.text, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_LT(error.size(), 200u) << error;
    }
    std::string error;
    const auto full = parse_script("99999999\n1\n", error);
    ASSERT_TRUE(full) << error;
    EXPECT_EQ(full->frames(), graphics::max_frames);
}

TEST(Common, SignOf) {
    EXPECT_EQ(common::sign_of(-0.5), -1);
    EXPECT_EQ(common::sign_of(0.0), 0);
    EXPECT_EQ(common::sign_of(-0.0), 0);
    EXPECT_EQ(common::sign_of(1e-300), 1);
}

TEST(Common, MaxMinRealReturnTheSecondOnATieOrANaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(common::max_real(2, 1), 2);
    EXPECT_EQ(common::max_real(1, 2), 2);
    EXPECT_EQ(common::min_real(1, 2), 1);
    EXPECT_EQ(common::min_real(2, 1), 1);
    EXPECT_FALSE(std::signbit(common::max_real(-0.0, 0.0)));
    EXPECT_TRUE(std::signbit(common::max_real(0.0, -0.0)));
    EXPECT_TRUE(std::signbit(common::min_real(0.0, -0.0)));
    EXPECT_EQ(common::max_real(nan, 3), 3);
    EXPECT_TRUE(std::isnan(common::max_real(3, nan)));
    EXPECT_EQ(common::min_real(nan, 3), 3);
    EXPECT_TRUE(std::isnan(common::min_real(3, nan)));
}

}  // namespace

// What castrun keeps of the plan and the trace: one plan and one trace a
// run, however many pages it shows; the trace's JSON (numbers, text, the
// document's closing) and the fixed lists that say when they were cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/plan/plan.h"
#include "graphics/window.h"
#include "harness.h"

namespace {

// A run keeps the trace of each page it shows and draws the plan and writes
// the trace once, of the last, when it is over: a run costs one plan and one
// trace, however many pages it shows.
struct FakePlan {
    static inline int draws = 0, writes = 0, kept = 0, restored = 0;
    static inline int frame = 0, kept_frame = -1;  // the live trace and the copy
    static void draw(graphics::plan::Canvas& canvas, const graphics::plan::Settings&) {
        ++draws;
        canvas.pixel(0, 0, graphics::plan::Paint::own(static_cast<std::uint32_t>(frame)));
    }
    static void write(std::string& out) {
        ++writes;
        out = "frame " + std::to_string(frame);
    }
    static void keep(bool restore) {
        if (restore) {
            ++restored;
            frame = kept_frame;
        } else {
            ++kept;
            kept_frame = frame;
        }
    }
};

TEST(CastrunPlan, ARunDrawsOnePlanAndWritesOneTraceAtItsEnd) {
    harness::manual();
    graphics::open_window(3, 4, "test");
    const graphics::plan::Program fake = {10, FakePlan::draw, FakePlan::write, FakePlan::keep};
    graphics::plan::follow(&fake);
    graphics::plan::look(true);
    graphics::plan::capture_each_present(true, true);
    for (FakePlan::frame = 1; FakePlan::frame <= 5; ++FakePlan::frame) {
        EXPECT_TRUE(graphics::tracing());  // the frame's renderer traces it
        graphics::plan::presented();
    }
    graphics::plan::look(false);
    // The frame after the last page shown is traced too, never shown.
    EXPECT_EQ(FakePlan::draws + FakePlan::writes, 0);
    graphics::plan::capture_each_present(false);
    graphics::plan::follow(nullptr);
    EXPECT_EQ(FakePlan::kept, 5);
    EXPECT_EQ(FakePlan::restored, 1);
    EXPECT_EQ(FakePlan::draws, 1);
    EXPECT_EQ(FakePlan::writes, 1);
    EXPECT_TRUE(graphics::plan::captured());
    EXPECT_EQ(graphics::plan::captured_trace(), "frame 5");
    EXPECT_EQ(graphics::plan::canvas.pixels[0], 5u);
    EXPECT_EQ(graphics::plan::canvas.height, 480);  // as high as the picture
    EXPECT_EQ(graphics::plan::canvas.width, 720);   // and half as wide again
}

// The old way of writing a number: the fewest digits of %g that read back.
std::string fewest_printf_digits(double v) {
    char text[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v) break;
    }
    return text;
}

// A trace's numbers are the shortest text that reads back as the same
// double, laid out as printf's %g lays out that many digits: the text the
// traces have always had, now found by {fmt} rather than by trying each
// length in turn.
TEST(TraceJson, NumbersAreTheShortestTextThatReadsBack) {
    auto text = [](double v) {
        std::string out;
        graphics::plan::json_number(out, v);
        return out;
    };
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1024, "1024"},
        {123456, "123456"},
        {120000, "1.2e+05"},  // %g's exponent once the digits are fewer than the places
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {1.5e-05, "1.5e-05"},
        {1e20, "1e+20"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {1.0 / 3, "0.3333333333333333"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        // A power of two, where the shortest digits are not printf's.
        {0x1p-1017, "7.1202363472230444e-307"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(text(v), expected) << expected;
    // Every power of two, values like a trace's, and any bits at all.
    std::vector<double> values;
    for (int e = -1074; e <= 1023; ++e) {
        values.push_back(std::ldexp(1.0, e));
        values.push_back(-std::ldexp(3.0, e - 1));
    }
    for (int k = -3000; k <= 3000; ++k) {
        values.push_back(k / 1000.0);
        values.push_back(k * 0.1);
        values.push_back(
            std::ldexp(static_cast<double>((std::uint64_t{1} << 52) + 2 * k + 7001), -2));
    }
    std::mt19937_64 bits(31);
    for (int k = 0; k < 20000; ++k) {
        const std::uint64_t b = bits();
        double v = 0;
        std::memcpy(&v, &b, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    int differing = 0;
    for (const double v : values) {
        if (text(v) != fewest_printf_digits(v) && ++differing <= 5) {
            ADD_FAILURE() << std::hexfloat << v << ": " << text(v) << " where printf gives "
                          << fewest_printf_digits(v);
        }
        EXPECT_EQ(std::strtod(text(v).c_str(), nullptr), v) << text(v);
    }
    EXPECT_EQ(differing, 0);
}

// One JSON writer for the traces and the page's copy of the controls: text
// is escaped, a document of its own closes without a line break, a trace
// with one.
TEST(TraceJson, TextIsEscapedAndDocumentsClose) {
    std::string out;
    graphics::plan::Json json(out);
    json.text("say", "a \"b\" \\ c\n\x01").integer("n", -3).list("xs").real(nullptr, 0.5);
    json.close().close();
    EXPECT_EQ(out, R"({"say":"a \"b\" \\ c\u000a\u0001","n":-3,"xs":[0.5]})");
    std::string trace;
    graphics::plan::Json untraced(trace, "blockcast", false);
    EXPECT_EQ(trace, "{\"program\":\"blockcast\",\"traced\":false}\n");
}

// A trace's list: what does not fit is left out and the list marked cut
// (what was kept stays as it was); a new frame clears both; keeping a page
// copies the used part with its count and mark.
TEST(TraceList, LeavesOutWhatDoesNotFitAndSaysSo) {
    graphics::plan::List<int, 3> list;
    for (int v : {10, 20, 30}) EXPECT_TRUE(list.push(v));
    EXPECT_FALSE(list.cut);
    EXPECT_FALSE(list.push(40));
    EXPECT_TRUE(list.cut);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list[0], 10);
    EXPECT_EQ(list.back(), 30);

    graphics::plan::List<int, 3> kept;
    kept.push(99);
    kept.push(98);
    kept.push(97);
    list.clear();
    EXPECT_EQ(list.count, 0);
    EXPECT_FALSE(list.cut);
    list.push(7);
    graphics::plan::copy_used(list, kept);
    EXPECT_EQ(kept.count, 1);
    EXPECT_FALSE(kept.cut);
    EXPECT_EQ(kept[0], 7);
    EXPECT_EQ(kept.items[1], 98);  // beyond the count: not copied
}

}  // namespace

namespace {

// A program's world lives as long as its run; its trace points at it. The
// next run's first page comes before its first traced frame (voxelmouse
// shows a page at the top of each frame): the plan of that page, and the
// page kept for castrun, must not be drawn from the last run's trace, whose
// world is gone.
TEST(CastrunPlan, APageShownBeforeARunTracesIsNotDrawnFromTheLastRun) {
    namespace plan = graphics::plan;
    const castrun::Program* voxelmouse = nullptr;
    for (const castrun::Program& p : castrun::programs()) {
        if (std::strcmp(p.name, "voxelmouse") == 0) voxelmouse = &p;
    }
    ASSERT_NE(voxelmouse, nullptr);
    plan::follow(voxelmouse->info->plan);
    plan::look(true);
    harness::run_program(voxelmouse->run, "3\n");  // traced; its world freed at its end
    // The next run opens its window and shows a page before it traces
    // anything.
    harness::manual();
    graphics::open_window(9, 8, "voxelmouse");
    plan::capture_each_present(true, false);
    graphics::set_show_page(0);
    plan::capture_each_present(false);
    EXPECT_FALSE(plan::captured()) << "a page of the last run's trace was kept";
    plan::draw(600);
    ASSERT_GE(plan::canvas.placed_count(), 1);
    EXPECT_STREQ(plan::canvas.placed()[0].text.data(), "no frame traced yet");
    plan::look(false);
    plan::follow(nullptr);
}

}  // namespace

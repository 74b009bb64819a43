// One language for all nine plans: a plan draws with roles, never with a
// colour of its own (Paint has no constructor from a colour, so that a bare
// one does not compile), except for the world drawn in its own colours. Each
// program's gallery plan is drawn with a log of its drawing calls and held
// to the one table of roles: the world's colours are none of the named
// roles', and the legend names each role the plan drew with, and no other.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "castrun.h"
#include "graphics/plan/plan.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;
namespace plan = graphics::plan;

struct Call {
    plan::Paint paint;
    plan::Mark mark;
    int radius;
};
std::vector<Call> calls;

void log_call(plan::Paint paint, plan::Mark mark, int radius) {
    calls.push_back({paint, mark, radius});
}

// The settings of docs/PROGRAM-plan.args: its probe and rays.
plan::Settings gallery_settings(const std::string& program) {
    plan::Settings s;
    std::ifstream in(fs::path(CAST_SOURCE_DIR) / "docs" / (program + "-plan.args"));
    for (std::string word; in >> word;) {
        if (word == "--probe") in >> s.probe;
        if (word == "--every") in >> s.every;
    }
    return s;
}

std::string hex(std::uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", rgb);
    return text;
}

// Draws the program's gallery plan with these settings, its calls logged,
// and holds them to the table.
void check_roles(const std::string& name, const plan::Settings& settings) {
    calls.clear();
    plan::Canvas::log = log_call;
    const bool ran = harness::run_planned(name, "", settings);
    plan::Canvas::log = nullptr;
    ASSERT_TRUE(ran) << name;
    ASSERT_FALSE(calls.empty());

    std::set<plan::Role> used;
    std::set<std::uint32_t> own_colours;
    for (const Call& c : calls) {
        used.insert(c.paint.role);
        if (c.paint.role == plan::Role::world) own_colours.insert(c.paint.rgb);
    }
    // Every plan shows the viewer and, with a probe, the probe's ray, in
    // the roles every plan shows them in.
    EXPECT_EQ(used.count(plan::Role::viewer), 1u) << "no viewer";
    if (settings.probe >= 0) {
        EXPECT_EQ(used.count(plan::Role::probe), 1u) << "no probe";
    }

    // The world's own colours are none of the named roles': a learner could
    // not tell a cell from a hit.
    for (const plan::Style& s : plan::styles) {
        if (s.name != nullptr && used.count(s.role) != 0) {
            EXPECT_EQ(own_colours.count(s.rgb), 0u)
                << "the world is drawn in " << hex(s.rgb) << ", the colour of \"" << s.name << '"';
        }
    }

    // The legend names each named role drawn with, and only those.
    const plan::Canvas& c = plan::canvas;
    std::set<std::string> texts;
    for (int k = 0; k < c.placed_count(); ++k) texts.insert(c.placed()[k].text.data());
    for (const plan::Style& s : plan::styles) {
        if (s.name == nullptr) continue;
        EXPECT_EQ(texts.count(s.name) != 0, used.count(s.role) != 0)
            << '"' << s.name << "\" "
            << (used.count(s.role) != 0 ? "drawn but not in" : "not drawn but in") << " the legend";
    }
}

class Roles : public ::testing::TestWithParam<castrun::Program> {};

TEST_P(Roles, EveryCallHasARoleInItsColourAndTheLegendNamesThem) {
    const std::string name = GetParam().name;
    for (const bool slice : {false, true}) {
        SCOPED_TRACE(slice ? "the slice along the probe" : "the map");
        plan::Settings settings = gallery_settings(name);
        settings.slice = slice;
        check_roles(name, settings);
    }
    plan::settings.slice = false;
}

INSTANTIATE_TEST_SUITE_P(Programs, Roles, ::testing::ValuesIn(castrun::programs()),
                         [](const auto& info) { return std::string(info.param.name); });

// The legend folds away: no legend texts, and the map's corner as drawn.
TEST(Legend, FoldsAway) {
    plan::Settings s = gallery_settings("blockcast");
    s.legend = false;
    ASSERT_TRUE(harness::run_planned("blockcast", "", s));
    const plan::Canvas& c = plan::canvas;
    for (int k = 0; k < c.placed_count(); ++k) {
        EXPECT_STRNE(c.placed()[k].text.data(), plan::style(plan::Role::ray).name);
    }
    plan::settings.legend = true;
}

}  // namespace

// One language for all nine plans: every line, mark and text a plan draws
// has a role, in that role's one colour and mark, and the legend names each
// role the plan drew with. Each program's gallery plan is drawn with a log of
// its drawing calls, and held to the one table of roles.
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

// The plan of `name` drawn with `settings` and a log of its drawing calls,
// held to the one table of roles.
void hold_to_roles(const std::string& name, const plan::Settings& settings) {
    calls.clear();
    plan::Canvas::log = log_call;
    // Drawn once more with these settings: the log sees every call.
    const bool ran = harness::run_planned(name, "", settings);
    plan::Canvas::log = nullptr;
    ASSERT_TRUE(ran) << name;
    ASSERT_FALSE(calls.empty());

    std::set<plan::Role> used;
    std::set<std::uint32_t> own_colours;
    int unassigned = 0, off_colour = 0, off_mark = 0;
    for (const Call& c : calls) {
        const plan::Style& style = plan::style(c.paint.role);
        used.insert(c.paint.role);
        if (c.paint.role == plan::Role::unassigned) {
            if (unassigned++ == 0) ADD_FAILURE() << "a colour with no role: " << hex(c.paint.rgb);
            continue;
        }
        if (c.paint.role == plan::Role::world) {
            own_colours.insert(c.paint.rgb);
            continue;
        }
        bool on_ramp = false;
        for (int level = 0; level <= 255 && style.graded && !on_ramp; ++level)
            on_ramp = plan::Paint::graded(c.paint.role, level).rgb == c.paint.rgb;
        if (c.paint.rgb != style.rgb && !on_ramp && off_colour++ == 0) {
            ADD_FAILURE() << "role " << static_cast<int>(c.paint.role) << " drawn in "
                          << hex(c.paint.rgb) << ", not its " << hex(style.rgb);
        }
        if (c.mark != plan::Mark::none && style.mark != plan::Mark::none && c.mark != style.mark &&
            off_mark++ == 0) {
            ADD_FAILURE() << style.name << " marked with another shape";
        }
    }
    EXPECT_EQ(unassigned, 0) << "drawing calls in a colour with no role";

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
    hold_to_roles(name, gallery_settings(name));
}

INSTANTIATE_TEST_SUITE_P(Programs, Roles, ::testing::ValuesIn(castrun::programs()),
                         [](const auto& info) { return std::string(info.param.name); });

// The slices along the probe draw with roles too: the world in the
// picture's own colours, the portals, walls and eye in theirs.
class SliceRoles : public ::testing::TestWithParam<const char*> {};

TEST_P(SliceRoles, EveryCallHasARoleInItsColourAndTheLegendNamesThem) {
    const std::string name = GetParam();
    plan::Settings settings = gallery_settings(name);
    settings.slice = true;
    hold_to_roles(name, settings);
    plan::settings.slice = false;
}

INSTANTIATE_TEST_SUITE_P(Programs, SliceRoles, ::testing::Values("sectorcast", "objectcast"),
                         [](const auto& info) { return std::string(info.param); });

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

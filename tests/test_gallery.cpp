// Each program's gallery script is a demo: run headless with seed 1, it must
// show exactly the committed picture docs/PROGRAM.png. A change that moves a
// pixel of any program fails here; to accept it on purpose, run
// docs/gallery.sh, which rewrites the pictures, and review them. The chart of
// bspcast's wall colours, docs/bspcast-colours.png, is held to its picture
// the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "castrun.h"
#include "graphics/canvas/canvas.h"
#include "harness.h"
#include "palette_chart.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pixels of the shown page that differ from the committed picture, or -1
// when its size differs.
long pixels_differing_from(const harness::Picture& expected) {
    if (graphics::canvas.width != expected.width || graphics::canvas.height != expected.height) {
        return -1;
    }
    long differing = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (!(graphics::shown_rgb(x, y) ==
                  expected.pixels[static_cast<std::size_t>(y) * expected.width + x])) {
                ++differing;
            }
        }
    }
    return differing;
}

class Gallery : public ::testing::TestWithParam<castrun::Program> {};

TEST_P(Gallery, TheScriptStillShowsTheCommittedPicture) {
    const castrun::Program program = GetParam();
    const fs::path docs = fs::path(CAST_SOURCE_DIR) / "docs";
    const fs::path script = docs / (std::string(program.name) + ".script");
    const fs::path golden = docs / (std::string(program.name) + ".png");
    ASSERT_TRUE(fs::exists(script)) << script;
    harness::Picture expected;
    ASSERT_TRUE(harness::read_png(golden.string(), expected)) << golden;
    ASSERT_TRUE(expected.rgb8) << golden;

    // bspcast reads its map from the working directory.
    const fs::path saved = fs::current_path();
    if (std::string(program.name) == "bspcast")
        fs::current_path(fs::path(CAST_SOURCE_DIR) / "bspcast");
    harness::run_program(program.run, read_text(script), -1, 1);
    fs::current_path(saved);

    EXPECT_EQ(pixels_differing_from(expected), 0)
        << program.name << ": pixels differ from " << golden
        << " (docs/gallery.sh rewrites the pictures on purpose)";
}

INSTANTIATE_TEST_SUITE_P(Programs, Gallery, ::testing::ValuesIn(castrun::programs()),
                         [](const auto& info) { return std::string(info.param.name); });

// The plan of the same run, with the probe docs/PROGRAM-plan.args names,
// must be the committed docs/PROGRAM-plan.png (docs/gallery.sh rewrites it).
class GalleryPlan : public ::testing::TestWithParam<castrun::Program> {};

TEST_P(GalleryPlan, TheScriptStillDrawsTheCommittedPlan) {
    const castrun::Program program = GetParam();
    if (program.info->plan == nullptr) GTEST_SKIP() << program.name << " draws no plan yet";
    const fs::path docs = fs::path(CAST_SOURCE_DIR) / "docs";
    const std::string name = program.name;
    const fs::path golden = docs / (name + "-plan.png");
    const fs::path args_file = docs / (name + "-plan.args");
    ASSERT_TRUE(fs::exists(args_file)) << args_file;
    harness::Picture expected;
    ASSERT_TRUE(harness::read_png(golden.string(), expected)) << golden;

    const fs::path written = fs::path(CAST_BINARY_DIR) / (name + "-plan-test.png");
    std::vector<std::string> args = {
        name,     "--seed",        "1", "--script", (docs / (name + ".script")).string(),
        "--plan", written.string()};
    std::istringstream extra(read_text(args_file));
    for (std::string word; extra >> word;) args.push_back(word);
    const fs::path saved = fs::current_path();
    if (name == "bspcast") fs::current_path(fs::path(CAST_SOURCE_DIR) / "bspcast");
    const harness::CommandResult result = harness::castrun(args);
    fs::current_path(saved);
    ASSERT_EQ(result.status, 0) << result.err;

    harness::Picture drawn;
    ASSERT_TRUE(harness::read_png(written.string(), drawn)) << written;
    ASSERT_EQ(drawn.width, expected.width);
    ASSERT_EQ(drawn.height, expected.height);
    long differing = 0;
    for (std::size_t k = 0; k < drawn.pixels.size(); ++k) {
        if (!(drawn.pixels[k] == expected.pixels[k])) ++differing;
    }
    EXPECT_EQ(differing, 0) << name << ": the plan differs from " << golden
                            << " (docs/gallery.sh rewrites the pictures on purpose)";
    fs::remove(written);
}

INSTANTIATE_TEST_SUITE_P(Programs, GalleryPlan, ::testing::ValuesIn(castrun::programs()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PaletteChart, StillShowsTheCommittedPicture) {
    const fs::path golden = fs::path(CAST_SOURCE_DIR) / "docs" / "bspcast-colours.png";
    harness::Picture expected;
    ASSERT_TRUE(harness::read_png(golden.string(), expected)) << golden;
    palette_chart::draw_chart();
    EXPECT_EQ(pixels_differing_from(expected), 0)
        << "pixels differ from " << golden << " (docs/gallery.sh rewrites it on purpose)";
}

}  // namespace

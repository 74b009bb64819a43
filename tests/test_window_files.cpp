// What the window writes into the user's folder: F12's pictures and F9's
// recordings, under the next free number, never through a link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "graphics/canvas.h"
#include "graphics/numbered_file.h"
#include "graphics/window.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;

class InOwnFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = fs::current_path();
        folder_ = fs::temp_directory_path() / ("window_files_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "here");
        fs::current_path(folder_ / "here");
        harness::manual();
        graphics::open_window(3, 4, "FILES");
        graphics::set_fill(1, 4);
        graphics::fill_rect(10, 10, 20, 20);
    }
    void TearDown() override {
        fs::current_path(saved_);
        fs::remove_all(folder_);
    }
    fs::path saved_, folder_;
};

// A name that exists as anything is skipped: a file, a directory, a link to a
// file, and a dangling link whose target must not be created.
TEST_F(InOwnFolder, ScreenshotsTakeTheNextFreeNameAndNeverFollowALink) {
    const fs::path outside = folder_ / "outside.png";
    fs::create_symlink(outside, "prog-001.png");  // dangling: points out of the folder
    std::ofstream("prog-002.png") << "mine";
    fs::create_directory("prog-003.png");
    fs::create_symlink("prog-002.png", "prog-004.png");
    graphics::FileName name{};
    std::string error;
    ASSERT_TRUE(graphics::save_screenshot("prog", name, error)) << error;
    EXPECT_STREQ(name.data(), "prog-005.png");
    EXPECT_FALSE(fs::exists(outside)) << "the dangling link was followed";
    EXPECT_TRUE(fs::is_symlink("prog-001.png"));
    std::ifstream kept("prog-002.png");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "mine");
    // The picture is the shown page.
    harness::Picture picture;
    ASSERT_TRUE(harness::read_png("prog-005.png", picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.at(15, 15), graphics::shown_rgb(15, 15));
    EXPECT_EQ(picture.at(30, 30), (graphics::Rgb{0, 0, 0}));
    // The next one takes the next number, and recordings count on their own.
    ASSERT_TRUE(graphics::save_screenshot("prog", name, error));
    EXPECT_STREQ(name.data(), "prog-006.png");
    const int fd = graphics::create_numbered_file("prog", "script", name, error);
    ASSERT_GE(fd, 0) << error;
    ::close(fd);
    EXPECT_STREQ(name.data(), "prog-001.script");
}

// The working folder was removed under the program: one reason, no file.
TEST_F(InOwnFolder, AFolderThatIsGoneIsOneReason) {
    fs::remove_all(folder_ / "here");
    graphics::FileName name{};
    std::string error;
    EXPECT_FALSE(graphics::save_screenshot("prog", name, error));
    EXPECT_NE(error.find("cannot create prog-001.png"), std::string::npos) << error;
}

TEST_F(InOwnFolder, AllNumbersTakenIsAnError) {
    for (int n = 1; n <= graphics::last_numbered_file; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "p-%03d.png", n);
        std::ofstream{name};
    }
    graphics::FileName name{};
    std::string error;
    EXPECT_FALSE(graphics::save_screenshot("p", name, error));
    EXPECT_NE(error.find("all exist"), std::string::npos) << error;
}

}  // namespace

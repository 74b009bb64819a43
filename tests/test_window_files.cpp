// What the window writes into the user's folder: F12's pictures and F9's
// recordings, under the next free number, never through a link.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

#include "graphics/shell/program_info.h"

#include "graphics/canvas/canvas.h"
#include "graphics/shell/numbered_file.h"
#include "graphics/shell/recorder.h"
#include "graphics/shell/script_player.h"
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

// One frame of the window's input, as the recorder sees it.
struct Frame {
    std::vector<int> held;
    bool mouse = false;
    int x = 0, y = 0, buttons = 0;
    std::vector<int> typed;  // bytes; a special key as -extended
};

// What a program reads in one frame, to compare a replay with the original.
struct Seen {
    std::array<bool, 256> held{};
    int x = 0, y = 0, buttons = 0;
    bool mouse_seen = false;
    std::vector<int> keys;
    bool operator==(const Seen&) const = default;
};

Seen read_frame() {
    Seen seen;
    seen.held = graphics::input.held;
    seen.x = graphics::input.mouse_x;
    seen.y = graphics::input.mouse_y;
    seen.buttons = graphics::input.mouse_buttons;
    seen.mouse_seen = graphics::input.mouse_seen;
    for (int k; (k = graphics::input.pop_key()) >= 0;) seen.keys.push_back(k);
    return seen;
}

// Frames fed to the recorder as the window would, with F9 pressed during the
// run: the script holds the run from its first frame, and replayed through
// the same player castrun uses, every frame's input is what the window gave.
TEST_F(InOwnFolder, ARecordingReplaysEveryFrameFromTheStart) {
    const std::vector<Frame> frames = {
        {{}, false, 0, 0, 0, {}},
        {{graphics::vk::up}, false, 0, 0, 0, {}},
        {{graphics::vk::up}, false, 0, 0, 0, {}},
        {{graphics::vk::up}, true, 0, 0, 0, {}},  // a mouse event at the origin still counts
        {{graphics::vk::up, 'H'}, false, 0, 0, 0, {}},
        {{}, false, 0, 0, 0, {'q', ' ', -72, 27, 13}},
        {{'A', '7', graphics::vk::shift}, true, 700, 12, 9, {}},
        {{'A', '7', graphics::vk::shift}, false, 0, 0, 0, {}},
        {{}, false, 0, 0, 0, {'#', 'x', -59}},  // # and F1's code cannot be written
        {{graphics::vk::escape}, false, 0, 0, 0, {}},
        {{}, false, 0, 0, 0, {}},
        {{}, false, 0, 0, 0, {}},
    };
    const std::size_t f9_after = 3;  // F9 comes in the events of frame 4
    std::string error;
    ASSERT_TRUE(graphics::recorder::start_history(error)) << error;
    graphics::input = graphics::Input{};
    std::vector<Seen> original;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const Frame& f = frames[k];
        graphics::input.held.fill(false);
        for (int code : f.held) graphics::input.held[static_cast<std::size_t>(code)] = true;
        if (f.mouse) {
            graphics::input.mouse_x = f.x;
            graphics::input.mouse_y = f.y;
            graphics::input.mouse_buttons = f.buttons;
            graphics::input.mouse_seen = true;
            graphics::recorder::mouse_event();
        }
        for (int t : f.typed) {
            if (t < 0) {
                graphics::input.push_special(static_cast<std::uint8_t>(-t));
                graphics::recorder::typed_special(static_cast<std::uint8_t>(-t));
            } else {
                graphics::input.push_key(static_cast<std::uint8_t>(t));
                graphics::recorder::typed(static_cast<std::uint8_t>(t));
            }
        }
        if (k == f9_after) graphics::recorder::toggle("prog", 42);
        graphics::recorder::end_of_events(graphics::input);
        original.push_back(read_frame());
    }
    EXPECT_TRUE(graphics::recorder::recording());
    graphics::recorder::finish();
    EXPECT_FALSE(graphics::recorder::recording());

    std::ifstream in("prog-001.script");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("# prog seed 42: ", 0), 0u) << first;
    EXPECT_NE(first.find(" prog --seed 42 --script prog-001.script --png out.png"),
              std::string::npos)
        << first;
    // The command names the castrun of this build, so that it runs pasted.
    const std::string castrun = first.substr(16, first.find(" prog --seed") - 16);
    EXPECT_EQ(castrun, std::string(CAST_BINARY_DIR) + "/tools/castrun/castrun");
    EXPECT_TRUE(fs::exists(castrun)) << castrun;
    graphics::Script script;
    ASSERT_TRUE(graphics::read_script_file("prog-001.script", script, error)) << error;
    ASSERT_EQ(script.frames(), static_cast<long>(frames.size()));
    graphics::input = graphics::Input{};
    graphics::ScriptPlayer player{&script};
    for (std::size_t k = 0; k < frames.size(); ++k) {
        player.apply(static_cast<long>(k) + 1);
        Seen replayed = read_frame();
        Seen expected = original[k];
        if (k == 8) expected.keys = {'x'};  // what a script cannot hold is left out
        EXPECT_EQ(replayed, expected) << "frame " << k + 1;
    }
}

// The first line of a recording names the program, the seed and the map;
// what it names comes back as it was, whatever bytes the map's name holds.
TEST(ScriptHeader, NamesProgramSeedAndMapAndReadsThemBack) {
    const std::optional<std::string> maps[] = {std::nullopt, "room.txt", "my room: \\x41.txt",
                                               "a\nb\x1b]0;t\x07", "caf\xc3\xa9'"};
    for (const auto& map : maps) {
        const graphics::ScriptHeader header{"bspcast", 18446744073709551615u, map};
        const std::string line = graphics::format_script_header(header) + ": castrun ...";
        for (const char c : line) EXPECT_TRUE(c >= 32 && c < 127) << line;
        const auto back = graphics::parse_script_header(line);
        ASSERT_TRUE(back) << line;
        EXPECT_EQ(back->program, "bspcast");
        EXPECT_EQ(back->seed, header.seed);
        EXPECT_EQ(back->map, map) << line;
    }
    // Lines that are not a header: the script plays as any other.
    for (const char* line :
         {"# a comment", "3 Up", "# blockcast seed x: castrun", "# blockcast seed 4",
          "# Blockcast seed 4: castrun", "# bspcast seed 4 map : castrun",
          "# bspcast seed 4 map a\\xZZ: castrun",
          "# blockcast seed 99999999999999999999: castrun"}) {
        EXPECT_FALSE(graphics::parse_script_header(line)) << line;
    }
}

// --play: the recording's seed wins over CAST_SEED, and its map is the
// operand unless one is given; a recording of another program is refused.
TEST_F(InOwnFolder, PlayTakesTheSeedAndMapOfTheRecording) {
    std::ofstream("mine.script") << "# prog seed 77 map room\\x20one.txt: castrun\n3 Up\n";
    std::ofstream("plain.script") << "# just a script\n3 Up\n";
    std::ofstream("other.script") << "# voxelgrid seed 5: castrun voxelgrid\n3 Up\n";
    // Static: take_arguments keeps a pointer to it after the test.
    static const graphics::ProgramInfo info{"prog", "PROG", "a test", {}, "MAP", "the map"};
    struct Case {
        std::vector<const char*> args;
        int status;
        const char* cast_seed;
        std::uint64_t seed;
        const char* operand;
    };
    const Case cases[] = {
        {{"prog", "--play", "mine.script"}, -1, "12", 77, "room one.txt"},
        {{"prog", "--play", "mine.script", "given.txt"}, -1, nullptr, 77, "given.txt"},
        {{"prog", "--play", "plain.script"}, -1, "12", 12, nullptr},
        {{"prog", "--play", "plain.script"}, -1, nullptr, 999, nullptr},
        {{"prog"}, -1, "13", 13, nullptr},
        {{"prog", "--play", "other.script"}, 2, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        const char* operand = nullptr;
        testing::internal::CaptureStderr();
        const int status =
            graphics::take_arguments(static_cast<int>(argv.size()), argv.data(), info, operand);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.args.back() << ": " << err;
        if (status != -1) {
            EXPECT_EQ(err,
                      "prog: script 'other.script' was recorded in 'voxelgrid', not in prog\n");
            continue;
        }
        EXPECT_EQ(graphics::run_seed(c.cast_seed, 999), c.seed) << c.args.back();
        EXPECT_EQ(operand == nullptr ? "" : operand,
                  std::string(c.operand == nullptr ? "" : c.operand));
    }  // No script plays for the tests that follow.
    char name[] = "prog";
    char* plain[] = {name, nullptr};
    const char* operand = nullptr;
    EXPECT_EQ(graphics::take_arguments(1, plain, info, operand), -1);
    EXPECT_EQ(graphics::play_script(), nullptr);
}

// Standard output caught in a pipe, which the file size limit does not cut.
class PipedStdout {
  public:
    PipedStdout() {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        if (::pipe(ends_) == 0) ::dup2(ends_[1], STDOUT_FILENO);
    }
    std::string text() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        ::close(ends_[1]);
        std::string out;
        char block[4096];
        for (ssize_t n; (n = ::read(ends_[0], block, sizeof block)) > 0;) out.append(block, n);
        ::close(ends_[0]);
        return out;
    }

  private:
    int saved_ = -1;
    int ends_[2] = {-1, -1};
};

// A write that fails while recording (a full disk; here the file size limit)
// leaves a file that replays: cut back to its last complete line, or removed
// when nothing past its header was recorded. The recording ends, and the
// next F9 starts a new one.
TEST_F(InOwnFolder, AFailedWriteLeavesARecordingThatReplays) {
    struct Case {
        rlim_t limit;  // bytes the recording may take; 0: its header alone
        bool kept;
        const char* says;
    };
    const Case cases[] = {
        {600, true, "kept it up to its last complete line"},
        {0, false, "removed it: nothing was recorded"},
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(graphics::recorder::start_history(error)) << error;
        graphics::input = graphics::Input{};
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        PipedStdout piped;
        graphics::recorder::toggle("prog", 42);
        // F9 acts at the first frame's boundary; the limit comes after it.
        for (int k = 0; k < 200 && (k == 0 || graphics::recorder::recording()); ++k) {
            if (k == 1) {
                small.rlim_cur = c.limit > 0 ? c.limit : fs::file_size("prog-001.script");
                ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            }
            // A new line every frame: keys change, with typed text.
            graphics::input.held.fill(false);
            graphics::input.held[static_cast<std::size_t>(k % 2 ? 'A' : 'B')] = true;
            graphics::recorder::typed('q');
            graphics::recorder::end_of_events(graphics::input);
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
        const std::string out = piped.text();
        EXPECT_FALSE(graphics::recorder::recording()) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.limit << ": " << out;
        EXPECT_EQ(fs::exists("prog-001.script"), c.kept);
        if (c.kept) {
            std::ifstream in("prog-001.script", std::ios::binary);
            const std::string text(std::istreambuf_iterator<char>(in), {});
            EXPECT_LE(text.size(), c.limit);
            EXPECT_EQ(text.back(), '\n');
            graphics::Script script;
            EXPECT_TRUE(graphics::read_script_file("prog-001.script", script, error)) << error;
            EXPECT_GT(script.frames(), 0);
            fs::remove("prog-001.script");
        }
        // The next F9 starts a new recording, which stops at the next.
        testing::internal::CaptureStdout();
        graphics::recorder::toggle("prog", 42);
        graphics::recorder::end_of_events(graphics::input);
        EXPECT_TRUE(graphics::recorder::recording());
        graphics::recorder::finish();
        EXPECT_NE(testing::internal::GetCapturedStdout().find("recorded prog-001.script"),
                  std::string::npos);
        fs::remove("prog-001.script");
    }
}

}  // namespace

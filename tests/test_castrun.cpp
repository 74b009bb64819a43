// castrun as a command: its arguments, exit codes, frame counting, its files and PNG.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "castrun.h"
#include "castrun_script_fuzz_input.h"
#include "graphics/memory/backend.h"
#include "graphics/plan/plan.h"
#include "harness.h"
#include "io/checked_io.h"

namespace {

namespace fs = std::filesystem;

std::string contents_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path temp_file(const std::string& name, const std::string& content = "") {
    const fs::path path = fs::temp_directory_path() / ("castrun-test-" + name);
    if (!content.empty()) std::ofstream(path) << content;
    return path;
}

// An empty folder of the test's own, whatever an earlier run left there.
fs::path fresh_dir(const std::string& name) {
    const fs::path dir = temp_file(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(Castrun, RejectsBadArgumentsWithOneLineAndStatusTwo) {
    const fs::path bad_script = temp_file("bad.script", "10 Up\n\n3 Up Sideways\n");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{}, "no program"},
        {{"nosuchprogram"}, "unknown program 'nosuchprogram'"},
        {{"blockcast", "--frames"}, "--frames needs N"},
        {{"blockcast", "--frames", "-1"}, "--frames takes"},
        {{"blockcast", "--frames", "ten"}, "--frames takes"},
        {{"blockcast", "--seed", "1x"}, "--seed takes"},
        {{"blockcast", "--fast"}, "unknown option '--fast'"},
        {{"blockcast", "vectorcast"}, "unexpected argument"},
        {{"blockcast", "--script", "/nonexistent/x.script"},
         "script '/nonexistent/x.script' does not exist"},
        {{"blockcast", "--script", bad_script.string()}, "line 3: unknown key 'Sideways'"},
        // What the plan shows, without a plan to show it: they would do nothing.
        {{"blockcast", "--probe", "5"}, "--probe chooses what the plan shows, so it needs --plan"},
        {{"blockcast", "--every", "3"}, "--every chooses what the plan shows, so it needs --plan"},
        {{"blockcast", "--zoom", "2"}, "--zoom chooses what the plan shows, so it needs --plan"},
        {{"blockcast", "--whole"}, "--whole chooses what the plan shows, so it needs --plan"},
        {{"blockcast", "--slice"}, "--slice chooses what the plan shows, so it needs --plan"},
        {{"voxelgrid", "--plan", temp_file("unwritten.png").string(), "--slice"},
         "--slice shows the slice along the probe, so it needs --probe COLUMN"},
        {{"blockcast", "--plan", temp_file("unwritten.png").string(), "--zoom", "9"},
         "--zoom takes a whole number from -4 to 8, not '9'"},
        {{"blockcast", "--plan", temp_file("unwritten.png").string(), "--zoom", "1.5"},
         "--zoom takes a whole number from -4 to 8, not '1.5'"},
        {{"blockcast", "--probe", "5", "--trace", temp_file("unwritten.json").string()},
         "--probe chooses what the plan shows, so it needs --plan"},
        // A column outside the program's view, whatever the number.
        {{"blockcast", "--plan", temp_file("unwritten.png").string(), "--probe", "-1"},
         "--probe takes a column from 0 to 319 of blockcast's view, not '-1'"},
        {{"blockcast", "--plan", temp_file("unwritten.png").string(), "--probe", "320"},
         "--probe takes a column from 0 to 319 of blockcast's view, not '320'"},
        {{"voxelmouse", "--probe", "x", "--plan", temp_file("unwritten.png").string()},
         "--probe takes a column from 0 to 798 of voxelmouse's view, not 'x'"},
    };
    for (const Case& c : cases) {
        const harness::CommandResult r = harness::castrun(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

// A message about bad input is one line of printable text, whatever the input.
void expect_one_clean_line(const std::string& err) {
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_LT(err.size(), 300u) << err;
    for (const char c : err) {
        EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << "byte " << int(c) << " in " << err;
    }
}

// Every argument, script and file a user can hand castrun is refused with one
// line and the status, and nothing runs; nothing aborts, hangs or overflows.
TEST(Castrun, RefusesHostileInputWithOneLine) {
    const fs::path dir = fresh_dir("hostile");
    const fs::path zero = dir / "zero.script", big = dir / "big.script";
    fs::create_symlink("/dev/zero", zero);
    std::ofstream(big) << "1 Up\n";
    fs::resize_file(big, 5u << 20);  // sparse, above the 4 MiB a script may hold
    auto script = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    const std::string huge = "9223372036854775807";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        // Counts beyond what a run can hold (they once overflowed or
        // reserved gigabytes for the benchmark).
        {{"blockcast", "--frames", huge, "--bench"},
         2,
         "--frames takes a whole number from 0 to 100000000, not '9223372036854775807'"},
        {{"blockcast", "--frames", "10000000000", "--bench"}, 2, "not '10000000000'"},
        {{"blockcast", "--frames", huge}, 2, "--frames takes a whole number"},
        {{"blockcast", "--frames", "2000000", "--bench"},
         2,
         "--bench runs at most 1000000 frames, not 2000000"},
        {{"blockcast", "--script", script("esc.script", huge + " Esc\n")},
         2,
         "script line 1: the frame count '9223372036854775807' is not a whole number from 1 to "
         "100000000"},
        {{"blockcast", "--script", script("sum.script", "100000000\n1\n")},
         2,
         "script line 2: the script lasts more than 100000000 frames"},
        {{"blockcast", "--script", script("bench.script", "600000\n600000\n"), "--bench"},
         2,
         "--bench runs at most 1000000 frames, not 1200000"},
        // Files that are not regular files, or too large, or no file at all.
        {{"blockcast", "--script", dir.string()}, 2, "is a directory, not a file"},
        {{"blockcast", "--script", zero.string()}, 2, "is a device, not a file"},
        {{"blockcast", "--script", "/dev/zero"}, 2, "is a device, not a file"},
        {{"blockcast", "--script", big.string()}, 2, "is larger than the 4194304 bytes allowed"},
        {{"blockcast", "--script", ""}, 2, "--script needs a FILE, not an empty name"},
        {{"blockcast", "--png", ""}, 2, "--png needs a FILE, not an empty name"},
        // Raw bytes are quoted escaped and cut.
        {{std::string(50000, 'a')}, 2, "unknown program 'aaaa"},
        {{"blockcast", "--script", script("esc-bytes.script", "2 \x1b[31mRed\n")},
         2,
         "unknown key '\\x1B[31mRed'"},
        {{"blockcast", "--script", script("nul.script", std::string("3\0 Up\n", 7))},
         2,
         "the frame count '3\\x00'"},
        {{"blockcast", "--script", script("special.script", "1 type=<\x07>\n")},
         2,
         "unknown special key '<\\x07>'"},
        // Writes that fail are reported.
        {{"blockcast", "--png", "/dev/full"},
         1,
         "cannot write '/dev/full': No space left on device"},
        {{"blockcast", "--png", dir.string()}, 1, "is a directory"},
        {{"blockcast", "--png", "/proc/version"}, 1, "cannot write '/proc/version'"},
        // The temporary file beside it is what cannot be made: said so, not
        // as a file that does not exist.
        {{"blockcast", "--trace", "/proc/version"},
         1,
         "cannot write '/proc/version': its folder '/proc' takes no new file, which replacing the "
         "file needs"},
        {{"blockcast", "--png", "/nonexistent/dir/x.png"},
         1,
         "cannot write '/nonexistent/dir/x.png': its folder '/nonexistent/dir' does not exist"},
        {{"blockcast", "--png", "/proc/version/x.png"}, 1, "'/proc/version' is not a folder"},
    };
    for (const Case& c : cases) {
        const harness::CommandResult r = harness::castrun(c.args);
        const std::string name = c.args.back().substr(0, 60);
        EXPECT_EQ(r.status, c.status) << name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << name << ": " << r.err;
        expect_one_clean_line(r.err);
        EXPECT_TRUE(r.out.empty()) << name;
    }
    fs::remove_all(dir);
}

// A PNG that cannot be written whole leaves the file as it was and no
// temporary file beside it.
TEST(Castrun, AFailedPngWriteLeavesNoHalfFile) {
    const fs::path dir = fresh_dir("half");
    const fs::path png = dir / "shot.png";
    std::ofstream(png) << "the old picture";
    // The file size limit makes the write fail part way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const harness::CommandResult r =
        harness::castrun({"blockcast", "--frames", "3", "--seed", "2", "--png", png.string()});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    std::ifstream in(png);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old picture");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
    // With room, the picture replaces the file, again with nothing beside it.
    EXPECT_EQ(harness::castrun({"blockcast", "--frames", "3", "--seed", "2", "--png", png.string()})
                  .status,
              0);
    harness::Picture picture;
    EXPECT_TRUE(harness::read_png(png.string(), picture));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
    fs::remove_all(dir);
}

// castrun writes over none of its inputs, and no output over another, by
// whatever name or link it gets them: one line, status 2, nothing run and
// nothing written, every file as it was.
TEST(Castrun, NeverWritesOverItsInputsOrOneOutputOverAnother) {
    const fs::path dir = fresh_dir("overwrite");
    fs::create_directory(dir / "sub");
    auto file = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    const std::string script = file("s.script", "2 Up\n1 Left\n");
    const std::string map = file("m.txt", "");
    const std::string picture = file("old.png", "an older picture");
    fs::create_symlink(script, dir / "link.script");
    fs::create_hard_link(script, dir / "hard.script");
    fs::create_symlink(picture, dir / "link.png");
    auto in_dir = [&](const std::string& name) { return (dir / name).string(); };
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::string same = " is the same file as ";
    const Case cases[] = {
        // Over an input: the script, under its own name, through ./, through
        // a symbolic or a hard link; bspcast's map.
        {{"blockcast", "--script", script, "--png", script},
         "--png '" + script + "'" + same + "--script '" + script + "'"},
        {{"blockcast", "--script", script, "--plan", in_dir("./s.script")},
         "--plan '" + in_dir("./s.script") + "'" + same + "--script '" + script + "'"},
        {{"blockcast", "--script", script, "--trace", in_dir("link.script")},
         "--trace '" + in_dir("link.script") + "'" + same + "--script '" + script + "'"},
        {{"blockcast", "--script", in_dir("hard.script"), "--png", script},
         "--png '" + script + "'" + same + "--script '" + in_dir("hard.script") + "'"},
        {{"bspcast", map, "--plan", map}, "--plan '" + map + "'" + same + "the map '" + map + "'"},
        {{"bspcast", map, "--trace", in_dir("sub/../m.txt")},
         "--trace '" + in_dir("sub/../m.txt") + "'" + same + "the map '" + map + "'"},
        // One output over another: a name not made yet, or one that is.
        {{"blockcast", "--plan", in_dir("same"), "--trace", in_dir("same")},
         "--trace '" + in_dir("same") + "'" + same + "--plan '" + in_dir("same") + "'"},
        {{"blockcast", "--png", in_dir("x.png"), "--plan", in_dir("sub/../x.png")},
         "--plan '" + in_dir("sub/../x.png") + "'" + same + "--png '" + in_dir("x.png") + "'"},
        {{"blockcast", "--png", picture, "--trace", in_dir("link.png")},
         "--trace '" + in_dir("link.png") + "'" + same + "--png '" + picture + "'"},
    };
    // Every file under dir (through links too) and what it holds.
    const auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_directory()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    };
    const std::map<std::string, std::string> before = contents();
    for (const Case& c : cases) {
        const harness::CommandResult r = harness::castrun(c.args);
        EXPECT_EQ(r.status, 2) << c.says << ": " << r.err;
        EXPECT_EQ(r.err, "castrun: " + c.says + ": nothing written\n");
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(contents(), before) << c.says;
    }
    // The script on standard input, a file there, is an input too.
    const int saved_stdin = ::dup(STDIN_FILENO);
    const int fd = ::open(script.c_str(), O_RDONLY);
    ::dup2(fd, STDIN_FILENO);
    const harness::CommandResult r =
        harness::castrun({"blockcast", "--script", "-", "--png", script});
    ::dup2(saved_stdin, STDIN_FILENO);
    ::close(saved_stdin);
    ::close(fd);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "castrun: --png '" + script + "'" + same +
                         "the script on standard input: nothing written\n");
    EXPECT_EQ(contents(), before);
    // bspcast given no map reads bigcastl.txt in the current folder: an
    // input too, known once it has run, and then nothing is written either.
    const std::string castle = std::string(CAST_SOURCE_DIR) + "/bspcast/bigcastl.txt";
    const std::string castle_text = contents_of(castle);
    fs::copy_file(castle, dir / "bigcastl.txt");
    const fs::path saved_cwd = fs::current_path();
    fs::current_path(dir);
    const harness::CommandResult over_map = harness::castrun(
        {"bspcast", "--frames", "2", "--plan", in_dir("plan.png"), "--png", "./bigcastl.txt"});
    fs::current_path(saved_cwd);
    EXPECT_EQ(over_map.status, 2) << over_map.err;
    EXPECT_EQ(over_map.err,
              "castrun: --png './bigcastl.txt' is the same file as 'bigcastl.txt', "
              "which bspcast read: nothing written\n");
    EXPECT_EQ(contents_of(in_dir("bigcastl.txt")), castle_text);
    EXPECT_FALSE(fs::exists(dir / "plan.png"));
    // Other files, or devices written in place one after the other, are taken.
    EXPECT_EQ(harness::castrun({"blockcast", "--script", script, "--png", in_dir("a.png"), "--plan",
                                in_dir("b.png"), "--trace", in_dir("c.json")})
                  .status,
              0);
    EXPECT_EQ(harness::castrun({"blockcast", "--png", "/dev/null", "--plan", "/dev/null"}).status,
              0);
    fs::remove_all(dir);
}

// The signal a test raises between a file's write and its rename.
int signal_to_raise = 0;
void raise_the_signal() {
    std::raise(signal_to_raise);
}

// A signal that ends castrun between an output's write and its rename takes
// the temporary file with it: the process still dies of the signal, and
// leaves neither the file nor its temporary twin.
TEST(CastrunDeathTest, ASignalBeforeTheRenameLeavesNoTemporaryFile) {
    const fs::path dir = fresh_dir("signals");
    struct Case {
        int signal;
        const char* option;
    };
    for (const Case& c :
         {Case{SIGINT, "--plan"}, Case{SIGTERM, "--png"}, Case{SIGHUP, "--trace"}}) {
        const std::string out = (dir / "out").string();
        EXPECT_EXIT(
            {
                signal_to_raise = c.signal;
                common::before_rename = raise_the_signal;
                harness::castrun({"blockcast", "--seed", "1", "--frames", "1", c.option, out});
            },
            ::testing::KilledBySignal(c.signal), "")
            << c.option;
        EXPECT_TRUE(fs::is_empty(dir))
            << c.option << " left " << fs::directory_iterator(dir)->path();
    }
    // The process's own handling of a signal is left to it: ignored, the
    // signal lets the write finish.
    std::signal(SIGHUP, SIG_IGN);
    signal_to_raise = SIGHUP;
    common::before_rename = raise_the_signal;
    const harness::CommandResult r =
        harness::castrun({"blockcast", "--frames", "1", "--png", (dir / "kept.png").string()});
    common::before_rename = nullptr;
    std::signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "kept.png"));
    fs::remove_all(dir);
}

// A file's temporary twin stays in its folder and within the longest name a
// folder takes, so that a valid name near that limit can still be written.
TEST(Castrun, TemporaryNameFitsTheNameLimit) {
    struct Case {
        std::string path;
        std::size_t name_max;
        std::string keeps;  // what the name starts with
    };
    const std::string long_name(254, 'a');
    const Case cases[] = {
        {"shot.png", 255, "shot.png.tmp-"},
        {"/tmp/pictures/shot.png", 255, "/tmp/pictures/shot.png.tmp-"},
        {"dir/" + long_name, 255, "dir/aaaaaaaaaa"},
        {"/a/b/" + long_name + "x", 255, "/a/b/aaaaaaaaaa"},
        {"d/abcdefghijklmnopqrstuvwxyz", 24, "d/abcd"},
    };
    for (const Case& c : cases) {
        const std::string name = common::temporary_name(c.path, c.name_max);
        const std::size_t slash = c.path.rfind('/');
        const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
        EXPECT_EQ(name.rfind(c.keeps, 0), 0u) << name;
        EXPECT_EQ(name.find('/', base), std::string::npos) << name;  // the same folder
        EXPECT_LE(name.size() - base, c.name_max) << name;
        EXPECT_NE(name.find(".tmp-" + std::to_string(::getpid()) + "-"), std::string::npos) << name;
    }
    EXPECT_NE(common::temporary_name("x"), common::temporary_name("x"));
    // Through castrun: names of 254 and 255 bytes are written, with nothing
    // left beside them.
    const fs::path dir = fresh_dir("long-names");
    for (std::size_t length : {254, 255}) {
        const fs::path png = dir / (std::string(length - 4, 'p') + ".png");
        const harness::CommandResult r =
            harness::castrun({"blockcast", "--frames", "1", "--png", png.string()});
        EXPECT_EQ(r.status, 0) << length << ": " << r.err;
        harness::Picture picture;
        EXPECT_TRUE(harness::read_png(png.string(), picture)) << length;
        fs::remove(png);
        EXPECT_TRUE(fs::is_empty(dir)) << length;
    }
    fs::remove_all(dir);
}

// A file's stated size is not trusted: a file of /proc says 0 and still has
// text, which counts against the limit as it is read.
TEST(Castrun, ReadsAFileWhoseStatedSizeIsZeroWithinTheLimit) {
    ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
    std::string text, reason;
    EXPECT_EQ(common::read_regular_file("/proc/self/status", 1 << 20, text, reason),
              common::ReadResult::read)
        << reason;
    EXPECT_NE(text.find("Name:"), std::string::npos) << text.substr(0, 80);
    EXPECT_EQ(common::read_regular_file("/proc/self/status", 16, text, reason),
              common::ReadResult::unreadable);
    EXPECT_EQ(reason, "is larger than the 16 bytes allowed");
    EXPECT_TRUE(text.empty());
}

// A script comes from standard input ("-", whatever it is), a pipe or a FIFO,
// read until the writer closes it, with the same limit as a file.
TEST(Castrun, ReadsScriptsFromStandardInputPipesAndFifos) {
    const fs::path dir = fresh_dir("streams");
    const fs::path fifo = dir / "fifo.script";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);  // a writer cut off by the limit
    struct Case {
        bool standard_input;  // else the FIFO
        std::string text;
        int status;
        std::string says;
    };
    const std::string too_much(graphics::max_script_bytes + 10, '#');
    const Case cases[] = {
        {true, "3 Up\n2\n", 0, "ran 5 frames"},
        {false, "3 Up\n4\n", 0, "ran 7 frames"},
        {true, too_much, 2, "script standard input is larger than the 4194304 bytes allowed"},
        {false, too_much, 2, "is larger than the 4194304 bytes allowed"},
        {true, "1 Sideways\n", 2, "standard input: script line 1: unknown key 'Sideways'"},
    };
    for (const Case& c : cases) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const int saved_stdin = ::dup(STDIN_FILENO);
        if (c.standard_input) ::dup2(ends[0], STDIN_FILENO);
        // The writer, slowly, as a shell's process substitution would.
        std::thread writer([&] {
            const int fd = c.standard_input ? ends[1] : ::open(fifo.c_str(), O_WRONLY);
            if (c.standard_input) ::close(ends[0]);
            for (std::size_t at = 0; at < c.text.size();) {
                const ssize_t n = ::write(fd, c.text.data() + at,
                                          std::min<std::size_t>(c.text.size() - at, 3000));
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
        const std::string source = c.standard_input ? "-" : fifo.string();
        const harness::CommandResult r = harness::castrun({"blockcast", "--script", source});
        writer.join();
        ::dup2(saved_stdin, STDIN_FILENO);
        ::close(saved_stdin);
        if (!c.standard_input) {
            ::close(ends[0]);
            ::close(ends[1]);
        }
        EXPECT_EQ(r.status, c.status) << source << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    std::signal(SIGPIPE, SIG_DFL);
    fs::remove_all(dir);
}

// castrun takes the map operand as bspcast does; a program without one
// refuses it.
TEST(Castrun, TakesBspcastsMapAsTheProgramDoes) {
    const std::string castle = std::string(CAST_SOURCE_DIR) + "/bspcast/bigcastl.txt";
    const fs::path empty = temp_file("empty-map.txt");
    std::ofstream(empty) << "";
    const fs::path dir = fresh_dir("maps");
    auto picture_of = [&](std::vector<std::string> args, const std::string& png) {
        args.insert(args.begin(), "bspcast");
        for (const char* a : {"--frames", "3", "--png"}) args.emplace_back(a);
        args.push_back((dir / png).string());
        const harness::CommandResult r = harness::castrun(args);
        EXPECT_EQ(r.status, 0) << r.err;
        harness::Picture picture;
        EXPECT_TRUE(harness::read_png((dir / png).string(), picture)) << png;
        return picture;
    };
    const harness::Picture castle_given = picture_of({castle}, "castle.png");
    const harness::Picture nothing = picture_of({empty.string()}, "empty.png");
    EXPECT_NE(castle_given.pixels, nothing.pixels) << "the map operand did not reach bspcast";
    const harness::CommandResult r = harness::castrun({"blockcast", "room.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "castrun: unexpected argument 'room.txt' (blockcast takes none)\n");
    EXPECT_EQ(harness::castrun({"bspcast", castle, "second"}).status, 2);
    fs::remove_all(dir);
    fs::remove(empty);
}

// Names in a printed command paste back as the very file.
TEST(Castrun, ShellQuotingNamesTheRealFile) {
    const std::pair<std::string, std::string> cases[] = {
        {"blockcast-001.script", "blockcast-001.script"},
        {"/work/build/tools/castrun/castrun", "/work/build/tools/castrun/castrun"},
        {"my room.txt", "'my room.txt'"},
        {"it's", "'it'\\''s'"},
        {"", "''"},
        {"a\nb", "$'a\\x0Ab'"},
        {"\x1b]0;x\x07", "$'\\x1B]0;x\\x07'"},
        {"caf\xc3\xa9 'q'", "$'caf\\xC3\\xA9 \\x27q\\x27'"},
    };
    for (const auto& [name, quoted] : cases) EXPECT_EQ(common::shell_quoted(name), quoted) << name;
}

TEST(Castrun, SaysOnStandardErrorWhatItRan) {
    const fs::path esc = temp_file("report-esc.script", "2\n1 Esc\n50\n");
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"blockcast", "--frames", "20"},
         "castrun: blockcast ran 20 frames and was stopped at the frame limit\n"},
        {{"blockcast"}, "castrun: blockcast ran 1 frame and was stopped at the frame limit\n"},
        {{"blockcast", "--script", esc.string()},
         "castrun: blockcast ended by itself in frame 3\n"},
        {{"blockcast", "--frames", "2", "--bench"}, ""},  // the bench line is the report
    };
    for (const Case& c : cases) {
        const harness::CommandResult r = harness::castrun(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
    }
    // A failed write of the report or the help is status 1 and one line.
    std::ostream broken(nullptr);
    std::ostringstream err;
    std::vector<const char*> help = {"--help"};
    EXPECT_EQ(castrun::run_command(help, broken, err), 1);
    EXPECT_EQ(err.str(), "castrun: cannot write to standard output\n");
}

// The script fuzzer's kept inputs (hand-made hostile scripts and any input
// that once failed), replayed the way the fuzz target runs them.
TEST(CastrunScriptFuzz, KeptInputsReplay) {
    harness::manual();
    graphics::open_window(3, 4, "test");
    int replayed = 0, parsed = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(CAST_SOURCE_DIR) / "tests/fuzz/castrun_script")) {
        std::ifstream in(entry.path(), std::ios::binary);
        parsed += fuzz::exercise_script(std::string(std::istreambuf_iterator<char>(in), {}));
        ++replayed;
    }
    EXPECT_GE(replayed, 4);
    EXPECT_GE(parsed, 1);  // every_token.script
}

TEST(Castrun, HelpListsEveryOptionAndVersionPrintsOne) {
    const harness::CommandResult help = harness::castrun({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--frames", "--script", "--seed", "--png", "--bench", "-h, --help",
                               "--version", "0..100000000", "4 MiB", "1000000 frames"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    EXPECT_NE(help.out.find("blockcast"), std::string::npos);
    EXPECT_EQ(harness::castrun({"-h"}).out, help.out);
    // An unknown program is named, and the programs are listed.
    const harness::CommandResult nope = harness::castrun({"nope"});
    EXPECT_EQ(nope.status, 2);
    EXPECT_EQ(nope.err.rfind("castrun: unknown program 'nope'; the programs are: blockcast ", 0),
              0u)
        << nope.err;
    const harness::CommandResult version = harness::castrun({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("castrun ", 0), 0u);
}

TEST(Castrun, CountsFramesAtPumpEvents) {
    // Without --frames a script runs its own length; the run ends at the next call.
    const fs::path script = temp_file("walk.script", "4 Up\n3 Left\n");
    EXPECT_EQ(harness::castrun({"blockcast", "--script", script.string(), "--seed", "3"}).status,
              0);
    EXPECT_EQ(graphics::memory::pump_count(), 8);
    EXPECT_EQ(harness::castrun({"blockcast", "--frames", "20", "--seed", "3"}).status, 0);
    EXPECT_EQ(graphics::memory::pump_count(), 21);
    EXPECT_EQ(harness::castrun({"blockcast", "--seed", "3"}).status, 0);
    EXPECT_EQ(graphics::memory::pump_count(), 2);
    EXPECT_FALSE(graphics::memory::window_closed());
}

TEST(Castrun, AProgramThatEndsByItselfEndsTheRun) {
    const fs::path script = temp_file("esc.script", "2\n1 Esc\n50\n");
    EXPECT_EQ(harness::castrun({"blockcast", "--script", script.string()}).status, 0);
    EXPECT_EQ(graphics::memory::pump_count(), 3);
    EXPECT_TRUE(graphics::memory::window_closed());
}

TEST(Castrun, BenchPrintsOneTimedemoLine) {
    const harness::CommandResult r =
        harness::castrun({"blockcast", "--frames", "5", "--bench", "--seed", "1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    for (const char* part :
         {"5 frames", "start-up excluded", "frames/s", "ms/frame mean", "99th percentile"}) {
        EXPECT_NE(r.out.find(part), std::string::npos) << r.out;
    }
}

TEST(Castrun, WritesTheShownPageAsAnRgbPng) {
    const fs::path png = temp_file("shot.png");
    fs::remove(png);
    ASSERT_EQ(harness::castrun({"blockcast", "--frames", "3", "--seed", "5", "--png", png.string()})
                  .status,
              0);
    harness::Picture picture;
    ASSERT_TRUE(harness::read_png(png.string(), picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    ASSERT_TRUE(picture.rgb8);
    // The top-left pixel of blockcast's view is ceiling, palette entry 191.
    EXPECT_EQ(picture.at(0, 0), (graphics::Rgb{0, 0, 252}));
    const harness::CommandResult r =
        harness::castrun({"blockcast", "--frames", "1", "--png", "/nonexistent/dir/x.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos);
}

// --trace writes the trace of the page shown at the end, alone or beside a
// plan (which keeps a trace only when one is to be written).
TEST(Castrun, WritesTheTraceOfTheShownPage) {
    const fs::path alone = temp_file("alone.json"), both = temp_file("both.json");
    const fs::path plan = temp_file("plan.png");
    const std::vector<std::string> run = {"voxelgrid", "--frames", "2", "--seed", "1"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = run;
        args.insert(args.end(), extra.begin(), extra.end());
        return harness::castrun(args);
    };
    ASSERT_EQ(with({"--trace", alone.string()}).status, 0);
    ASSERT_EQ(with({"--plan", plan.string(), "--trace", both.string()}).status, 0);
    auto text = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string trace = text(alone);
    EXPECT_EQ(trace.rfind("{\"program\":\"voxelgrid\",\"traced\":true,", 0), 0u)
        << trace.substr(0, 80);
    // The document ends with what the plan drawn from it placed as text.
    EXPECT_NE(trace.find("\"plan_texts\":{\"cut\":false,"), std::string::npos);
    EXPECT_EQ(trace.substr(trace.size() - std::min<std::size_t>(trace.size(), 4)), "]}}\n");
    EXPECT_EQ(text(both), trace);
    fs::remove(alone);
    fs::remove(both);
    fs::remove(plan);
}

TEST(Castrun, TheSameSeedGivesTheSamePicture) {
    const fs::path a = temp_file("a.png"), b = temp_file("b.png"), c = temp_file("c.png");
    harness::castrun({"blockcast", "--frames", "2", "--seed", "9", "--png", a.string()});
    harness::castrun({"blockcast", "--frames", "2", "--seed", "9", "--png", b.string()});
    harness::castrun({"blockcast", "--frames", "2", "--seed", "10", "--png", c.string()});
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(a), bytes(b));
    EXPECT_NE(bytes(a), bytes(c));
}

}  // namespace

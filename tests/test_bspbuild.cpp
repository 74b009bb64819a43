// bspbuild: the castle map is current and valid, the builder splits and
// balances, and the checker finds each broken rule with its line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "bspbuild_fuzz_input.h"
#include "bspcast/bspcast.h"
#include "graphics/memory/backend.h"
#include "graphics/window.h"
#include "harness.h"
#include "io/checked_io.h"
#include "tools/bspbuild/bspbuild.h"

namespace {

// Reads the whole file in binary mode, so map text compares byte for byte, line endings included.
// A file that fails to open records a non-fatal failure naming the path and yields an empty
// string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both paths are rooted at CAST_SOURCE_DIR, so these tests read the wall list and the built map
// from the source tree rather than from copies in the build folder.
const std::string castle_walls = std::string(CAST_SOURCE_DIR) + "/bspcast/bigcastl.walls";
const std::string castle_map = std::string(CAST_SOURCE_DIR) + "/bspcast/bigcastl.txt";

TEST(BspbuildCastle, ShippedMapIsRebuiltFromItsWallListAndValid) {
    bspbuild::WallList list;
    std::vector<std::string> errors;
    // A failed parse stops the test here, since building from a partial list would make the
    // comparison below meaningless.
    ASSERT_TRUE(bspbuild::parse_wall_list(slurp(castle_walls), list, errors)) << errors.front();
    const bspbuild::BuiltMap built = bspbuild::build(list);
    // The rebuilt text must equal the shipped file exactly; the streamed message gives the command
    // that regenerates it.
    EXPECT_EQ(bspbuild::write_map(list, built), slurp(castle_map))
        << "bigcastl.txt is stale: bspbuild bspcast/bigcastl.walls -o bspcast/bigcastl.txt";
    // The checker reads the file from disk rather than the freshly built text, so what is checked
    // is what ships.
    const std::vector<std::string> problems = bspbuild::check_map(slurp(castle_map));
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// What the castle is meant to hold, read back through the program's reader.
TEST(BspbuildCastle, HoldsWhatACastleNeeds) {
    bspcast::Map map;
    std::vector<std::string> messages;
    // This goes through the program's own reader, so any message means the program would complain
    // on load.
    bspcast::read_map(slurp(castle_map), "bigcastl.txt", map, messages);
    EXPECT_TRUE(messages.empty());
    ASSERT_GT(map.wall_count, 40);
    ASSERT_LE(map.wall_count, 100);
    int lintels = 0, low = 0, sloped = 0, split = 0;
    std::set<int> colours;
    for (int k = 0; k < map.wall_count; ++k) {
        const bspcast::Wall& w = map.walls[static_cast<std::size_t>(k)];
        // A lintel has both bottom ends at 46 or above; "low" walls have both tops at -34 or
        // below. Each comparison adds 0 or 1 to its count.
        lintels += w.bottom1 >= 46 && w.bottom2 >= 46;  // 40 above the eye at rest
        low += w.top1 <= -34 && w.top2 <= -34;          // 40 below it
        // A sloped wall has tops that differ between its two ends.
        sloped += w.top1 != w.top2;
        // A split piece covers less than the whole parameter range 0..1 of its segment.
        split += w.t_start != 0 || w.t_end != 1;
        colours.insert(w.colour);
    }
    EXPECT_GE(lintels, 3);
    EXPECT_GE(low, 8);
    EXPECT_GE(sloped, 2);
    EXPECT_GE(split, 2);
    EXPECT_GE(colours.size(), 6u);
}

// Walks through the castle with the program's own loop.
class BspCastleWalk : public ::testing::Test {
  protected:
    // The viewer starts where the map says, with position and heading copied from the map header.
    // Reader messages are not checked here because HoldsWhatACastleNeeds checks them.
    void SetUp() override {
        harness::manual();
        state = std::make_unique<bspcast::State>();
        std::vector<std::string> messages;
        bspcast::read_map(slurp(castle_map), "bigcastl.txt", state->map, messages);
        state->viewer.pos_x = state->map.pos_x;
        state->viewer.pos_y = state->map.pos_y;
        state->viewer.view_angle = state->map.view_angle;
        graphics::open_window(3, 4, "test");
    }
    // Releasing every key here keeps a failing test from leaving "up" held for the next test.
    void TearDown() override { graphics::memory::release_all_keys(); }
    // Positions are checked only after the 100 coasting frames, so each check measures where the
    // viewer comes to rest.
    void walk(int frames) {
        graphics::memory::hold_key(graphics::vk::up, true);
        for (int k = 0; k < frames; ++k) bspcast::frame(*state);
        graphics::memory::release_all_keys();
        for (int k = 0; k < 100; ++k) bspcast::frame(*state);  // coast to a stop
    }
    std::unique_ptr<bspcast::State> state;
};

TEST_F(BspCastleWalk, StartLooksAtTheGateAndTheWalkNorthGoesUnderEveryLintel) {
    bspcast::frame(*state);  // draws the start view on page 0
    // The outer lintel (colour 97, index 112) fills the middle of the view.
    EXPECT_EQ(graphics::canvas.value(0, 319, 2 * 40 + 1), 112u);
    // Four hundred frames of forward input are more than the distance needs; the end position
    // shows where the walls stop the walk.
    walk(400);
    // Through the gate, the courtyard and the keep's door, to 2 units from
    // the keep's north face at y = -60.
    EXPECT_NEAR(state->viewer.pos_y, -58, 0.01);
    // The walk north runs along x = 0, so x must stay at its start value.
    EXPECT_NEAR(state->viewer.pos_x, 0, 1e-9);
}

TEST_F(BspCastleWalk, StepsAcrossTheLowBedsUpToTheNorthCurtain) {
    // This start keeps the map's heading and moves only the position, onto the line that crosses
    // the low beds.
    state->viewer.pos_x = -45;
    state->viewer.pos_y = 60;
    walk(400);
    EXPECT_NEAR(state->viewer.pos_y, -78, 0.01);
}

// ------------------------------------------------------------- the builder

bspbuild::WallList list_of(const std::string& text) {
    // The list is returned even when parsing fails, after a non-fatal failure has been recorded,
    // so the caller's expectations still run.
    bspbuild::WallList list;
    std::vector<std::string> errors;
    // The first error is read only when one exists, because a failing parse is not assumed to
    // leave a message.
    EXPECT_TRUE(bspbuild::parse_wall_list(text, list, errors)) << (errors.empty() ? "" : errors[0]);
    return list;
}

TEST(Bspbuild, CrossingWallIsSplitIntoPiecesOfOneSegment) {
    // Three walls across the middle one's line: whichever is chosen first,
    // the cross walls or the middle one is cut.
    const auto list = list_of(
        "start 0 0 0\n"
        "-10 0 10 0 100 -100 100 -100 1\n"
        "0 -10 0 10 100 -100 100 -100 2   # crosses the first at its middle\n"
        "5 -10 5 10 100 -100 100 -100 3\n");
    // If the y = 0 wall is chosen first, both cross walls are cut, giving two splits. If x = 0 is
    // chosen first, the y = 0 wall is cut once, and its right piece and x = 5 cut each other once
    // more. Either way there are two splits and five walls.
    const bspbuild::BuiltMap built = bspbuild::build(list);
    EXPECT_EQ(built.splits, 2);
    ASSERT_EQ(built.walls.size(), 5u);
    // Pieces of one segment share its ends and divide its parameter range.
    std::map<std::array<double, 4>, std::vector<std::pair<double, double>>> pieces;
    // Pieces are grouped by their segment's end points, which every piece of one segment keeps.
    for (const auto& w : built.walls)
        pieces[{w.x1, w.y1, w.x2, w.y2}].push_back({w.t_start, w.t_end});
    EXPECT_EQ(pieces.size(), 3u);
    // Once sorted, the ranges must start at 0, end at 1 and meet end to start, so the pieces cover
    // the segment with no gap or overlap.
    for (auto& [segment, ranges] : pieces) {
        std::sort(ranges.begin(), ranges.end());
        EXPECT_EQ(ranges.front().first, 0);
        EXPECT_EQ(ranges.back().second, 1);
        for (std::size_t i = 1; i < ranges.size(); ++i)
            EXPECT_EQ(ranges[i].first, ranges[i - 1].second);
    }
    // The written map, not only the in-memory result, must pass the checker.
    const auto problems = bspbuild::check_map(bspbuild::write_map(list, built));
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(Bspbuild, ParallelWallsMakeABalancedTree) {
    // The 15 walls lie at y = 0, -10, ..., -140, all parallel, so none crosses another's line.
    std::string text = "start 0 50 0\n";
    for (int k = 0; k < 15; ++k)
        text += "-10 " + std::to_string(-10 * k) + " 10 " + std::to_string(-10 * k) +
                " 100 -100 100 -100 5\n";
    const auto list = list_of(text);
    const bspbuild::BuiltMap built = bspbuild::build(list);
    EXPECT_EQ(built.splits, 0);
    // A depth of 4 is the least possible for 15 nodes, since 2^4 - 1 = 15; an uneven choice at any
    // level would make some branch longer.
    EXPECT_EQ(built.depth, 4);  // 15 nodes: a full tree
    const std::string map = bspbuild::write_map(list, built);
    EXPECT_TRUE(bspbuild::check_map(map).empty());
    // rfind at position 0 is a prefix test. Each value is followed by a word naming it, and node 1
    // must name wall 0.
    EXPECT_EQ(map.rfind("15 wall_count\n0 pos_x\n50 pos_y\n0 view_angle\n0 node 1 wall_index\n", 0),
              0u);
}

TEST(Bspbuild, WallListErrorsNameTheirLines) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"1 2 3 4 5 6 7 8 9\n", "no start line"},
        {"start 0 0\n1 2 3 4 5 6 7 8 9\n", "line 1: expected: start X Y HEADING"},
        {"start 0 0 0\n\n1 2 3 4 5 6 7 8\n", "line 3: expected: x1 y1"},
        {"start 0 0 0\n1 2 3 4 5 6 7 8 1.5\n", "line 2: expected: x1 y1"},
        {"start 0 0 0\n1 2 1 2 5 6 7 8 9\n", "line 2: the wall has no length"},
        {"start 0 0 0\n# only a comment\n", "no walls"},
        {"start 0 0 0\nstart 1 1 1\n1 2 3 4 5 6 7 8 9\n", "line 2: a second start line"},
    };
    for (const Case& c : cases) {
        bspbuild::WallList list;
        std::vector<std::string> errors;
        EXPECT_FALSE(bspbuild::parse_wall_list(c.text, list, errors)) << c.text;
        ASSERT_FALSE(errors.empty());
        // Only the first error is checked, and only by containment, so the text after each message
        // may vary.
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
}

// ------------------------------------------------------------- the command

struct Command {
    int status;
    std::string out, err;
};

// The command runs in-process with string streams, so its status and both outputs can be inspected
// without a child process.
Command bspbuild_command(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = bspbuild::run_command(args, out, err);
    return {status, out.str(), err.str()};
}

// A folder of hostile inputs for the command, removed at the end.
class BspbuildHostile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name carries the process id, so separate test processes do not share it.
        // remove_all first clears anything left by an earlier run that had the same id.
        dir = std::filesystem::temp_directory_path() /
              ("bspbuild_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string file(const std::string& name, const std::string& text) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    std::filesystem::path dir;
};

TEST_F(BspbuildHostile, EveryBadInputIsRefusedWithItsReason) {
    // A named pipe with no writer; the expected refusal shows the command rejects it as not a
    // regular file instead of reading from it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::string fifo = (dir / "fifo").string(), folder = dir.string();
    std::string many = "start 0 0 0\n";
    for (int k = 0; k < 20000; ++k)
        many += std::to_string(k) + " 0 " + std::to_string(k) + " 1 10 0 10 0 1\n";
    // 60 walls across 30 others: every crossing splits, far past 100 pieces.
    std::string crossing = "start 0 0 0\n";
    for (int k = 0; k < 60; ++k)
        crossing += "-100 " + std::to_string(k) + " 100 " + std::to_string(k) + " 1 0 1 0 3\n";
    // The ".5" places the 30 upright walls at x = 0.5, 3.5, ..., 87.5, and each of them crosses
    // all 60 level walls at y = 0..59.
    for (int k = 0; k < 30; ++k)
        crossing +=
            std::to_string(3 * k) + ".5 -100 " + std::to_string(3 * k) + ".5 100 1 0 1 0 3\n";
    const std::string castle = castle_walls;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;  // on standard error
    };
    // Status 2 marks bad usage or bad input, and status 1 marks a failed write.
    const Case cases[] = {
        {{"--check", folder}, 2, "is a directory, not a file"},
        {{folder}, 2, "is a directory, not a file"},
        {{"--check", fifo}, 2, "is not a regular file"},
        {{fifo}, 2, "is not a regular file"},
        {{"--check", "/dev/zero"}, 2, "is not a regular file"},
        {{"--bogus"}, 2, "bspbuild: unknown option '--bogus'"},
        {{castle, "extra"}, 2, "unexpected argument 'extra'"},
        {{castle, "-o"}, 2, "-o needs MAP"},
        {{castle, "-o", ""}, 2, "-o needs MAP, not an empty name"},
        {{"--check", castle_map, castle}, 2, "--check takes one MAP and nothing else"},
        {{}, 2, "no wall list named"},
        {{file("huge.walls", "start 0 0 0\n-1e308 0 1e308 0 100 -100 100 -100 1\n")},
         2,
         "line 2: the coordinate '-1e308' is outside -1000000..1000000"},
        {{file("nan.walls", "start 0 0 0\n0 0 nan 1 100 -100 100 -100 1\n")},
         2,
         "line 2: expected: x1 y1 x2 y2 top1 bottom1 top2 bottom2 colour (finite numbers"},
        {{file("far.walls", "start 2e6 0 0\n0 0 1 1 100 -100 100 -100 1\n")},
         2,
         "line 1: the coordinate '2e6' is outside"},
        {{file("heading.walls", "start 0 0 40000\n0 0 1 1 100 -100 100 -100 1\n")},
         2,
         "line 1: the heading '40000' is not a whole number of degrees in -32768..32767"},
        {{file("many.walls", many)},
         2,
         "line 102: more than 100 walls: a map holds at most 100, fewer when walls are split"},
        {{file("crossing.walls", crossing)}, 2, "too many walls: the 90 listed and their splits"},
        {{castle, "-o", "/dev/full"}, 1, "cannot write '/dev/full': No space left on device"},
        {{castle, "-o", folder}, 1, "is a directory"},
    };
    for (const Case& c : cases) {
        const Command r = bspbuild_command(c.args);
        // The last argument names the case in failure messages; the one case with no arguments
        // gets an empty name.
        const std::string name = c.args.empty() ? "" : c.args.back();
        EXPECT_EQ(r.status, c.status) << name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << name << ": " << r.err;
        // Each refusal is a single line on standard error, and standard output stays empty.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << name;
    }
}

// An output that is the wall list itself, under any name or through a link,
// is refused before anything is written: the list stays as it was.
TEST_F(BspbuildHostile, OutputThatIsTheListItselfIsRefused) {
    // The list is a copy inside the temporary folder, so tests can check afterwards that it was
    // not touched.
    const std::string list = file("castle.walls", slurp(castle_walls));
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(list, dir / "link.walls");
    std::filesystem::create_hard_link(list, dir / "hard.walls");
    const std::string refused = " itself: nothing written\n";
    // These names all differ as strings but reach the same file, through a dot, a parent step, a
    // symbolic link and a hard link, so comparing names alone would not catch them.
    const std::vector<std::string> outputs = {
        list,
        (dir / "." / "castle.walls").string(),
        (dir / "sub" / ".." / "castle.walls").string(),
        (dir / "link.walls").string(),
        (dir / "hard.walls").string(),
    };
    for (const std::string& output : outputs) {
        const Command r = bspbuild_command({list, "-o", output});
        EXPECT_EQ(r.status, 2) << output;
        EXPECT_EQ(r.err,
                  "bspbuild: the output '" + output + "' is the wall list '" + list + "'" + refused)
            << output;
        EXPECT_TRUE(r.out.empty()) << output;
        EXPECT_EQ(slurp(list), slurp(castle_walls)) << output;
        // The link must still be a link: a rename over it would have replaced it with a regular
        // file.
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.walls")) << output;
    }
    // Named through a link, the list is refused as its own output too.
    const Command through_link = bspbuild_command({(dir / "link.walls").string(), "-o", list});
    EXPECT_EQ(through_link.status, 2);
    EXPECT_EQ(slurp(list), slurp(castle_walls));
    // Nothing was written beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator{}),
              4);
    // A copy is another file: the map is written.
    const std::string copy = file("copy.walls", slurp(castle_walls));
    // The copy has the same bytes as the list but is a different file, so it is not refused and is
    // overwritten with the map.
    EXPECT_EQ(bspbuild_command({list, "-o", copy}).status, 0);
    EXPECT_EQ(slurp(copy), slurp(castle_map));
}

// A SIGTERM between the map's write and its rename ends bspbuild by that
// signal, leaving neither the map nor its temporary file.
void raise_sigterm() {
    std::raise(SIGTERM);
}
using BspbuildHostileDeathTest = BspbuildHostile;
TEST_F(BspbuildHostileDeathTest, ASignalBeforeTheRenameLeavesNoTemporaryFile) {
    const std::string map = (dir / "o.txt").string();
    // EXPECT_EXIT runs the block in a child process, so setting the rename hook there does not
    // affect the parent.
    EXPECT_EXIT(
        {
            common::before_rename = raise_sigterm;
            bspbuild_command({castle_walls, "-o", map});
        },
        ::testing::KilledBySignal(SIGTERM), "");
    // The folder being empty means neither o.txt nor a temporary file survived the signal.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(BspbuildHostile, ChecksNameTheFileAndCountWhatTheyDoNotList) {
    const Command empty = bspbuild_command({"--check", file("empty.txt", "")});
    // Checker reports go to standard output, prefixed with the file's path. An empty file gives
    // status 1 because it is a broken map, not bad usage.
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, (dir / "empty.txt").string() +
                             ": the file holds no value: a map starts with 4 values (wall_count, "
                             "pos_x, pos_y, view_angle)\n");
    // 100 nodes whose 200 links are all outside the table, so 99 nodes are
    // not reached either: 299 problems.
    std::string text = "100\n0\n0\n0\n";
    for (int k = 1; k <= 100; ++k) text += "0\n200\n-5\n";
    for (int k = 0; k < 100 * 11; ++k) text += "0\n";
    const Command links = bspbuild_command({"--check", file("links.txt", text)});
    EXPECT_EQ(links.status, 1);
    // Ten problems are listed and the 289 left are counted on one more line: 10 + 289 = 299, from
    // 200 bad links plus 99 unreached nodes.
    EXPECT_EQ(std::count(links.out.begin(), links.out.end(), '\n'), 11) << links.out;
    EXPECT_NE(links.out.find("links.txt:6: node 1 left_child 200 is outside 0..100\n"),
              std::string::npos)
        << links.out;
    EXPECT_NE(links.out.find("links.txt: and 289 more\n"), std::string::npos) << links.out;
    // A malformed token is quoted escaped.
    const Command bad = bspbuild_command({"--check", file("bad.txt", "1\n2\x7f\xff\n")});
    // Bytes outside printable ASCII are written as \x with uppercase hex.
    EXPECT_NE(bad.out.find("bad.txt:2: malformed value '2\\x7F\\xFF'"), std::string::npos)
        << bad.out;
}

TEST_F(BspbuildHostile, HelpVersionAndOutput) {
    const Command help = bspbuild_command({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"without -o", "standard output", "--version", "at most 100 walls",
                             "-1000000..1000000", "-32768..32767", "1 MiB"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(bspbuild_command({"-h"}).out, help.out);
    const Command version = bspbuild_command({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("bspbuild 1.", 0), 0u) << version.out;
    // The map goes to standard output or to -o, never half written.
    const Command built = bspbuild_command({castle_walls});
    EXPECT_EQ(built.status, 0);
    EXPECT_EQ(built.out, slurp(castle_map));
    const std::string map = (dir / "castle.txt").string();
    EXPECT_EQ(bspbuild_command({castle_walls, "-o", map}).status, 0);
    EXPECT_EQ(slurp(map), slurp(castle_map));
    // After a write with -o, the folder holds only the map, which shows the temporary file was
    // renamed into place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator{}),
              1);
    // A stream with no buffer is in a bad state from the start, so every write to it fails, as a
    // closed standard output would.
    std::ostream broken(nullptr);
    std::ostringstream err;
    EXPECT_EQ(bspbuild::run_command({castle_walls}, broken, err), 1);
    EXPECT_EQ(err.str(), "bspbuild: cannot write to standard output\n");
}

// The fuzzer's kept inputs (hand-made hostile lists and any input that once
// failed), replayed the way the fuzz target runs them, in every build.
TEST(BspbuildFuzz, KeptInputsReplay) {
    const std::filesystem::path folder =
        std::filesystem::path(CAST_SOURCE_DIR) / "tests/fuzz/bspbuild";
    // One map on the heap is reused for every kept input.
    auto map = std::make_unique<bspcast::Map>();
    int replayed = 0, built = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Each input adds 1 to built when the call returns true for it.
        built += fuzz::exercise_wall_list(slurp(entry.path().string()), *map);
        ++replayed;
    }
    EXPECT_GE(replayed, 3);
    EXPECT_GE(built, 1);  // crossing.walls builds
}

// ------------------------------------------------------------- the checker

// A valid three-wall map: node 1 (wall 0 along y = 0, heading +x) has wall 1
// (y = 10, on its left) and wall 2 (y = -10, on its right).
std::vector<std::string> three_walls() {
    // The header is 3 walls, position (0, 50) and heading 0. The nodes follow in threes: node 1 is
    // wall 0 with left 2 and right 3, and nodes 2 and 3 name walls 1 and 2 with no children. That
    // is 4 + 9 = 13 values before the walls.
    std::vector<std::string> v = {"3", "0", "50", "0", "0", "2", "3", "1", "0", "0", "2", "0", "0"};
    for (int y : {0, 10, -10}) {
        const std::string ys = std::to_string(y);
        // Each wall takes 11 values: its two ends, the parameter range 0..1, the top and bottom at
        // each end, and colour 7. This makes 13 + 33 = 46 values, one per line.
        for (const std::string& s : std::vector<std::string>{"-5", ys, "5", ys, "0", "1", "100",
                                                             "-100", "100", "-100", "7"}) {
            v.push_back(s);
        }
    }
    return v;
}

std::string join(const std::vector<std::string>& values) {
    std::string text;
    // Each value goes on its own line followed by a descriptive word, as in the maps that
    // write_map produces.
    for (const std::string& v : values) text += v + " description\n";
    return text;
}

TEST(BspbuildCheck, FindsEachBrokenRuleWithItsLine) {
    EXPECT_TRUE(bspbuild::check_map(join(three_walls())).empty());
    struct Case {
        const char* name;
        int line;           // 1-based line to change (0: append)
        const char* value;  // the new value
        const char* problem;
    };
    const Case cases[] = {
        {"count above 100", 1, "101", "1: wall_count 101 is outside 0..100"},
        {"malformed token", 9, "1x", "9: malformed value '1x'"},
        {"wall index", 5, "3", "5: node 1 names wall 3, outside 0..2"},
        {"child out of range", 7, "4", "7: node 1 right_child 4 is outside 0..3"},
        {"node reached twice", 7, "2", "7: node 1 links to node 2, already in the tree"},
        {"node not reached", 7, "0", "11: node 3 is not reached from node 1"},
        {"wall on the wrong side", 26, "-3",
         "25: wall 1 (node 2) is in the left subtree of node 1 but not on the left of wall 0"},
        {"value beyond the map", 0, "5", "47: a value beyond the 46 of the map"},
        {"short file", 1, "4", "the file ends before its 60 values"},
    };
    for (const Case& c : cases) {
        auto values = three_walls();
        if (c.line == 0) {
            values.push_back(c.value);
        } else {
            values[static_cast<std::size_t>(c.line - 1)] = c.value;
        }
        const auto problems = bspbuild::check_map(join(values));
        ASSERT_FALSE(problems.empty()) << c.name;
        bool found = false;
        // A problem matches only when its text starts with the expected words, so the line number
        // must match too.
        for (const std::string& p : problems) found = found || p.find(c.problem) == 0;
        EXPECT_TRUE(found) << c.name << ": " << problems[0];
    }
}

// The command: its exit status tells a valid map from a broken one.
TEST(BspbuildCheck, ExitStatusOfTheCommand) {
    // This test runs the built executable through the shell, so it checks real exit statuses
    // rather than the in-process return value.
    const std::string tool = std::string(CAST_BINARY_DIR) + "/tools/bspbuild/bspbuild";
    const std::string broken = ::testing::TempDir() + "bspbuild_broken.txt";
    auto values = three_walls();
    // Value 7 is node 1's right child, set to 2: node 2 is then reached twice.
    values[6] = "2";
    std::ofstream(broken) << join(values);
    EXPECT_EQ(std::system((tool + " --check " + castle_map + " > /dev/null").c_str()), 0);
    // std::system returns a wait status, and WEXITSTATUS takes the exit code from it. A status of
    // 0 in the line above needs no decoding.
    EXPECT_EQ(WEXITSTATUS(std::system((tool + " --check " + broken + " > /dev/null").c_str())), 1);
    EXPECT_EQ(WEXITSTATUS(std::system((tool + " --check /nonexistent 2> /dev/null").c_str())), 2);
    // Writing the map to /dev/full fails, and that failure must show as status 1.
    EXPECT_EQ(
        WEXITSTATUS(std::system((tool + " " + castle_walls + " > /dev/full 2> /dev/null").c_str())),
        1);
    std::remove(broken.c_str());
}

}  // namespace

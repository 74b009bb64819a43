// bspcast: the map reader and its guards, and loading a map at start-up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bspcast/bspcast.h"
#include "bspcast_tests.h"
#include "graphics/canvas/canvas.h"
#include "graphics/memory/backend.h"
#include "graphics/window.h"
#include "harness.h"

namespace {

using namespace bspcast_tests;
using bspcast::Map;
using bspcast::State;
using bspcast::Viewer;
using bspcast::ViewTables;
using bspcast::Wall;

bool same_wall(const Wall& a, const Wall& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.t_start == b.t_start &&
           a.t_end == b.t_end && a.top1 == b.top1 && a.bottom1 == b.bottom1 && a.top2 == b.top2 &&
           a.bottom2 == b.bottom2 && a.colour == b.colour;
}

// ---------------------------------------------------------------- the reader

TEST(BspReader, OneWallFileLoadsEveryField) {
    // Reads the one-wall file in its plain layout with a message list attached, so a wrong value
    // and any stray message both fail here.
    std::vector<std::string> messages;
    const Map map = read(lines(one_wall_values), &messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(map.wall_count, 1);
    EXPECT_EQ(map.pos_x, 0);
    EXPECT_EQ(map.pos_y, 0);
    EXPECT_EQ(map.view_angle, 0);
    // Nodes are numbered from 1, so slot 1 holds the first node and the root; child 0 stands for
    // no child, as the guard cases below also expect.
    EXPECT_EQ(map.nodes[1].wall_index, 0);
    EXPECT_EQ(map.nodes[1].left_child, 0);
    EXPECT_EQ(map.nodes[1].right_child, 0);
    const Wall& w = map.walls[0];
    EXPECT_EQ(w.x1, -50);
    EXPECT_EQ(w.y1, -100);
    EXPECT_EQ(w.x2, 50);
    EXPECT_EQ(w.y2, -100);
    EXPECT_EQ(w.t_start, 0);
    EXPECT_EQ(w.t_end, 1);
    EXPECT_EQ(w.top1, 1006);
    EXPECT_EQ(w.bottom1, -994);
    EXPECT_EQ(w.top2, 1006);
    EXPECT_EQ(w.bottom2, -994);
    EXPECT_EQ(w.colour, 16);
    EXPECT_EQ(map.root, 1);
}

// The same file in other layouts reads the same.
TEST(BspReader, LayoutsThatReadTheSame) {
    // Read once in the plain layout; each variant below must give this wall exactly, compared
    // through same_wall.
    const Map reference = read(lines(one_wall_values));
    struct Case {
        const char* name;
        std::string text;
    };
    // Each string holds the same values, one per line, with only the spacing, line ends or
    // trailing text changed.
    std::string blank_lines, described, cr_only, crlf, tabs;
    for (const std::string& v : one_wall_values) {
        blank_lines += "\n  \n" + v + "\n";
        // Text after a space on a value's line is ignored, even when it holds further numbers.
        described += v + " the value\tand more 1 2 3\n";
        cr_only += v + "\r";
        crlf += v + "\r\n";
        // The ';comment' follows a tab here. Joined straight to the token, as in '12;' below, it
        // makes the token malformed.
        tabs += "\t " + v + "\t;comment\n";
    }
    // The Ctrl-Z case stops reading after the last value, so the 99 after it is never read as
    // anything.
    const Case cases[] = {
        {"blank lines", blank_lines},
        {"text after a space", described},
        {"CR only", cr_only},
        {"CR LF", crlf},
        {"tabs", tabs},
        {"Ctrl-Z after the last value", lines(one_wall_values) + "\x1a" + "99\n"},
        {"no final line end", lines(one_wall_values).substr(0, lines(one_wall_values).size() - 1)},
    };
    // Every layout must read with no message as well as with the same wall; the name tags each
    // failure.
    for (const Case& c : cases) {
        std::vector<std::string> messages;
        const Map map = read(c.text, &messages);
        EXPECT_TRUE(messages.empty()) << c.name;
        EXPECT_EQ(map.wall_count, 1) << c.name;
        EXPECT_TRUE(same_wall(map.walls[0], reference.walls[0])) << c.name;
    }
}

// The first value of the file is read as a real in pos_x.
TEST(BspReader, RealSyntax) {
    struct Case {
        const char* token;
        double value;
        bool malformed;
    };
    // Exponents, leading or trailing points and a sign are accepted. Overflow (1e400), hex, inf,
    // nan, a lone point and a comma are all malformed.
    const Case cases[] = {
        {"-3.5e1", -35, false}, {".5", 0.5, false},    {"5.", 5, false},    {"+.5E+1", 5, false},
        {"12", 12, false},      {"1e-2", 0.01, false}, {"0.1", 0.1, false}, {"1e", 0, true},
        {".", 0, true},         {"1,5", 0, true},      {"12;", 0, true},    {"e5", 0, true},
        {"--1", 0, true},       {"1e400", 0, true},    {"0x10", 0, true},   {"inf", 0, true},
        {"nan", 0, true},       {"1.5.", 0, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> messages;
        // Count 0 calls for just four values: count, pos_x, pos_y, view_angle. After a malformed
        // token every later value reads as 0, so pos_y is 0 rather than 7.
        const Map map = read(lines({"0", c.token, "7", "0"}), &messages);
        EXPECT_EQ(map.pos_x, c.value) << c.token;
        EXPECT_EQ(map.pos_y, c.malformed ? 0 : 7) << c.token;
        EXPECT_EQ(messages.size(), c.malformed ? 1u : 0u) << c.token;
    }
}

// A token is at most 255 characters; the rest of a longer run goes with the
// rest of its line.
TEST(BspReader, LongTokenIsCutAt255Characters) {
    // That is 259 characters. The first 255 are 254 zeros and a '1', so pos_x reads 1. The
    // leftover "2345" is ignored like other trailing text, which pos_y staying 7 confirms.
    const std::string long_token = std::string(254, '0') + "12345";
    std::vector<std::string> messages;
    const Map map = read(lines({"0", long_token, "7", "0"}), &messages);
    EXPECT_EQ(map.pos_x, 1);
    EXPECT_EQ(map.pos_y, 7);
    EXPECT_TRUE(messages.empty());
}

// view_angle is the fourth value. The token must fit a 32-bit signed integer, and only its low 16
// bits are kept, as a signed number.
TEST(BspReader, IntegerSyntaxAndSixteenBitWrap) {
    struct Case {
        const char* token;
        int value;
        bool malformed;
    };
    // Worked wraps: 40000 - 65536 = -25536; 65541 - 65536 = 5; -2147483648 has low 16 bits all 0;
    // 2147483647 has them all 1, giving -1. 2147483648 is outside 32 bits and so is malformed.
    const Case cases[] = {
        {"400", 400, false},       {"-30", -30, false},     {"+7", 7, false},
        {"40000", -25536, false},  {"65541", 5, false},     {"-2147483648", 0, false},
        {"2147483647", -1, false}, {"2147483648", 0, true}, {"99999999999", 0, true},
        {"1.0", 0, true},          {"12abc", 0, true},      {"-", 0, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> messages;
        const Map map = read(lines({"0", "1", "2", c.token}), &messages);
        EXPECT_EQ(map.view_angle, c.value) << c.token;  // headings are kept as read
        EXPECT_EQ(map.pos_y, 2) << c.token;
        EXPECT_EQ(messages.size(), c.malformed ? 1u : 0u) << c.token;
    }
}

// From a malformed token on, every value is 0; the values before it stand;
// one message names the file, the line and the token.
TEST(BspReader, MalformedTokenZeroesTheRestAndSaysWhere) {
    std::vector<std::string> values(one_wall_values);
    values[13] = "1006m";  // top1, on line 14
    std::string text;
    for (const std::string& v : values) text += v + "\n";
    std::vector<std::string> messages;
    const Map map = read(text, &messages);
    // Values read before the bad token stand: the count, x1 and t_end keep their values, while
    // top1 and every later field are 0.
    EXPECT_EQ(map.wall_count, 1);
    EXPECT_EQ(map.walls[0].x1, -50);
    EXPECT_EQ(map.walls[0].t_end, 1);
    EXPECT_EQ(map.walls[0].top1, 0);
    EXPECT_EQ(map.walls[0].bottom1, 0);
    EXPECT_EQ(map.walls[0].colour, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "bigcastl.txt:14: malformed value '1006m' for top1 of wall 0: it and every later "
              "value read as 0");
}

TEST(BspReader, CommentLineWhereAValueIsExpectedIsMalformed) {
    std::vector<std::string> messages;
    const Map map = read("1\n# a comment\n5\n6\n", &messages);
    // The count was read before the bad line, so it keeps its value 1.
    EXPECT_EQ(map.wall_count, 1);
    EXPECT_EQ(map.pos_x, 0);
    EXPECT_EQ(map.pos_y, 0);  // not read: the 5 is never consumed
    EXPECT_EQ(map.view_angle, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(":2: malformed value '#' for pos_x"), std::string::npos);
}

TEST(BspReader, LineNumbersCountEveryKindOfLineEnd) {
    std::vector<std::string> messages;
    read("1\r\n2\r3\n\r\n\rx\n", &messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("bigcastl.txt:6: malformed value 'x'"), std::string::npos)
        << messages[0];
}

TEST(BspReader, ShortFileAndNonPositiveCounts) {
    // The file stops after pos_x. The missing values read as 0, including every field of the one
    // wall.
    const Map early = read("1\n5\n");  // ends after pos_x
    EXPECT_EQ(early.wall_count, 1);
    EXPECT_EQ(early.pos_x, 5);
    EXPECT_EQ(early.walls[0].x2, 0);
    // A negative count reads as no walls. The header values after it are still read.
    const Map negative = read(lines({"-3", "1", "2", "3", "0", "0", "0"}));
    EXPECT_EQ(negative.wall_count, 0);
    EXPECT_EQ(negative.view_angle, 3);
    EXPECT_EQ(negative.nodes[1].wall_index, 0);
    const Map ctrl_z = read(
        "1\n\x1a"
        "5\n6\n");
    EXPECT_EQ(ctrl_z.pos_x, 0);
}

// A file that ends before the values its wall_count calls for reads the
// missing ones as 0 and says so, once, first; a whole file says nothing.
TEST(BspReader, FileThatEndsEarlySaysSo) {
    std::string one_wall = lines(one_wall_values);
    // The plain file ends in "16\n". Dropping its last three characters removes exactly the colour
    // value.
    const std::string cut_wall = one_wall.substr(0, one_wall.size() - 3);  // no colour
    struct Case {
        const char* name;
        std::string text;
        const char* lacks;    // what read_map returns
        const char* message;  // the first message, "" for none
    };
    // The value a file needs is 4 + 14 × count. For 1 that is 18; for 101 it is 1418, so the full
    // count is used even though only 100 records are kept. Any count of 0 or below needs 4.
    const Case cases[] = {
        {"empty", "", "holds no value",
         "bigcastl.txt: the file holds no value: the world is empty"},
        {"blank lines only", " \n\r\n\t\n", "holds no value",
         "bigcastl.txt: the file holds no value: the world is empty"},
        {"count only", "0\n", "ends before its 4 values",
         "bigcastl.txt: the file ends before its 4 values (4 + 14 per wall): the missing ones "
         "read as 0"},
        {"after pos_x", "1\n5\n", "ends before its 18 values",
         "bigcastl.txt: the file ends before its 18 values (4 + 14 per wall): the missing ones "
         "read as 0"},
        {"the last value missing", cut_wall, "ends before its 18 values",
         "bigcastl.txt: the file ends before its 18 values (4 + 14 per wall): the missing ones "
         "read as 0"},
        {"Ctrl-Z", "1\n\x1a" + one_wall, "ends before its 18 values",
         "bigcastl.txt: the file ends before its 18 values (4 + 14 per wall): the missing ones "
         "read as 0"},
        {"a count above 100", "101\n", "ends before its 1418 values",
         "bigcastl.txt: the file ends before its 1418 values (4 + 14 per wall): the missing ones "
         "read as 0"},
        {"a negative count, whole", "-3\n1\n2\n3\n", "", ""},
        {"no walls, whole", "0\n0\n0\n0\n", "", ""},
        {"one wall, whole", one_wall, "", ""},
        {"malformed before the end", "1\n0\n0\nx\n", "",
         "bigcastl.txt:4: malformed value 'x' for view_angle: it and every later value read as 0"},
    };
    // read_map returns what the file lacks, or "" when whole. A malformed token returns "" even
    // though the file is also short, and the malformed message is then the only one.
    for (const Case& c : cases) {
        Map map;
        std::vector<std::string> messages;
        EXPECT_EQ(bspcast::read_map(c.text, "bigcastl.txt", map, messages), c.lacks) << c.name;
        EXPECT_EQ(messages.empty() ? std::string() : messages.front(), c.message) << c.name;
        // Whatever the file lacks reads as 0: the world stays what was read.
        if (c.text == cut_wall) {
            EXPECT_EQ(map.walls[0].bottom2, -994) << c.name;
            EXPECT_EQ(map.walls[0].colour, 0) << c.name;
        }
    }
}

// Ten values for a wall along y from x1 to x2: the two ends, parameters 0 to 1, and top 56 and
// bottom -44 at both ends.
std::array<double, 10> wall_at(double y, double x1 = -10, double x2 = 10) {
    return {x1, y, x2, y, 0, 1, 56, -44, 56, -44};
}

// The guards: each keeps the tables and the tree walk sound and says so.
TEST(BspReader, GuardsKeepTheTreeInsideItsTables) {
    // Each node is {wall_index, left child, right child}. The expected rows give the links left
    // once the guards have acted.
    struct Case {
        const char* name;
        std::vector<std::array<int, 3>> nodes;
        std::vector<std::array<int, 3>> expected;  // the links after the guards
        int root;
        const char* message;  // a part of the one message
    };
    const std::vector<std::array<double, 10>> walls = {wall_at(-10), wall_at(-20), wall_at(-30)};
    // A link that is bad, or reaches a node already in the tree, is set to 0. A node whose wall is
    // out of range loses the link to it, so its subtree is never walked. A root naming no wall
    // makes root 0 and leaves the links as read.
    const Case cases[] = {
        {"child beyond the count",
         {{0, 0, 2}, {1, 0, 7}, {2, 0, 0}},
         {{0, 0, 2}, {1, 0, 0}, {2, 0, 0}},
         1,
         "bigcastl.txt:10: node 2 links to node 7, outside 1..3: link ignored"},
        {"negative child",
         {{0, -1, 2}, {1, 0, 3}, {2, 0, 0}},
         {{0, 0, 2}, {1, 0, 3}, {2, 0, 0}},
         1,
         "node 1 links to node -1"},
        {"cycle back to the root",
         {{0, 0, 2}, {1, 0, 3}, {2, 1, 0}},
         {{0, 0, 2}, {1, 0, 3}, {2, 0, 0}},
         1,
         "node 3 links to node 1, already in the tree"},
        {"self loop",
         {{0, 0, 2}, {1, 2, 3}, {2, 0, 0}},
         {{0, 0, 2}, {1, 0, 3}, {2, 0, 0}},
         1,
         "node 2 links to node 2, already in the tree"},
        {"two links to one node",
         {{0, 2, 2}, {1, 0, 3}, {2, 0, 0}},
         {{0, 2, 0}, {1, 0, 3}, {2, 0, 0}},
         1,
         "node 1 links to node 2, already in the tree"},
        {"wall index beyond the count",
         {{0, 0, 2}, {5, 0, 3}, {2, 0, 0}},
         {{0, 0, 0}, {5, 0, 3}, {2, 0, 0}},
         1,
         "node 2 names wall 5, outside 0..2: the node and its subtree are not drawn"},
        {"root names no wall",
         {{-4, 0, 2}, {1, 0, 3}, {2, 0, 0}},
         {{-4, 0, 2}, {1, 0, 3}, {2, 0, 0}},
         0,
         "node 1 names wall -4"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> messages;
        // Every case has three records and three walls, and each bad value must give exactly one
        // message.
        const Map map = read(map_text(3, c.nodes, walls), &messages);
        for (int k = 1; k <= 3; ++k) {
            const auto& n = map.nodes[static_cast<std::size_t>(k)];
            EXPECT_EQ(n.left_child, c.expected[static_cast<std::size_t>(k - 1)][1])
                << c.name << " node " << k;
            EXPECT_EQ(n.right_child, c.expected[static_cast<std::size_t>(k - 1)][2])
                << c.name << " node " << k;
        }
        EXPECT_EQ(map.root, c.root) << c.name;
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << c.name << ": " << messages[0];
        // A bad node still consumes its three values, so the third wall reads at its own place.
        EXPECT_EQ(map.walls[2].y1, -30) << c.name;  // the walls still line up
    }
}

// More than 100 records: all are read, so the walls still line up, and the
// first 100 are kept.
TEST(BspReader, CountAbove100KeepsTheFirst100) {
    std::vector<std::array<int, 3>> nodes;
    std::vector<std::array<double, 10>> walls;
    for (int k = 1; k <= 120; ++k) {
        // A chain: node k names wall k - 1 and links right to k + 1, and node 120 ends the chain.
        // Wall k - 1 lies at y = -k, so the kept walls can be checked by their y.
        nodes.push_back({k - 1, 0, k < 120 ? k + 1 : 0});
        walls.push_back(wall_at(-k));
    }
    std::vector<std::string> messages;
    const Map map = read(map_text(120, nodes, walls), &messages);
    EXPECT_EQ(map.wall_count, 100);
    EXPECT_EQ(map.walls[0].y1, -1);
    EXPECT_EQ(map.walls[99].y1, -100);
    // Node 100's link to node 101 points outside the kept 100 and is cleared. That clearing gives
    // the second message, after the one about the count.
    EXPECT_EQ(map.nodes[100].right_child, 0);  // 101 is cut off
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0],
              "bigcastl.txt:1: wall_count 120 is above 100: only the first 100 nodes "
              "and walls are kept");
    EXPECT_NE(messages[1].find("node 100 links to node 101, outside 1..100"), std::string::npos);
}

// --------------------------------------------------------------- a program

using BspLoader = InFolder;

TEST_F(BspLoader, MissingFileGivesAnEmptyWorld) {
    // Fields are set beforehand so the check shows that a failed load resets them to an empty
    // world.
    Map map;
    map.wall_count = 5;
    map.pos_x = 3;
    EXPECT_FALSE(bspcast::load_map(map, "bigcastl.txt"));
    EXPECT_EQ(map.wall_count, 0);
    EXPECT_EQ(map.pos_x, 0);
    EXPECT_EQ(map.pos_y, 0);
    EXPECT_EQ(map.view_angle, 0);
}

TEST_F(BspLoader, ReadsTheFileAndReportsOnStandardError) {
    write_map("1\n2\n3\n4\n9x\n");
    Map map;
    ::testing::internal::CaptureStderr();
    // A file that opens counts as loaded even when a value in it is malformed. Each message goes
    // to standard error as one line ending in a newline.
    EXPECT_TRUE(bspcast::load_map(map, "bigcastl.txt"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(map.pos_y, 3);
    EXPECT_EQ(map.view_angle, 4);
    EXPECT_EQ(err,
              "bigcastl.txt:5: malformed value '9x' for wall_index of node 1: it and every "
              "later value read as 0\n");
}

// A map that cannot be read is an empty world and one line on standard error:
// never an abort, a wait on a FIFO or a read without end.
TEST_F(BspLoader, UnreadableMapIsAnEmptyWorldAndOneLine) {
    namespace fs = std::filesystem;
    // make builds the unreadable thing; the lambdas capture nothing, so they convert to plain
    // function pointers.
    struct Case {
        const char* name;
        void (*make)();
        const char* says;
    };
    const Case cases[] = {
        {"a directory", [] { fs::create_directory("bigcastl.txt"); },
         "bigcastl.txt is a directory, not a file: the world is empty\n"},
        {"a FIFO", [] { ASSERT_EQ(::mkfifo("bigcastl.txt", 0600), 0); },
         "bigcastl.txt is not a regular file (a device, FIFO or socket): the world is empty\n"},
        {"a link to a device", [] { fs::create_symlink("/dev/zero", "bigcastl.txt"); },
         "bigcastl.txt is not a regular file (a device, FIFO or socket): the world is empty\n"},
        {"over a megabyte",
         [] {
             write_map(lines(one_wall_values));
             // 2u << 20 is 2097152 bytes, twice the 1048576 allowed, so the size check fires
             // before any value is read.
             fs::resize_file("bigcastl.txt", 2u << 20);
         },
         "bigcastl.txt is larger than the 1048576 bytes allowed: the world is empty\n"},
    };
    for (const Case& c : cases) {
        // Each case starts from a clean name, since a directory, FIFO or link left behind would
        // change the next case.
        fs::remove_all("bigcastl.txt");
        c.make();
        Map map;
        map.wall_count = 5;
        map.pos_x = 3;
        ::testing::internal::CaptureStderr();
        // The return value is not checked here; only the single stderr line and the reset map are
        // checked.
        bspcast::load_map(map, "bigcastl.txt");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.says) << c.name;
        EXPECT_EQ(map.wall_count, 0) << c.name;
        EXPECT_EQ(map.pos_x, 0) << c.name;
    }
    fs::remove_all("bigcastl.txt");
    // The same through castrun: the program runs on an empty world.
    fs::create_directory("bigcastl.txt");
    ::testing::internal::CaptureStderr();
    // castrun with --frames 2 and --png must exit with status 0 when the map is a directory, so
    // the program runs on an empty world instead of stopping.
    EXPECT_EQ(harness::castrun({"bspcast", "--frames", "2", "--png", "shot.png"}).status, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "bigcastl.txt is a directory, not a file: the world is empty\n");
}

// A map with 100 nodes whose 200 links are all outside the table: the first
// few problems and a count of the rest, not 200 lines.
TEST_F(BspLoader, ManyProblemsAreCountedNotListed) {
    // All 100 nodes' three values come first: wall 0, left 200, right -5. Then 1100 zeros fill the
    // walls' eleven values each.
    std::string text = "100\n0\n0\n0\n";
    for (int k = 1; k <= 100; ++k) text += "0\n200\n-5\n";
    for (int k = 0; k < 100 * 11; ++k) text += "0\n";
    write_map(text);
    Map map;
    ::testing::internal::CaptureStderr();
    bspcast::load_map(map, "bigcastl.txt");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // 200 bad links give 11 lines: the first ten problems, then one line counting the other 190.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 11) << err;
    EXPECT_EQ(err.rfind("bigcastl.txt:6: node 1 links to node 200, outside 1..100", 0), 0u) << err;
    EXPECT_NE(err.find("\nbigcastl.txt: and 190 more\n"), std::string::npos) << err;
    // The count of 100 stands even though every link was cleared.
    EXPECT_EQ(map.wall_count, 100);
}

}  // namespace

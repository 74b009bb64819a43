// The probe's column from the side names every run of the column: the runs a
// program builds from its trace alone must cover the picture's rows from the
// first to the last, each row once, and agree with the picture itself (a
// flat run has its colour on every one of its rows). Checked on every column
// of each program's gallery run and of a few other moments.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "castrun.h"
#include "graphics/canvas/canvas.h"
#include "graphics/plan/plan.h"
#include "harness.h"

namespace {

namespace fs = std::filesystem;
namespace plan = graphics::plan;

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const castrun::Program* find(const std::string& name) {
    for (const castrun::Program& p : castrun::programs()) {
        if (name == p.name) return &p;
    }
    return nullptr;
}

// A moment of a program: its gallery script (script empty), or a script of
// its own.
struct Moment {
    const char* program;
    const char* what;
    const char* script;  // nullptr: docs/PROGRAM.script
};

// Beside the gallery runs, moments of each program's own. sectorcast:
// turned about in the central room, four sectors deep up the west stairs;
// up the east stairs looking back down over the floors it climbed (no
// risers, floors under others' clips); on a ledge looking back over the room
// past the next ledge; and face to a wall that fills every column.
const Moment moments[] = {
    {"blockcast", "the gallery run", nullptr},
    {"vectorcast", "the gallery run", nullptr},
    {"sectorcast", "the gallery run", nullptr},
    {"bspcast", "the gallery run", nullptr},
    {"objectcast", "the gallery run", nullptr},
    {"polycast", "the gallery run", nullptr},
    {"voxelgrid", "the gallery run", nullptr},
    {"voxelmouse", "the gallery run", nullptr},
    {"voxelcave", "the gallery run", nullptr},
    {"voxelcave", "at rest after the start, down the tunnel to the rock", "1 mouse=400,300,0\n4\n"},
    {"voxelcave", "turned west against the hand-set block",
     "1 mouse=400,300,0\n4\n40 Left\n10 Up\n"},
    {"voxelcave", "in the air under the vault", "1 mouse=400,300,0\n4\n1 Space\n2\n"},
    {"voxelcave", "at the ring's corner",
     "1 mouse=400,300,0\n4\n64 Up\n4 mouse=799,300,0\n1 mouse=730,300,0\n"
     "62 Up mouse=400,300,0\n"},
    {"sectorcast", "turned about in the room", "43 Left\n"},
    {"sectorcast", "looking down the stairs", "20 Up\n8 Right\n60 Up\n43 Left\n"},
    {"sectorcast", "from a ledge over the room", "25 Right\n30 Up\n43 Left\n"},
    {"sectorcast", "against a wall", "80 Up\n"},
    {"objectcast", "standing, wide columns", "40\n3 C\n"},
    {"objectcast", "looking up, turned", "40\n6 Q\n9 Right\n"},
    {"objectcast", "a short ray into the sky", "40\n2 L\n6 Q\n"},
    {"objectcast", "walked to a wall", "40\n120 Up\n"},
    // vectorcast: turned toward the curved wall and a pillar; a wall so near
    // that it fills the column; standing on the far wall (distance 0 there);
    // turned round, out through the opening with nothing ahead.
    {"vectorcast", "turned to the curved wall", "14 Up\n9 Left\n1\n"},
    {"vectorcast", "a wall filling the view", "34 Up\n1\n"},
    {"vectorcast", "standing on the far wall", "35 Up\n1\n"},
    {"vectorcast", "looking out of the opening", "14 Up\n32 Right\n1\n"},
    // bspcast: the start outside the gate; the gallery's view without the
    // plan overlay, and with outlined walls; turned against the gate.
    {"bspcast", "at the start", "2\n"},
    {"bspcast", "without the overlay", "110 Up\n40\n6 Right\n1 H\n2\n"},
    {"bspcast", "outlined walls", "110 Up\n40\n1 L\n2\n"},
    {"bspcast", "turned at the gate", "60 Up\n12 Left\n2\n"},
    // polycast: as it starts (a square room sampled every 3 pixels); eight
    // sides sampled every 5; the near line pushed out; taller walls; the near
    // line behind the eye, where edges beside the viewer are cast.
    {"polycast", "as it starts", "3\n"},
    {"polycast", "eight sides, every 5 pixels", "1 type=qqqqtt\n10\n"},
    {"polycast", "the near line pushed out", "1 type=eeeeee\n10\n"},
    {"polycast", "tall walls", "1 type=rrrrrrr\n10\n"},
    {"polycast", "the near line behind the eye", "1 type=dddg\n8\n"},
    {"voxelgrid", "over a dome, turned toward it", "25 Right\n10 Up\n1\n"},
    {"voxelgrid", "turned left and backed off", "20 Left\n3 Down\n1\n"},
    {"voxelgrid", "past the edge, jumped to 0", "17 Up\n1\n"},
    {"voxelmouse", "at rest before the mouse", "3\n"},
    {"voxelmouse", "eye raised, horizon low, turning",
     "1 mouse=400,300,0\n1 mouse=400,100,1\n2 mouse=700,420,0\n"},
    {"voxelmouse", "eye just over a dome top, every column painted to the top",
     "2 mouse=721,299,0\n1 mouse=399,0,0\n1 mouse=399,92,0\n1 mouse=399,380,1\n"
     "1 mouse=399,150,0\n"},
    {"voxelmouse", "far out at full speed", "1 mouse=400,300,0\n12 mouse=430,0,0\n"},
};

// How GoogleTest names a moment in its output.
void PrintTo(const Moment& m, std::ostream* out) {
    *out << m.program << ", " << m.what;
}

std::string describe(const plan::Run& r) {
    char line[200];
    std::snprintf(line, sizeof line, "rows %d-%d %s #%06X distance %g \"%s\" \"%s\"", r.first,
                  r.last, r.flat ? "flat" : "far", r.rgb, r.distance, r.what.data(),
                  r.detail.data());
    return line;
}

std::uint32_t shown(int x, int y) {
    const graphics::Rgb c = graphics::shown_rgb(x, y);
    return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
}

class Runs : public ::testing::TestWithParam<Moment> {};

TEST_P(Runs, CoverTheColumnOnceAndAgreeWithThePicture) {
    const Moment& m = GetParam();
    const castrun::Program* program = find(m.program);
    ASSERT_NE(program, nullptr) << m.program;
    const plan::Program* p = program->info->plan;
    ASSERT_NE(p, nullptr);
    if (p->runs == nullptr) GTEST_SKIP() << m.program << " names no runs yet";

    const fs::path docs = fs::path(CAST_SOURCE_DIR) / "docs";
    const std::string script =
        m.script != nullptr ? m.script : read_text(docs / (std::string(m.program) + ".script"));
    const fs::path saved = fs::current_path();
    if (std::string(m.program) == "bspcast")
        fs::current_path(fs::path(CAST_SOURCE_DIR) / "bspcast");
    plan::follow(p);
    plan::look(true);
    plan::capture_each_present(true, false);
    harness::run_program(program->run, script, -1, 1);
    plan::capture_each_present(false);  // the last page's trace is the live one again
    plan::look(false);
    fs::current_path(saved);

    auto runs = std::make_unique<plan::ColumnRuns>();
    int failures = 0, checked = 0;
    for (int column = 0; column < p->columns && failures < 5; ++column) {
        if (!p->runs(column, *runs)) continue;
        ++checked;
        SCOPED_TRACE(std::string(m.program) + ", " + m.what + ", column " + std::to_string(column));
        ASSERT_EQ(runs->rows, graphics::canvas.height);
        ASSERT_GE(runs->x, 0);
        ASSERT_LT(runs->x, graphics::canvas.width);
        int next = 0;  // the first row no run has covered yet
        bool column_failed = false;
        for (int k = 0; k < runs->count && !column_failed; ++k) {
            const plan::Run& r = runs->runs[static_cast<std::size_t>(k)];
            if (r.first != next || r.last < r.first) {
                ADD_FAILURE() << "run " << k << " " << describe(r) << ": expected one from row "
                              << next;
                column_failed = true;
                break;
            }
            EXPECT_NE(r.what[0], '\0') << "run " << k << " " << describe(r) << " is unnamed";
            if (r.flat) {
                for (int row = r.first; row <= r.last; ++row) {
                    if (shown(runs->x, row) != r.rgb) {
                        char seen[16];
                        std::snprintf(seen, sizeof seen, "#%06X", shown(runs->x, row));
                        ADD_FAILURE() << "run " << k << " " << describe(r) << ": row " << row
                                      << " shows " << seen;
                        column_failed = true;
                        break;
                    }
                }
            } else if (std::strncmp(r.what.data(), "under the view", 14) != 0) {
                // Not flat, so at a distance; only what a program writes
                // under its view (a help line) is neither.
                EXPECT_GE(r.distance, 0) << "run " << k << " " << describe(r);
            }
            next = r.last + 1;
        }
        if (!column_failed && next != runs->rows) {
            ADD_FAILURE() << "the runs end at row " << next - 1 << " of " << runs->rows;
            column_failed = true;
        }
        if (column_failed) ++failures;
    }
    EXPECT_GT(checked, 0) << "no column of the picture had runs to check";
}

INSTANTIATE_TEST_SUITE_P(Moments, Runs, ::testing::ValuesIn(moments), [](const auto& info) {
    std::string name = std::string(info.param.program) + "_" + info.param.what;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

}  // namespace

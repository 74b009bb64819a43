// objectcast: the built world and its cell rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas/canvas.h"
#include "graphics/memory/backend.h"
#include "graphics/window.h"
#include "harness.h"
#include "objectcast/objectcast.h"
#include "objectcast/trace.h"

namespace {

using namespace objectcast;

// Each Built runs build_world once on a fresh World, so a test that declares one starts from the
// built world and viewer, and changes it makes stay within that test.
struct Built {
    std::unique_ptr<World> world = std::make_unique<World>();
    Viewer viewer;
    Built() { build_world(*world, viewer); }
};

// ---------------------------------------------------------------- the world

TEST(World, MovingObjectsInScanOrder) {
    // Each row gives a moving object's cell (a, b) and its low, base and high heights; every
    // record is expected with speed 5 and a zero in its fifth place.
    struct Row {
        int a, b, low, base, high;
    };
    // The order is by b first, then by a within one b: row 11 holds a = 6, 7, 8 and row 18 holds a
    // = 4, 29, so a table filled in any other scan order fails here.
    const std::vector<Row> expected = {
        {21, 2, 120, 120, 900}, {26, 7, 70, 120, 600},   {26, 8, 70, 120, 600},
        {26, 9, 70, 120, 600},  {26, 10, 70, 120, 600},  {6, 11, 150, 150, 500},
        {7, 11, 120, 150, 500}, {8, 11, 120, 150, 500},  {29, 17, 10, 500, 900},
        {4, 18, 50, 50, 510},   {29, 18, 500, 500, 900}, {4, 19, 50, 50, 510},
        {29, 19, 200, 500, 900}};
    const Built built;
    const World& w = *built.world;
    // The 13 records sit at indices 1 to 13; index 0 and index 14 are checked to stay
    // default-constructed, so a shift by one in either direction shows.
    ASSERT_EQ(w.object_count, 13);
    EXPECT_EQ(w.object_table[0], MovingObject{});
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const Row& r = expected[k];
        // The fields follow MovingObject's declared order, with high before the zero and base
        // after it, unlike the order of the expected rows.
        const MovingObject want{r.a, r.b, r.low, r.high, 0, r.base, 5};
        EXPECT_EQ(w.object_table[k + 1], want) << "record " << k + 1;
        // The cell that marked an object must read as floor type 0 once the world is built.
        EXPECT_EQ(w.type_map[r.a][r.b], 0) << "marker left at record " << k + 1;
    }
    EXPECT_EQ(w.object_table[14], MovingObject{});
}

// Both start markers are cleared to floor, and the viewer ends up at 8 * 4096 = 32768 and 17 *
// 4096 = 69632, which is cell (8, 17), the marker that comes later in b-first scan order.
TEST(World, LaterStartMarkerWinsAndBothBecomeFloor) {
    const Built built;
    EXPECT_EQ(built.world->type_map[7][9], 0);
    EXPECT_EQ(built.world->type_map[8][17], 0);
    const Viewer& v = built.viewer;
    EXPECT_EQ(v.pos_x, 32768);
    EXPECT_EQ(v.pos_y, 69632);
    EXPECT_EQ(v.heading, 450);
    EXPECT_EQ(v.eye_level, -9600);
    EXPECT_EQ(v.fall_speed, 100);
    EXPECT_FALSE(v.airborne);
    EXPECT_EQ(v.horizon, 100);
    EXPECT_EQ(v.column_step, 2);
    EXPECT_EQ(v.ray_limit, 200);
    EXPECT_EQ(built.world->wave_phase, 0);
}

TEST(World, GridsTranscribedAsBuilt) {
    // Corners, the towers, the water and a few cells off the diagonals, so a
    // transposed or shifted table shows.
    struct Row {
        int a, b, type, colour, height;
    };
    // Cells where the row and column differ, such as (1, 30) and (30, 1), catch a transposed grid,
    // and neighbours such as (4, 27) and (5, 28) catch a shift.
    const std::vector<Row> cells = {
        {1, 1, 31, 63, 200},     {1, 30, 127, 127, 100}, {30, 1, 31, 232, 900},
        {30, 30, 127, 127, 100}, {4, 27, 0, 127, 901},   {5, 28, 0, 127, 901},
        {14, 5, -33, 31, 1},     {2, 21, 14, 127, 100},  {21, 2, 0, 44, 120},
        {23, 3, -41, 28, 120},   {24, 4, -44, 28, 120},  {7, 5, 5, 63, 150},
        {30, 7, 31, 72, 900},    {12, 16, 2, 63, 120},   {17, 1, 31, 44, 180}};
    const Built built;
    const World& w = *built.world;
    for (const Row& r : cells) {
        EXPECT_EQ(w.type_map[r.a][r.b], r.type) << r.a << "," << r.b;
        EXPECT_EQ(w.colour_map[r.a][r.b], r.colour) << r.a << "," << r.b;
        EXPECT_EQ(w.height_map[r.a][r.b], r.height) << r.a << "," << r.b;
    }
}

// The tables run to 409 at full scale: sin peaks at 450 and cos reaches -409 at 900, so 1800
// entries make a turn. The entry 225 shows the truncation: 409 times sin 45 degrees is about
// 289.2, which gives 289.
TEST(World, SineTablesTruncateTwice) {
    struct Row {
        int i, sin, cos;
    };
    const Built built;
    for (const Row& r : std::vector<Row>{{0, 0, 409},
                                         {1, 1, 409},
                                         {225, 289, 289},
                                         {450, 409, 0},
                                         {900, 0, -409},
                                         {1350, -409, 0},
                                         {1795, -7, 409}}) {
        EXPECT_EQ(built.world->sin_table[r.i], r.sin) << r.i;
        EXPECT_EQ(built.world->cos_table[r.i], r.cos) << r.i;
    }
}

// The components are 6-bit values up to 63. The rows marked one short of 40 check that those ramps
// truncate rather than round.
TEST(World, RampPalette) {
    struct Row {
        int i;
        Rgb6 rgb;
    };
    for (const Row& r : std::vector<Row>{
             {0, {0, 0, 0}},      {6, {42, 21, 0}},    {15, {63, 63, 63}},
             {16, {0, 0, 4}},     {31, {0, 0, 63}},    {46, {0, 60, 0}},
             {88, {36, 0, 36}},   {89, {39, 0, 39}},  // one short of 40
             {90, {44, 0, 44}},   {96, {4, 2, 0}},     {111, {63, 32, 0}},
             {112, {4, 4, 4}},    {131, {25, 25, 25}}, {132, {27, 27, 27}},
             {143, {43, 43, 43}}, {144, {2, 2, 4}},    {217, {39, 20, 39}},  // one short of 40
             {218, {44, 22, 44}}, {232, {36, 36, 0}},  {240, {45, 45, 45}},
             {252, {58, 58, 58}}, {255, {63, 63, 63}}}) {
        EXPECT_EQ(ramp_palette[static_cast<std::size_t>(r.i)], r.rgb) << r.i;
    }
}

// t, h and c are the cell's type, height and colour; fx and fy are the position inside the cell;
// the last two fields are the expected surface.
struct ShapeCase {
    const char* what;
    int t, h, c, fx, fy, phase;
    int height, colour;
};

// Several pairs of cases sit on either side of a bound, so a < that became <= would show. Examples
// are plate x 1000 against 2000, type 3 y 999 against 1000, and wave phase 8000 wrapping.
TEST(World, ShapeCell) {
    const std::vector<ShapeCase> cases = {
        {"tower corner block", 0, 901, 127, 3600, 3600, 0, 401, 127},
        {"tower front", 0, 901, 127, 3600, 3400, 0, 901, 31},
        {"tower side", 0, 901, 127, 3400, 3600, 0, 901, 127},
        {"tower rule on a wall type", 127, 901, 127, 3600, 3600, 0, 401, 127},
        {"wall gets no type rule", 31, 200, 63, 2048, 2048, 0, 200, 63},
        {"plain floor", 0, 120, 44, 2048, 2048, 0, 120, 44},
        {"plate, low region", 1, 120, 47, 2000, 2000, 0, 170, 124},
        {"plate, high region", 1, 120, 47, 2000, 1200, 0, 220, 127},
        {"plate, boundary excluded", 1, 120, 47, 1000, 2000, 0, 120, 47},
        {"type 2 front", 2, 120, 63, 100, 999, 0, 420, 124},
        {"type 3 front", 3, 120, 63, 100, 999, 0, 420, 127},
        {"type 3 behind", 3, 120, 63, 100, 1000, 0, 120, 63},
        {"type 4 back", 4, 120, 63, 100, 3501, 0, 220, 124},
        {"slab 5 patch", 5, 150, 63, 700, 700, 0, 200, 0},
        {"slab 5 middle", 5, 150, 63, 2000, 2000, 0, 200, 45},
        {"slab 5 front rim", 5, 150, 63, 2000, 400, 0, 210, 110},
        {"slab 5 side rim before patch", 5, 150, 63, 3600, 3800, 0, 210, 110},
        {"slab 5 back patch", 5, 150, 63, 600, 3800, 0, 200, 0},
        {"slab 6 back rim", 6, 150, 63, 700, 3600, 0, 210, 110},
        {"slab 6 front patch", 6, 150, 63, 700, 200, 0, 200, 0},
        {"slab 6 inner patch", 6, 150, 63, 3200, 3200, 0, 200, 0},
        {"bump 7 top", 7, 400, 31, 2048, 0, 0, 450, 31},
        {"dip -7", -7, 400, 31, 2048, 0, 0, 350, 31},
        {"bump 8 along y", 8, 400, 31, 0, 2048, 0, 450, 31},
        {"wave 9 sinks in its second half", 9, 70, 79, 4000, 0, 2000, 21, 79},
        {"wave 9 wraps at 8191", 9, 70, 79, 4000, 0, 8000, 80, 79},
        {"wave -10", -10, 70, 79, 0, 2048, 4096, 70 + 50, 79},
        {"gentle ramp 11", 11, 120, 44, 4095, 0, 0, 201, 44},
        {"gentle ramp 13 at its foot", 13, 120, 44, 0, 0, 0, 201, 44},
        {"steep ramp -14", -14, 200, 44, 0, 100, 0, 399, 44},
        {"stripe -30", -30, 120, 44, 0, 2000, 0, 120, 111},
        {"stripe -31 outside", -31, 120, 44, 0, 2000, 0, 120, 44},
        {"double wave -32", -32, 100, 47, 2048, 2048, 0, 200, 43},
        {"water -33", -33, 100, 31, 2048, 2048, 0, 0, 27},
        {"water -33 masked by 4095", -33, 100, 31, 0, 0, 2048, 0, 27},
        {"double wave -34", -34, 70, 31, 1024, 0, 1024, 70 + 63 - 106, 27},
        {"pyramid -41", -41, 120, 28, 2000, 1000, 0, 120 + 100 + 50, 28},
        {"pyramid apex -44", -44, 120, 28, 0, 0, 0, 120 + 408, 28},
        {"pyramid -43", -43, 120, 28, 1000, 4000, 0, 120 + 4 + 50, 28},
        {"unlisted type below 16", -20, 120, 44, 2048, 2048, 0, 120, 44},
        {"blocker below -128", -200, 120, 44, 2048, 2048, 0, 120, 44}};
    // Each case calls shape_cell on its own. No World is involved, so the cases share no state.
    for (const ShapeCase& s : cases) {
        const Surface got = shape_cell(s.t, s.h, s.c, s.fx, s.fy, s.phase);
        EXPECT_EQ(got.height, s.height) << s.what;
        EXPECT_EQ(got.colour, s.colour) << s.what;
    }
}

// Plain ground stands at -10 H - 500. For H = 120 that is -1700, and for the start cell's 400 it
// is -4500. Shaped types add their own offsets, while plates, slabs and towers use the plain
// level.
TEST(World, StandingLevel) {
    struct Row {
        const char* what;
        int t, H, fx, fy, phase, level;
    };
    const std::vector<Row> rows = {
        {"plain floor", 0, 120, 100, 100, 0, -1700},
        {"start cell", 0, 400, 0, 0, 0, -4500},
        {"raised plate stands plain", 1, 120, 2000, 2000, 0, -1700},
        {"slab stands plain", 5, 150, 2000, 2000, 0, -2000},
        {"tower stands plain", 0, 901, 3600, 3600, 0, -9510},
        {"bump 7 top", 7, 400, 2048, 0, 0, -5000},
        {"dip -8 bottom", -8, 400, 0, 2048, 0, -4000},
        {"wave 10 through the phase", 10, 70, 0, 0, 2048, -1700},
        {"gentle ramp 12", 12, 120, 0, 4095, 0, -1700 - 810},
        {"steep ramp -13", -13, 120, 0, 0, 0, -1700 - 2040},
        {"double wave -32", -32, 100, 0, 2048, 0, -1000},
        {"water at rest", -33, 100, 0, 0, 0, 0},
        {"water lifted", -33, 100, 2048, 0, 0, -1000},
        {"water sunk", -33, 100, 0, 2048, 0, 1000},
        {"double wave -34", -34, 70, 2048, 2048, 2048, -700 + 0 - 1500 - 500},
        {"pyramid -41", -41, 120, 3000, 1000, 0, -1200 + 20000 - 500},
        {"pyramid -42", -42, 120, 0, 0, 0, -1200 + 40960 - 500},
        {"pyramid -43", -43, 120, 0, 0, 0, -1200 - 40960 - 500},
        {"pyramid -44", -44, 120, 1000, 3000, 0, -1200 + 20000 - 500}};
    for (const Row& r : rows) {
        EXPECT_EQ(standing_level(r.t, r.H, r.fx, r.fy, r.phase), r.level) << r.what;
    }
}

// The bounds are checked on both sides: types from 16 upward and below -128 are solid, and 15 and
// -128 are not.
TEST(World, SolidTypes) {
    for (int t : {16, 31, 127, -129, -200}) EXPECT_TRUE(is_solid(t)) << t;
    for (int t : {15, 14, 0, -1, -44, -128}) EXPECT_FALSE(is_solid(t)) << t;
}

// The first update lifts object 1 at (21, 2) from its base of 120 to 125. Going from 120 to 900 in
// steps of 5 takes (900 - 120) / 5 = 156 updates, and the speed turns to -5 on the update that
// reaches 900.
TEST(World, ObjectSweepsBetweenItsEnds) {
    Built built;
    World& w = *built.world;
    update_objects(w);
    EXPECT_EQ(w.height_map[21][2], 125);
    // 120 up to 900 in steps of 5, turning on the frame it reaches 900.
    int frames = 1;
    // The cap of 1000 frames makes an object that never reaches its end fail the count instead of
    // hanging the test.
    while (w.height_map[21][2] < 900 && frames < 1000) {
        update_objects(w);
        ++frames;
    }
    EXPECT_EQ(frames, 156);
    EXPECT_EQ(w.object_table[1].speed, -5);
    update_objects(w);
    EXPECT_EQ(w.height_map[21][2], 895);
    // The frame count carries on from the climb but is not checked again. Only the turn back to +5
    // at 120 and the next height of 125 are asserted.
    while (w.height_map[21][2] > 120 && frames < 1000) {
        update_objects(w);
        ++frames;
    }
    EXPECT_EQ(w.object_table[1].speed, 5);
    update_objects(w);
    EXPECT_EQ(w.height_map[21][2], 125);
}

TEST(World, ObjectWithEqualEndsFlipsTwiceAtThatHeight) {
    // low = high = base = 200: at 200 both end tests flip the speed, so the
    // object passes through 200 and turns only 5 beyond it on either side.
    auto w = std::make_unique<World>();
    // A bare World with one record at index 1 keeps other objects out of the test, and the height
    // map at (5, 5) is set only by update_objects.
    w->object_count = 1;
    w->object_table[1] = {5, 5, 200, 200, 0, 200, 5};
    struct Row {
        int height, speed;
    };
    // Each update checks the height, then the speed. At 205, above high, the speed turns to -5. At
    // 200 the two flips cancel and -5 stays. At 195 the speed turns to +5, at 200 +5 stays, and at
    // 205 it turns again.
    for (const Row& r : std::vector<Row>{{205, -5}, {200, -5}, {195, 5}, {200, 5}, {205, -5}}) {
        update_objects(*w);
        EXPECT_EQ(w->height_map[5][5], r.height);
        EXPECT_EQ(w->object_table[1].speed, r.speed);
    }
}

}  // namespace

// What render_view did in the last frame it traced: for every wall, the part
// left after the near, far and side cuts and the columns it covered; the
// walls in the order they were painted; the node of each partition visited.
// Recorded where the renderer computes each value, for the plan
// (bspcast/plan.cpp) and castrun --trace. Sized once for the largest frame.
#pragma once

#include <array>
#include <cstdint>

#include "bspcast/bspcast.h"
#include "graphics/plan/plan.h"

namespace bspcast {

// How far a wall came through the clipping and projection.
enum class Stage : std::uint8_t {
    behind,   // wholly in front of the near plane y = -1 (behind the eye)
    beyond,   // wholly beyond the far plane y = -600
    outside,  // both ends beyond the same edge of the field of view
    narrow,   // projected narrower than half a column
    visible,  // projected to columns sx1..sx2
};

// A wall in view space (the viewer at the origin looking along -y) as each
// cut left it; t is the parameter along the whole wall, 0 at (x1, y1).
struct TracedWall {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // its ends in view space
    double t1 = 0, t2 = 0;                  // the part the map gives
    double near_t1 = 0, near_t2 = 0;        // left by the near cut,
    double near_ya = 0, near_yb = 0;        // with the depths of its ends
    double far_t1 = 0, far_t2 = 0;          // left by the far cut
    double far_ya = 0, far_yb = 0;
    double side_t1 = 0, side_t2 = 0;        // left by the side cuts:
    double xa = 0, ya = 0, xb = 0, yb = 0;  // the ends projected
    double sx1 = 0, sx2 = 0;                // its columns, sx1 <= sx2
    Stage stage = Stage::behind;
    // Set to -1 (not drawn, no column) as each frame starts: the tables are
    // all zero to begin with, and take no room in the program file.
    std::int16_t order = 0;                          // its place in the drawing order; -1 not drawn
    std::int16_t first_column = 0, last_column = 0;  // columns of the view it painted
};

// A run of rows one wall painted in one column: first_row..last_row.
struct TracedPaint {
    std::int16_t column = 0, wall = 0, first_row = 0, last_row = 0;
};

// A node of the tree as the walk met it.
struct TracedNode {
    std::int16_t node = 0, wall = 0;
    bool viewer_on_left = false;  // its right subtree was drawn first
};

// The viewer a frame was drawn for, as far as the plan needs it (all zero to
// begin with, unlike a Viewer).
struct TracedViewer {
    double pos_x = 0, pos_y = 0;
    std::int16_t view_angle = 0;
    double eye_z = 0;
    bool show_map = false;          // the plan overlay was drawn over the view
    std::int16_t outline_mode = 0;  // 1: walls as outlines
};

struct Trace {
    // Every wall paints at most every column once; the walk meets each
    // node once.
    static constexpr int max_paints = max_walls * screen_w;

    const Map* map = nullptr;  // the map traced; nullptr until a frame is
    TracedViewer viewer;       // the viewer that frame was drawn for
    long frames = 0;
    std::int16_t wall_count = 0;
    std::array<TracedWall, max_walls> walls{};
    graphics::plan::List<std::int16_t, max_walls> order;   // the walls in drawing order
    graphics::plan::List<TracedNode, max_walls> nodes;     // the nodes in the order visited
    graphics::plan::List<TracedPaint, max_paints> paints;  // in the order painted
    int current = 0;                                       // the wall being projected or painted

    // Some node, wall or paint was left out (a list was full).
    bool cut() const { return nodes.cut || order.cut || paints.cut; }

    // The trace points, one line each in the renderer.
    void start(const Map& m, const Viewer& v) {
        map = &m;
        viewer = {v.pos_x, v.pos_y, v.view_angle, v.eye_z, v.show_map, v.outline_mode};
        ++frames;
        wall_count = m.wall_count;
        order.clear();
        nodes.clear();
        paints.clear();
    }
    void wall(int w, const ViewWall& v) {
        current = w;
        TracedWall& t = walls[static_cast<std::size_t>(w)];
        t = TracedWall{};
        t.x1 = v.x1;
        t.y1 = v.y1;
        t.x2 = v.x2;
        t.y2 = v.y2;
        t.t1 = v.t1;
        t.t2 = v.t2;
        t.order = t.first_column = t.last_column = -1;
    }
    void near(double t1, double t2, double ya, double yb) {
        TracedWall& w = walls[static_cast<std::size_t>(current)];
        w.near_t1 = t1;
        w.near_t2 = t2;
        w.near_ya = ya;
        w.near_yb = yb;
        w.stage = Stage::beyond;
    }
    void far(double t1, double t2, double ya, double yb) {
        TracedWall& w = walls[static_cast<std::size_t>(current)];
        w.far_t1 = t1;
        w.far_t2 = t2;
        w.far_ya = ya;
        w.far_yb = yb;
        w.stage = Stage::outside;
    }
    void sides(double t1, double t2, double xa, double ya, double xb, double yb) {
        TracedWall& w = walls[static_cast<std::size_t>(current)];
        w.side_t1 = t1;
        w.side_t2 = t2;
        w.xa = xa;
        w.ya = ya;
        w.xb = xb;
        w.yb = yb;
        w.stage = Stage::narrow;
    }
    void screen(double sx1, double sx2) {
        TracedWall& w = walls[static_cast<std::size_t>(current)];
        w.sx1 = sx1;
        w.sx2 = sx2;
        w.stage = Stage::visible;
    }
    void node(int k, int w, bool on_left) {
        nodes.push({static_cast<std::int16_t>(k), static_cast<std::int16_t>(w), on_left});
    }
    void draw(int w) {
        current = w;
        walls[static_cast<std::size_t>(w)].order = static_cast<std::int16_t>(order.count);
        order.push(static_cast<std::int16_t>(w));
    }
    // Rows ytop + 1 .. ytop + h of column col.
    void paint(int col, int ytop, int h) {
        if (col < 0 || col >= screen_w || h <= 0) return;
        if (!paints.push({static_cast<std::int16_t>(col), static_cast<std::int16_t>(current),
                          static_cast<std::int16_t>(ytop + 1),
                          static_cast<std::int16_t>(ytop + h)}))
            return;
        TracedWall& w = walls[static_cast<std::size_t>(current)];
        if (w.first_column < 0) w.first_column = static_cast<std::int16_t>(col);
        w.last_column = static_cast<std::int16_t>(col);
    }
};

// The trace the frame loop hands render_view while someone looks.
Trace& frame_trace();

// The plan and the trace as JSON (bspcast/plan.cpp).
extern const graphics::plan::Program plan_program;

}  // namespace bspcast

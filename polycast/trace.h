// What render_view did in the last frame it traced, edge by edge: each edge,
// its part left after the near-line clip, the screen columns cast for it and
// what each column's ray met, recorded where the renderer computes them, for
// the plan (polycast/plan.cpp) and castrun --trace. Sized once for the
// largest frame.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/plan/plan.h"
#include "polycast/polycast.h"

namespace polycast {

struct TracedEdge {
    Point a, b;             // the edge as the ring gives it
    bool visible = false;   // some part lies at the near distance or beyond
    Edge clipped{};         // that part
    double s1 = 0, s2 = 0;  // the screen columns cast: s1 up to s2, limited to the window
    std::int32_t first_x = -1, last_x = -1;  // the first and last pixel column drawn
    std::int32_t drawn = 0;                  // columns drawn
};

// A pixel column's wall sample: which edge painted it and what its ray met.
struct TracedColumn {
    std::int16_t edge = -1;      // -1: no wall was drawn in this column
    double t = 0;                // depth / focal where the ray met the edge
    double u = 0;                // along the edge, 0..32
    double top = 0, bottom = 0;  // the rows drawn, top up to bottom
};

struct Trace {
    static constexpr int max_columns = 1024;  // the widest window

    bool traced = false;
    Room room;
    Screen screen;
    Pens pens;                                          // the plan view's pens
    graphics::plan::List<TracedEdge, max_sides> edges;  // one a side of the ring: never full
    std::array<TracedColumn, max_columns> columns{};
    bool columns_cut = false;  // a column beyond max_columns was left out

    // The trace points, one line each in the renderer.
    void start(const Room& r, const Screen& s, const Pens& p) {
        traced = true;
        room = r;
        screen = s;
        pens = p;
        edges.clear();
        columns_cut = false;
        columns.fill({});
    }
    void edge(Point a, Point b) { edges.push({.a = a, .b = b}); }
    void clip(const Edge& visible) {
        TracedEdge& e = edges.back();
        e.visible = true;
        e.clipped = visible;
    }
    void span(const Span& s) {
        TracedEdge& e = edges.back();
        e.s1 = s.s1;
        e.s2 = s.s2;
    }
    void column(int x, const WallColumn& c) {
        TracedEdge& e = edges.back();
        if (e.first_x < 0) e.first_x = x;
        e.last_x = x;
        ++e.drawn;
        if (x < 0 || x >= max_columns) {
            columns_cut = true;
            return;
        }
        columns[static_cast<std::size_t>(x)] = {static_cast<std::int16_t>(edges.count - 1), c.t,
                                                c.u, c.top, c.bottom};
    }
};

// The trace the frame loop hands render_view while someone looks; the plan
// reads it. One per process, like the window.
Trace& frame_trace();

// The plan drawn from the trace, and the trace as JSON (polycast/plan.cpp).
extern const graphics::plan::Program plan_program;

}  // namespace polycast

// What render_view did in the last frame it traced, column by column: each
// value recorded where the renderer computes it, for the plan
// (vectorcast/plan.cpp) and castrun --trace.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/plan/plan.h"
#include "vectorcast/vectorcast.h"

namespace vectorcast {

struct TracedColumn {
    int angle = 0;           // the ray's angle, units of 2048 a turn, before wrapping
    int segment = -1;        // the segment it met nearest ahead, -1 for none
    double hx = 0, hy = 0;   // where it met it
    int texture = 0, u = 0;  // that segment's texture and the texture column
    double dist = 0;         // along the heading; 0 when it met nothing
    double top = 0, h = 0;   // ceiling rows up to top, wall below it while < top + h, then floor
};

struct Trace {
    const World* world = nullptr;  // the world traced; nullptr until a frame is
    Viewer viewer;                 // the viewer that frame was drawn for
    long frames = 0;
    std::array<TracedColumn, columns> column{};
    int current = 0;

    // The trace points, one line each in the renderer.
    void start(const World& w, const Viewer& v) {
        world = &w;
        viewer = v;
        ++frames;
    }
    void ray(int x, int angle) {
        current = x;
        column[static_cast<std::size_t>(x)] = {.angle = angle};
    }
    void nearer(int segment) { column[static_cast<std::size_t>(current)].segment = segment; }
    void hit(double hx, double hy, int texture, int u, double dist) {
        TracedColumn& c = column[static_cast<std::size_t>(current)];
        c.hx = hx;
        c.hy = hy;
        c.texture = texture;
        c.u = u;
        c.dist = dist;
    }
    void span(double top, double h) {
        column[static_cast<std::size_t>(current)].top = top;
        column[static_cast<std::size_t>(current)].h = h;
    }
};

// The trace the frame loop hands render_view while someone looks.
Trace& frame_trace();

// The plan and the trace as JSON (vectorcast/plan.cpp).
extern const graphics::plan::Program plan_program;

}  // namespace vectorcast

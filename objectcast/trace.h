// What render_view did in the last frame it traced, ray by ray: the samples
// each ray took, the rows each one painted and how the ray ended, recorded
// where the renderer computes them, for the plan (objectcast/plan.cpp) and
// castrun --trace. Sized once for the largest frame.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/plan/plan.h"
#include "objectcast/objectcast.h"

namespace objectcast {

// One step of a ray: where it stood, the surface drawn there and, when it
// painted, the block rows y1 (near, lower) to y2 (far) in colour c.
struct TracedSample {
    std::int32_t x = 0, y = 0;    // 1/4096 cell units
    std::int32_t step = 0;        // step_count: the distance in steps
    std::int32_t height = 0;      // the surface's drawn height there
    std::int16_t y1 = 0, y2 = 0;  // rows painted (unclipped); only when painted
    std::uint8_t colour = 0;      // the shaded colour painted
    bool painted = false;
};

// How a ray ended.
enum class Close : std::uint8_t {
    wall,   // a wall's cell: its backdrop face closes the column
    top,    // the painted part reached the top of the view
    limit,  // the ray length ran out: sky
};

struct TracedRay {
    std::int32_t column = 0, right = 0;  // block columns column..right
    std::int32_t offset = 0;             // from the heading, 1/1800 turn
    std::int32_t dx = 0, dy = 0;         // each step subtracts these
    std::int32_t first = 0, count = 0;   // its samples: Trace::samples[first ... first + count)
    bool cut = false;                    // the frame's list was full before it ended
    Close close = Close::limit;
    std::int32_t wall_colour = 0;           // the backdrop's colour (shaded wall, ramp top or sky)
    std::int32_t sky_y1 = -1, sky_y2 = -1;  // rows of sky (-1, -1: none)
    std::int32_t back_y1 = -1, back_y2 = -1;  // rows of the backdrop (-1, -1: none)
    // Which boxes closed the column: the sky over the backdrop, or the sky alone
    // (rows sky_y1..sky_y2), or neither (painted to the top).
    bool sky_box = false, back_box = false;
};

struct Trace {
    static constexpr int max_samples_per_ray = 256;  // the ray length is at most 250 steps
    static constexpr int max_samples = view_columns * max_samples_per_ray;

    bool traced = false;
    World world;    // the world as this frame drew it (objects and waves move after)
    Viewer viewer;  // the viewer it was drawn for
    graphics::plan::List<TracedRay, view_columns> rays;  // a ray a column at most
    // cut: some ray's samples were left out
    graphics::plan::List<TracedSample, max_samples> samples;

    // The trace points, one line each in the renderer.
    void start(const World& w, const Viewer& v) {
        traced = true;
        world = w;
        viewer = v;
        rays.clear();
        samples.clear();
    }
    void ray(std::int32_t column, std::int32_t right, std::int32_t offset, std::int32_t dx,
             std::int32_t dy) {
        rays.push({.column = column,
                   .right = right,
                   .offset = offset,
                   .dx = dx,
                   .dy = dy,
                   .first = samples.count});
    }
    TracedRay& current() { return rays.back(); }
    void sample(std::int32_t x, std::int32_t y, std::int32_t step, std::int32_t height) {
        TracedRay& r = current();
        if (!samples.push({.x = x, .y = y, .step = step, .height = height})) {
            r.cut = true;
            return;
        }
        ++r.count;
    }
    void paint(std::int32_t y1, std::int32_t y2, std::int32_t c) {
        TracedRay& r = current();
        if (r.cut) return;
        TracedSample& s = samples.back();
        s.painted = true;
        s.y1 = static_cast<std::int16_t>(y1);
        s.y2 = static_cast<std::int16_t>(y2);
        s.colour = static_cast<std::uint8_t>(c);
    }
    void close(Close how) { current().close = how; }
    void backdrop(std::int32_t sky_y1, std::int32_t sky_y2, std::int32_t back_y1,
                  std::int32_t back_y2, std::int32_t c) {
        TracedRay& r = current();
        r.sky_y1 = sky_y1;
        r.sky_y2 = sky_y2;
        r.back_y1 = back_y1;
        r.back_y2 = back_y2;
        r.wall_colour = c;
        r.sky_box = true;
        r.back_box = sky_y1 == -1;  // the sky alone starts on row 0
    }
};

// The trace the frame loop hands render_view while someone looks; the plan
// reads it. One per process, like the window.
Trace& frame_trace();

// How many steps along its ray window row `row` of block column x met what
// painted it in the last frame traced (the slice draws its line to there):
// a box's top or face, the backdrop, the sky at the slice's far edge; -1 for
// a row nothing painted, or none traced.
double row_meets(int x, int row);

// The plan drawn from the trace, and the trace as JSON (objectcast/plan.cpp).
extern const graphics::plan::Program plan_program;

}  // namespace objectcast

// What render_view did in the last frame it traced: for each column, the
// sectors its ray crossed, the wall or portal where it left each, and the
// floor rows each painted. Recorded where the renderer computes each value,
// for the plan (sectorcast/plan.cpp) and castrun --trace.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/plan/plan.h"
#include "sectorcast/sectorcast.h"

namespace sectorcast {

// A sector a ray crossed.
struct TracedVisit {
    std::int32_t sector = 0;
    std::int32_t wall = -1;            // where the ray left it (index of its walls), -1: none met
    std::int32_t next = 0;             // the sector behind that wall when the ray went on, else 0
    double dist = 0;                   // of that wall along the heading (2000 when none met)
    std::int32_t floor_rows_down = 0;  // its floor's top edge, rows below the horizon
    std::int32_t clip = 0;             // the clip when it was painted (rows below the horizon)
};

struct TracedColumn {
    std::int32_t angle = 0;  // the ray's angle, units of 1280 a turn
    std::int32_t first_visit = 0, visit_count = 0;
    bool visits_cut = false;  // the frame's list of visits was full before it ended
};

struct Trace {
    // A ray crosses at most 23 sectors (22 portals, then a solid wall).
    static constexpr int max_visits = columns * (sector_count + 1);

    const World* world = nullptr;  // the world traced; nullptr until a frame is
    Viewer viewer;                 // the viewer that frame was drawn for
    long frames = 0;
    std::array<TracedColumn, columns> column{};
    graphics::plan::List<TracedVisit, max_visits> visits;  // cut: some ray's visits were left out
    int current = 0;

    // The trace points, one line each in the renderer.
    void start(const World& w, const Viewer& v) {
        world = &w;
        viewer = v;
        ++frames;
        visits.clear();
    }
    void ray(int x, std::int32_t angle) {
        current = x;
        column[static_cast<std::size_t>(x)] = {.angle = angle, .first_visit = visits.count};
    }
    void visit(std::int32_t sector, std::int32_t wall, double dist) {
        TracedColumn& c = column[static_cast<std::size_t>(current)];
        if (!visits.push({.sector = sector, .wall = wall, .dist = dist})) {
            c.visits_cut = true;
            return;
        }
        ++c.visit_count;
    }
    TracedVisit* last() {
        const TracedColumn& c = column[static_cast<std::size_t>(current)];
        return c.visit_count == 0 || c.visits_cut ? nullptr
                                                  : &visits[c.first_visit + c.visit_count - 1];
    }
    void floor(std::int32_t rows_down, std::int32_t clip) {
        if (TracedVisit* v = last()) {
            v->floor_rows_down = rows_down;
            v->clip = clip;
        }
    }
    void portal(std::int32_t next) {
        if (TracedVisit* v = last()) v->next = next;
    }
};

// The trace the frame loop hands render_view while someone looks.
Trace& frame_trace();

// The plan and the trace as JSON (sectorcast/plan.cpp).
extern const graphics::plan::Program plan_program;

}  // namespace sectorcast

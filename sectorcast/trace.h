// What render_view did in the last frame it traced: for each column, the
// sectors its ray crossed, the wall or portal where it left each, the floor
// and riser rows each painted, and how the ceiling and the closing wall
// filled the rest. Recorded where the renderer computes each value,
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
    bool floor = false;                // the two above were traced (a row was found)
    bool riser = false;                // the riser of `next`'s floor was traced (at a portal):
    std::int32_t riser_rows_down = 0;  //   its top edge, rows below the horizon,
    std::int32_t riser_clip = 0;       //   and the clip then (it paints when top <= clip)
};

// How a column's top was filled once the walk ended.
enum class Closing : std::uint8_t {
    none,     // not traced
    ceiling,  // the ceiling down to the wall, the wall down to the clip
    touching  // a distance too small for a row: all above the clip is wall
};

struct TracedColumn {
    std::int32_t angle = 0;  // the ray's angle, units of 1280 a turn
    std::int32_t first_visit = 0, visit_count = 0;
    bool visits_cut = false;  // the frame's list of visits was full before it ended
    Closing closing = Closing::none;
    std::int32_t ceiling_rows_up = 0;  // the ceiling's lowest edge, rows above the horizon
    std::int32_t closing_clip = 0;     // the clip when the column's top was filled
    double wall_slope = 0;             // the slope that chose the closing wall's grey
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
            v->floor = true;
        }
    }
    void riser(std::int32_t rows_down, std::int32_t clip) {
        if (TracedVisit* v = last()) {
            v->riser_rows_down = rows_down;
            v->riser_clip = clip;
            v->riser = true;
        }
    }
    void close(Closing how, std::int32_t ceiling_rows_up, std::int32_t clip, double slope) {
        TracedColumn& c = column[static_cast<std::size_t>(current)];
        c.closing = how;
        c.ceiling_rows_up = ceiling_rows_up;
        c.closing_clip = clip;
        c.wall_slope = slope;
    }
    void portal(std::int32_t next) {
        if (TracedVisit* v = last()) v->next = next;
    }
};

// The trace the frame loop hands render_view while someone looks.
Trace& frame_trace();

// How far along the heading window row `row` of column x's line met what
// painted it in the last frame traced (the slice draws it to there): a
// floor or the ceiling where the row's line meets its height, a riser or
// wall where it stands; -1 for a row below the view, or none traced.
double row_meets(int x, int row);

// The plan and the trace as JSON (sectorcast/plan.cpp).
extern const graphics::plan::Program plan_program;

}  // namespace sectorcast

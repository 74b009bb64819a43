// sectorcast's plan: the sectors from above with their floor heights, solid
// walls bright and portals dim, each ray drawn to the wall that closed it
// with the portals it crossed marked; the probe's sectors listed in order.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "graphics/plan/plan.h"
#include "sectorcast/sectorcast.h"
#include "sectorcast/trace.h"

namespace sectorcast {

Trace& frame_trace() {
    static Trace trace;
    return trace;
}

namespace {

using graphics::plan::Canvas;
using graphics::plan::Point;
using graphics::plan::Settings;
using graphics::plan::View;
namespace colour = graphics::plan::colour;

View whole_view(const World& world, const Viewer& v, int size) {
    double left = v.pos_x, right = v.pos_x, top = v.pos_y, bottom = v.pos_y;
    for (int s = 1; s <= sector_count; ++s) {
        const Sector& sector = world.sectors[static_cast<std::size_t>(s)];
        for (int j = 0; j < sector.wall_count; ++j) {
            const Wall& w = sector.walls[static_cast<std::size_t>(j)];
            left = std::min({left, double(w.x1), double(w.x2)});
            right = std::max({right, double(w.x1), double(w.x2)});
            top = std::min({top, double(w.y1), double(w.y2)});
            bottom = std::max({bottom, double(w.y1), double(w.y2)});
        }
    }
    const double across = std::max(right - left, bottom - top) * 1.1 + 20;
    // y grows up the plan, so that the picture's left columns are on the left.
    return graphics::plan::view_around((left + right) / 2, (top + bottom) / 2, across, size, false);
}

// The point of the ray at angle c (units of 1280 a turn) that lies `dist`
// along the viewer's heading.
Point along(const Viewer& v, std::int32_t c, double dist) {
    const double dx = std::cos(c * angle_unit), dy = std::sin(c * angle_unit);
    const double a = v.view_angle * angle_unit;
    const double t = dist / (dx * std::cos(a) + dy * std::sin(a));
    return {v.pos_x + dx * t, v.pos_y + dy * t};
}

void draw_ray(Canvas& canvas, const View& view, const Trace& trace, int x,
              graphics::plan::Role role, bool full) {
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    const Viewer& v = trace.viewer;
    if (c.visit_count == 0) return;
    const TracedVisit& last = trace.visits[c.first_visit + c.visit_count - 1];
    const Point end = along(v, c.angle, last.dist);
    canvas.line(view.at(v.pos_x, v.pos_y), view.at(end.x, end.y), role);
    for (int k = 0; k < c.visit_count; ++k) {
        const TracedVisit& visit = trace.visits[c.first_visit + k];
        const Point p = along(v, c.angle, visit.dist);
        if (visit.next != 0)
            canvas.marker(view.at(p.x, p.y), full ? 2 : 1, graphics::plan::Role::crossing);
    }
    if (full) {
        canvas.mark(view.at(end.x, end.y), graphics::plan::Role::probe);
    } else {
        canvas.mark(view.at(end.x, end.y), graphics::plan::Role::hit);
    }
}

// The window's rows: the view's 200 rows of big pixels cover pixel rows
// 0..400, and the rows below stay as the page was cleared.
constexpr int window_rows = 480;
constexpr int horizon_row = 100;  // the view's row level with the eye

// What painted rows of a column, in the order painted: a span of big rows
// (draw_span's, cut to the view) in one colour, and where it came from.
struct Paint {
    enum Kind : std::uint8_t { floor, riser, ceiling, wall, touching } kind = floor;
    std::int32_t top = 0, bottom = -1;  // big rows, both included
    std::int32_t colour = 0;
    const TracedVisit* visit = nullptr;  // the sector it was painted in
};

// The spans a column painted, bottom up as the renderer painted them, from
// its trace: each sector's floor and the riser at its portal under the clip,
// then the ceiling and the closing wall above it. Answers how many.
int paints_of(const Trace& trace, const TracedColumn& c, std::array<Paint, 64>& out) {
    int count = 0;
    const auto add = [&](Paint::Kind kind, std::int32_t top, std::int32_t bottom,
                         std::int32_t colour, const TracedVisit* visit) {
        top = std::max(top, 0);
        bottom = std::min(bottom, rows - 1);
        if (top <= bottom && count < static_cast<int>(out.size()))
            out[static_cast<std::size_t>(count++)] = {kind, top, bottom, colour, visit};
    };
    // A strip whose top edge lies rows_down below the horizon paints only
    // when that edge is not below the clip, down to the clip.
    const auto under_clip = [&](Paint::Kind kind, std::int32_t rows_down, std::int32_t clip,
                                std::int32_t colour, const TracedVisit* visit) {
        if (rows_down <= clip)
            add(kind, rows_down + horizon_row, clip + horizon_row, colour, visit);
    };
    const TracedVisit* last = nullptr;
    for (int k = 0; k < c.visit_count; ++k) {
        const TracedVisit& v = trace.visits[c.first_visit + k];
        last = &v;
        if (v.floor)
            under_clip(Paint::floor, v.floor_rows_down, v.clip, floor_colour(v.sector), &v);
        if (v.riser)
            under_clip(Paint::riser, v.riser_rows_down, v.riser_clip, riser_colour(v.next), &v);
    }
    const std::int32_t clip_row = c.closing_clip + horizon_row;
    const std::int32_t grey = wall_grey(c.wall_slope);
    if (c.closing == Closing::touching) {
        add(Paint::touching, 0, clip_row, grey, last);
    } else if (c.closing == Closing::ceiling) {
        const std::int32_t wall_top = horizon_row - c.ceiling_rows_up;
        if (wall_top <= clip_row) {
            add(Paint::ceiling, 0, wall_top, ceiling_colour, last);
            add(Paint::wall, wall_top, clip_row, grey, last);  // over the ceiling's last row
        } else {
            add(Paint::ceiling, 0, clip_row, ceiling_colour, last);
        }
    }
    return count;
}

// A stretch of a column's window rows that one paint shows on (paint -1:
// none, the rows below the view).
struct Piece {
    int first = 0, last = -1;
    int paint = -1;
};

// A column's pieces from its top row to its bottom one: its big pixels are
// 3 x 3 pixels two apart, so each overlaps the next row's and the next
// column's; the later paint shows. The column's first pixel column is its
// own (the column to its left painted before it), and of a row's three pixel
// rows the first is shared with the big row above: the renderer paints a
// span downward and the spans upward, so whichever of the two was painted
// later shows there. Answers how many.
int pieces_of(const std::array<Paint, 64>& paints, int count, std::array<Piece, window_rows>& out) {
    // When each big row was painted last: the paint's place in the order,
    // then the row within its span.
    std::array<int, rows> when;
    when.fill(-1);
    for (int k = 0; k < count; ++k) {
        const Paint& p = paints[static_cast<std::size_t>(k)];
        for (int y = p.top; y <= p.bottom; ++y) when[static_cast<std::size_t>(y)] = k * rows + y;
    }
    const auto paint_at = [&](int row) {  // the paint that shows on pixel row `row`, or -1
        int latest = row / 2 < rows ? when[static_cast<std::size_t>(row / 2)] : -1;
        if (row % 2 == 0 && row >= 2 && row / 2 - 1 < rows)
            latest = std::max(latest, when[static_cast<std::size_t>(row / 2 - 1)]);
        return latest < 0 ? -1 : latest / rows;
    };
    int n = 0;
    for (int first = 0; first < window_rows;) {
        const int k = paint_at(first);
        int last = first;
        while (last + 1 < window_rows && paint_at(last + 1) == k) ++last;
        out[static_cast<std::size_t>(n++)] = {first, last, k};
        first = last + 1;
    }
    return n;
}

// The window row level with the eye, and the rows a height climbs at unit
// distance: big row y covers window rows 2y..2y + 2, and a height h above
// the eye at distance d lies h / d big rows above the horizon, big row 100,
// whose middle is window row 201.
constexpr double slice_horizon = 2 * horizon_row + 1;
constexpr double slice_focal = 2;

// The eye's height, and the ceiling's above it (one flat plane wherever the
// viewer stands: 2000 + 1023 - E).
double eye_height(const Viewer& v) {
    return double(v.eye_floor) + eye_above_floor;
}
double ceiling_up(const World& world, const Viewer& v) {
    return double(world.ceiling_height) + eye_above_floor - v.eye_floor;
}

// Where along the heading the sector of a visit begins: at the portal the
// ray entered it by, or at the eye.
double visit_start(const Trace& trace, const TracedColumn& c, const TracedVisit& v) {
    const TracedVisit* first = &trace.visits[c.first_visit];
    return &v == first ? 0 : (&v - 1)->dist;
}

// How far along the heading window row `row` of a piece met the world: a
// floor where the row's line meets its height, within its sector; a riser
// or the closing wall where it stands; the ceiling where the row's line
// meets it, short of the wall. Negative for a row that met nothing.
double meets(const Trace& trace, const TracedColumn& c, const Paint& p, int row) {
    const TracedVisit& v = *p.visit;
    switch (p.kind) {
        case Paint::floor: {
            const double below =
                eye_height(trace.viewer) -
                trace.world->sectors[static_cast<std::size_t>(v.sector)].floor_height;
            const double start = visit_start(trace, c, v);
            if (row <= slice_horizon) return v.dist;
            return std::clamp(below * slice_focal / (row - slice_horizon), start, v.dist);
        }
        case Paint::ceiling: {
            if (row >= slice_horizon) return v.dist;
            const double d =
                ceiling_up(*trace.world, trace.viewer) * slice_focal / (slice_horizon - row);
            return std::min(d, v.dist);
        }
        default:
            return v.dist;
    }
}

// A column's runs, named from its pieces: the paint that shows on each, and
// the rows below the view, never painted.
bool runs(int x, graphics::plan::ColumnRuns& out) {
    const Trace& trace = frame_trace();
    if (trace.world == nullptr) return false;
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    if (c.visits_cut) return false;
    std::array<Paint, 64> paints;
    const int count = paints_of(trace, c, paints);
    static std::array<Piece, window_rows> pieces;
    const int piece_count = pieces_of(paints, count, pieces);
    out.clear(2 * x, window_rows);
    const Viewer& viewer = trace.viewer;
    for (int n = 0; n < piece_count; ++n) {
        const int first = pieces[static_cast<std::size_t>(n)].first;
        const int last = pieces[static_cast<std::size_t>(n)].last;
        const int k = pieces[static_cast<std::size_t>(n)].paint;
        if (k < 0) {
            out.add(first, last, graphics::plan::palette_rgb(0))
                .says("below the view, never painted");
            continue;
        }
        const Paint& p = paints[static_cast<std::size_t>(k)];
        const TracedVisit& v = *p.visit;
        const std::uint32_t rgb = graphics::plan::palette_rgb(static_cast<std::uint8_t>(p.colour));
        graphics::plan::Run& r = out.add(first, last, rgb);
        r.distance = v.dist;
        switch (p.kind) {
            case Paint::floor:
                r.says("sector %d floor, height %d", v.sector,
                       trace.world->sectors[static_cast<std::size_t>(v.sector)].floor_height);
                if (v.next != 0) {
                    r.details("to the portal to %d at %.1f", v.next, v.dist);
                } else {
                    r.details("to its far wall at %.1f", v.dist);
                }
                break;
            case Paint::riser:
                r.says("riser of sector %d, wall %d of %d", v.next, v.wall, v.sector);
                r.details("portal at %.1f", v.dist);
                break;
            case Paint::ceiling:
                r.says("ceiling, %.0f above the eye",
                       double(trace.world->ceiling_height) + eye_above_floor - viewer.eye_floor);
                r.details("down to the wall at %.1f", v.dist);
                break;
            case Paint::wall:
            case Paint::touching:
                if (v.wall < 0) {
                    r.says("far side of sector %d, no wall met", v.sector);
                } else {
                    r.says("wall %d of sector %d", v.wall, v.sector);
                }
                r.details("grey %d, at %.*f%s", p.colour, v.dist < 0.1 ? 6 : 1, v.dist,
                          p.kind == Paint::touching ? ", too near for rows" : "");
                break;
        }
    }
    return true;
}

// An upright dashed line at distance d from height `from` up to `to`.
void dashed_upright(Canvas& canvas, const graphics::plan::Slice& slice, double d, double from,
                    double to, graphics::plan::Paint paint) {
    const Point bottom = slice.at(d, from), top = slice.at(d, to);
    for (double y = bottom.y; y > top.y; y -= 8)
        canvas.line({bottom.x, y}, {bottom.x, std::max(y - 4, top.y)}, paint);
}

// The slice along the probe's ray, distances along the heading as the
// renderer measures them: each sector crossed as a stretch of its floor at
// its height, the ground under it in its colour, the ceiling over them all;
// each portal crossed an upright dashed line, the riser of a higher floor
// beyond it, and where the clip stood on it once it was passed (the lowest
// row still open); the wall that closed the column; the eye at its height;
// the line of each run's first and last row, and every few rows between,
// from the eye to where that row met the world, in the run's colour.
void draw_slice(Canvas& canvas, const Trace& trace, int x) {
    using graphics::plan::Role;
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    const World& world = *trace.world;
    const Viewer& viewer = trace.viewer;
    const double eye = eye_height(viewer), up = ceiling_up(world, viewer);
    const auto floor_of = [&](std::int32_t s) {  // a sector's floor about the eye
        return world.sectors[static_cast<std::size_t>(s)].floor_height - eye;
    };
    double low = -1, far = 1;
    for (int k = 0; k < c.visit_count && !c.visits_cut; ++k) {
        const TracedVisit& v = trace.visits[c.first_visit + k];
        low = std::min(low, floor_of(v.sector));
        far = std::max(far, v.dist);
    }
    const double margin = (up - low) * 0.06;
    far *= 1.08;
    const graphics::plan::Slice slice = graphics::plan::slice_frame(
        canvas, window_rows, slice_horizon, slice_focal, far, low - margin, up + margin);
    if (c.visit_count == 0 || c.visits_cut) return;
    const int size = canvas.height;
    const auto column_at = [&](double d) {
        return static_cast<int>(std::lround(std::min(slice.at(d, 0).x, size - 1.0)));
    };
    const auto row_at = [&](double height) {
        return static_cast<int>(std::lround(std::clamp(slice.at(0, height).y, 0.0, size - 1.0)));
    };
    const auto own = [](std::int32_t colour) {
        return graphics::plan::Paint::own(
            graphics::plan::palette_rgb(static_cast<std::uint8_t>(colour)));
    };
    const TracedVisit& last = trace.visits[c.first_visit + c.visit_count - 1];
    // The ceiling over everything up to the closing wall, and the rock beyond it.
    canvas.fill_rect(0, 0, column_at(last.dist), row_at(up), own(ceiling_colour));
    canvas.fill_rect(column_at(last.dist), 0, size - 1, size - 1, own(wall_grey(c.wall_slope)));
    double start = 0;
    for (int k = 0; k < c.visit_count; ++k) {
        const TracedVisit& v = trace.visits[c.first_visit + k];
        const double f = floor_of(v.sector);
        canvas.fill_rect(column_at(start), row_at(f), column_at(v.dist), size - 1,
                         own(floor_colour(v.sector)));
        start = v.dist;
    }
    for (int k = 0; k < c.visit_count; ++k) {
        const TracedVisit& v = trace.visits[c.first_visit + k];
        if (v.next == 0) continue;
        const double f = floor_of(v.sector), beyond = floor_of(v.next);
        if (beyond > f)
            canvas.line(slice.at(v.dist, f), slice.at(v.dist, beyond), own(riser_colour(v.next)));
        dashed_upright(canvas, slice, v.dist, std::max(f, beyond), up, Role::portal);
    }
    canvas.line(slice.at(last.dist, floor_of(last.sector)), slice.at(last.dist, up), Role::solid);
    // The clip window on each portal once passed: from the top of the
    // picture down to the lowest big row the nearer floors left open.
    for (int k = 1; k < c.visit_count; ++k) {
        const TracedVisit& before = trace.visits[c.first_visit + k - 1];
        const TracedVisit& v = trace.visits[c.first_visit + k];
        const int open_row = 2 * (v.clip + horizon_row) + 2;
        if (v.floor && open_row >= 0 && open_row < window_rows)
            canvas.mark(slice.on_row(open_row, before.dist), Role::crossing);
    }
    // The rows' lines over the profile, and the eye over them.
    std::array<Paint, 64> paints;
    const int count = paints_of(trace, c, paints);
    static std::array<Piece, window_rows> pieces;
    const int piece_count = pieces_of(paints, count, pieces);
    constexpr int every = 12;
    for (int n = 0; n < piece_count; ++n) {
        const Piece& piece = pieces[static_cast<std::size_t>(n)];
        if (piece.paint < 0) continue;  // below the view: it saw nothing
        const Paint& p = paints[static_cast<std::size_t>(piece.paint)];
        for (int row = piece.first; row <= piece.last;) {
            graphics::plan::slice_row(canvas, slice, row, meets(trace, c, p, row), own(p.colour));
            row = row == piece.last ? row + 1 : std::min(row + every, piece.last);
        }
    }
    canvas.mark(slice.eye, Role::viewer);
}

double row_meets_in(const Trace& trace, int x, int row) {
    if (trace.world == nullptr) return -1;
    const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
    if (c.visits_cut) return -1;
    std::array<Paint, 64> paints;
    const int count = paints_of(trace, c, paints);
    static std::array<Piece, window_rows> pieces;
    const int piece_count = pieces_of(paints, count, pieces);
    for (int n = 0; n < piece_count; ++n) {
        const Piece& piece = pieces[static_cast<std::size_t>(n)];
        if (piece.first <= row && row <= piece.last)
            return piece.paint < 0
                       ? -1
                       : meets(trace, c, paints[static_cast<std::size_t>(piece.paint)], row);
    }
    return -1;
}

// The map: the sectors from above with their floor heights, the rays and the
// portals they crossed, the probe's ray and the viewer, under their caption.
void draw_map(Canvas& canvas, const Trace& trace, const Settings& settings) {
    const World& world = *trace.world;
    const Viewer& v = trace.viewer;
    const View whole = whole_view(world, v, canvas.height);
    const View view = graphics::plan::framed(whole, whole, v.pos_x, v.pos_y, settings);
    for (int s = 1; s <= sector_count; ++s) {
        const Sector& sector = world.sectors[static_cast<std::size_t>(s)];
        double cx = 0, cy = 0;
        for (int j = 0; j < sector.wall_count; ++j) {
            const Wall& w = sector.walls[static_cast<std::size_t>(j)];
            canvas.line(
                view.at(w.x1, w.y1), view.at(w.x2, w.y2),
                w.next_sector == 0 ? graphics::plan::Role::solid : graphics::plan::Role::portal);
            cx += w.x1 + w.x2;
            cy += w.y1 + w.y2;
        }
        if (sector.wall_count == 0) continue;
        const Point middle = view.at(cx / (2 * sector.wall_count), cy / (2 * sector.wall_count));
        char height[16];
        std::snprintf(height, sizeof height, "%d", sector.floor_height);
        canvas.text(static_cast<int>(middle.x), static_cast<int>(middle.y), height,
                    graphics::plan::Role::dim_text, 1, 2);
    }
    for (int x = 0; x < columns; x += settings.every)
        draw_ray(canvas, view, trace, x, graphics::plan::Role::ray, false);
    if (settings.probe >= 0)
        draw_ray(canvas, view, trace, settings.probe, graphics::plan::Role::probe, true);
    const Point eye = view.at(v.pos_x, v.pos_y);
    graphics::plan::viewer(canvas, eye);
    char line[96];
    graphics::plan::rays_caption(canvas, "portal walk", settings.every);
    std::snprintf(line, sizeof line, "sector %d, floor heights shown", v.current_sector);
    graphics::plan::caption(canvas, 1, line);
}

void draw(Canvas& canvas, const Settings& settings) {
    const Trace& trace = frame_trace();
    if (trace.world == nullptr) {
        graphics::plan::untraced(canvas, "sectorcast");
        return;
    }
    if (settings.slice && settings.probe >= 0) {
        draw_slice(canvas, trace, settings.probe);
        char line[96];
        std::snprintf(line, sizeof line, "slice along column %d: floors, portals, ceiling and wall",
                      settings.probe);
        graphics::plan::caption(canvas, 0, line);
        std::snprintf(line, sizeof line, "eye at height %d; each row's line to what it met",
                      static_cast<int>(eye_height(trace.viewer)));
        graphics::plan::caption(canvas, 1, line);
    } else {
        draw_map(canvas, trace, settings);
    }
    if (trace.visits.cut) graphics::plan::cut_short(canvas, "visits");
    if (settings.probe < 0) return;

    char title[64];
    std::snprintf(title, sizeof title, "column %d, %d sectors crossed", settings.probe,
                  trace.column[static_cast<std::size_t>(settings.probe)].visit_count);
    graphics::plan::column_view(canvas, title, graphics::plan::probe_runs());
}

void write_trace(std::string& out) {
    const Trace& trace = frame_trace();
    graphics::plan::Json json(out, "sectorcast", trace.world != nullptr);
    if (!json.traced()) return;
    const Viewer& v = trace.viewer;
    json.object("viewer")
        .real("x", v.pos_x)
        .real("y", v.pos_y)
        .integer("angle", v.view_angle)
        .integer("sector", v.current_sector)
        .close();
    json.boolean("cut", trace.visits.cut).list("columns", true);
    for (int x = 0; x < columns; ++x) {
        const TracedColumn& c = trace.column[static_cast<std::size_t>(x)];
        json.object()
            .integer("column", x)
            .integer("angle", c.angle)
            .boolean("visits_cut", c.visits_cut)
            .list("visits");
        for (int k = 0; k < c.visit_count; ++k) {
            const TracedVisit& visit = trace.visits[c.first_visit + k];
            json.object()
                .integer("sector", visit.sector)
                .integer("wall", visit.wall)
                .integer("next", visit.next)
                .real("distance", visit.dist)
                .integer("floor_rows_down", visit.floor_rows_down)
                .integer("clip", visit.clip);
            if (visit.riser) {
                json.integer("riser_rows_down", visit.riser_rows_down)
                    .integer("riser_clip", visit.riser_clip);
            }
            json.close();
        }
        json.close();
        if (c.closing != Closing::none) {
            json.text("closing", c.closing == Closing::ceiling ? "ceiling" : "touching")
                .integer("ceiling_rows_up", c.ceiling_rows_up)
                .integer("closing_clip", c.closing_clip)
                .integer("wall_grey", wall_grey(c.wall_slope));
        }
        json.close();
    }
    json.end();
}

// The trace into `to`, its lists as far as the frame filled them.
void copy_trace(const Trace& from, Trace& to) {
    to.world = from.world;
    to.viewer = from.viewer;
    to.frames = from.frames;
    to.column = from.column;
    graphics::plan::copy_used(from.visits, to.visits);
    to.current = from.current;
}

bool ray(int x, double& dx, double& dy) {
    const Trace& trace = frame_trace();
    if (trace.world == nullptr) return false;
    const std::int32_t c = trace.column[static_cast<std::size_t>(x)].angle;
    dx = std::cos(c * angle_unit);
    dy = std::sin(c * angle_unit);
    return true;
}

}  // namespace

double row_meets(int x, int row) {
    return row_meets_in(frame_trace(), x, row);
}

const graphics::plan::Program plan_program = {
    columns,
    draw,
    write_trace,
    graphics::plan::keep_with_world<Trace, World, &Trace::world, frame_trace, copy_trace>,
    ray,
    runs};

}  // namespace sectorcast

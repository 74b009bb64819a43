// The plan: a program's world seen from above with the rays of its last
// frame, drawn from what its renderer traced while painting that frame.
//
// How a program takes part (blockcast is the example to copy):
// - PROGRAM/trace.h: the records its render_view fills, in fixed arrays
//   and Lists (below) sized for the largest frame, a List marked cut when
//   the frame had more than it holds.
//   render_view takes a Trace* that is null when nobody looks (see
//   graphics::tracing()), and each trace point is one line beside the value
//   it records.
// - PROGRAM/plan.cpp: draws the plan into a plan::Canvas from the world and
//   the trace, with the furniture every plan shares (untraced, caption,
//   ray_fan, viewer, cut_short below), and writes the trace as JSON with
//   Json below (docs/trace.md).
// - PROGRAM/plan.cpp also keeps a copy of the trace, and of the world it
//   was traced in, for castrun, which draws the plan and writes the trace of
//   the last page shown once the run is over (keep or keep_with_world below,
//   given its copy_trace).
// - PROGRAM/plan.cpp names the runs of a column (ColumnRuns below): what
//   painted each of its rows, from the trace alone; the side view shows
//   them beside the column's own pixels (column_view), and a unit test
//   holds them to the picture.
// - its ProgramInfo names them in `.plan`, so that castrun and the window
//   find the plan without knowing the program.
//
// The plan has pixels of its own, as high as the program's picture: the
// window, castrun and the browser show the same picture. Its map is a square
// on the left; to its right, past a divider, the side panel, half as wide:
// the probe's column from the side, or how to choose one. Nothing here draws
// into a page, and nothing is allocated per frame.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "graphics/canvas/text.h"

namespace graphics::plan {

// The side panel's width beside a map `height` pixels square, and the
// plan's width.
constexpr int side_width(int height) {
    return height / 2;
}
constexpr int width_for(int height) {
    return height + side_width(height);
}
// The largest plan: as high as the largest window.
constexpr int max_height = 1024;
constexpr int max_width = width_for(max_height);
// The plan's text: at least 12 pixels high in a plan at its own size; lines
// of text this far apart never cross (their glyphs' boxes, with a pixel clear
// around each).
constexpr int text_height = 14;
constexpr int line_pitch = text_height + 4;

// What a plan's line, mark or text stands for. Each role has one colour, one
// mark and one name in all nine plans (styles below), and a plan draws with
// roles, not colours: a ray is a ray's amber in every plan, a painted sample
// pink, a portal blue. The legend lists the roles a plan used.
enum class Role : std::uint8_t {
    // The plan's furniture, in no legend.
    background,
    grid,
    text,
    dim_text,
    divider,  // between the panels, around the strip
    note,     // a warning: a list cut short
    // The world in colours of its own (cells, walls, terrain): Paint::own.
    world,
    // The frame's rays and what they met.
    viewer,
    field,
    ray,
    hit,
    probe,
    probe_step,
    sample,
    hidden,
    solid,
    portal,
    crossing,
    partition,
    unseen,
    clipped,
    kept,
    order,
    object,
    eye_level,
    plane,
    near_line,
};
constexpr int role_count = static_cast<int>(Role::near_line) + 1;

// How a role shows a point: a filled square, a diamond or an empty square,
// of its radius; lines and areas have none.
enum class Mark : std::uint8_t { none, square, diamond, ring };

struct Style {
    Role role;
    std::uint32_t rgb;
    Mark mark;
    std::int8_t radius;
    const char* name;     // the legend's text; nullptr: not in a legend
    bool graded = false;  // drawn as a ramp of its colour (Paint::graded), first dark
};

// The one table of roles.
constexpr std::array<Style, role_count> styles = {{
    {Role::background, 0x101018, Mark::none, 0, nullptr},
    {Role::grid, 0x262633, Mark::none, 0, nullptr},
    {Role::text, 0xE8E8E8, Mark::none, 0, nullptr},
    {Role::dim_text, 0xA0A0A8, Mark::none, 0, nullptr},
    {Role::divider, 0x707080, Mark::none, 0, nullptr},
    {Role::note, 0xFF2020, Mark::none, 0, nullptr},
    {Role::world, 0x000000, Mark::none, 0, nullptr},
    {Role::viewer, 0xFFFFFF, Mark::square, 3, "viewer, looking"},
    {Role::field, 0x707080, Mark::none, 0, "field of view"},
    {Role::ray, 0xE0C040, Mark::none, 0, "ray"},
    {Role::hit, 0xFF6040, Mark::square, 1, "where a ray stopped"},
    {Role::probe, 0x40E0FF, Mark::square, 3, "probe's ray"},
    {Role::probe_step, 0x2090B0, Mark::ring, 1, "probe's steps"},
    {Role::sample, 0xFF60C0, Mark::square, 1, "sample painted"},
    {Role::hidden, 0x806878, Mark::ring, 1, "sample hidden"},
    {Role::solid, 0xC8C8C8, Mark::none, 0, "solid wall"},
    {Role::portal, 0x5068D0, Mark::none, 0, "portal"},
    {Role::crossing, 0x40FF80, Mark::diamond, 2, "portal crossed"},
    {Role::partition, 0x2C3C5C, Mark::none, 0, "partition line"},
    {Role::unseen, 0x505058, Mark::none, 0, "not drawn"},
    {Role::clipped, 0xA04848, Mark::none, 0, "clipped away"},
    {Role::kept, 0xB0F040, Mark::none, 0, "kept after clipping"},
    {Role::order, 0xF0B0FF, Mark::none, 0, "drawing order", true},
    {Role::object, 0xE080FF, Mark::diamond, 2, "object"},
    {Role::eye_level, 0x3A3A4A, Mark::none, 0, "eye level"},
    {Role::plane, 0x9090A0, Mark::none, 0, "picture's plane"},
    {Role::near_line, 0x60B0B0, Mark::none, 0, "near line"},
}};
constexpr bool styles_in_order() {
    for (int k = 0; k < role_count; ++k) {
        if (static_cast<int>(styles[static_cast<std::size_t>(k)].role) != k) return false;
    }
    return true;
}
static_assert(styles_in_order(), "a style a role, in the roles' order");
constexpr const Style& style(Role r) {
    return styles[static_cast<std::size_t>(r)];
}

// What a drawing call paints with: a role in its colour, or the world in a
// colour of its own.
struct Paint {
    Role role = Role::background;
    std::uint32_t rgb = 0;
    constexpr Paint(Role r) : role(r), rgb(style(r).rgb) {}  // NOLINT: a role paints
    static constexpr Paint own(std::uint32_t colour) { return Paint(Role::world, colour); }
    // A role's colour darkened to `level` (0..255, 255 its own): an order
    // drawn as a ramp, the first dark and the last bright.
    static constexpr Paint graded(Role r, int level) {
        const std::uint32_t c = style(r).rgb;
        const auto part = [level](std::uint32_t v) {
            return (v * 3 + (v * 5 * static_cast<std::uint32_t>(level)) / 255) / 8;
        };
        return Paint(r, part(c >> 16 & 0xFF) << 16 | part(c >> 8 & 0xFF) << 8 | part(c & 0xFF));
    }

  private:
    constexpr Paint(Role r, std::uint32_t colour) : role(r), rgb(colour) {}
};

// A point of the plan in pixels, not yet rounded.
struct Point {
    double x = 0, y = 0;
};

// A text the plan shows, where it was placed (its glyphs' box, both corners
// included), for the page and castrun to list.
struct PlacedText {
    TextBox box;
    std::array<char, 96> text{};
};

// The plan's pixels (0xRRGGBB, width x height) and the drawing primitives.
// Everything is clipped to the plan.
//
// Texts are not drawn where they are asked for but once the plan is drawn
// (place_texts), over everything else, each inside its panel (the map, or
// the side panel: the one its anchor lies in) and none over another. The
// headings come first, then the labels, then the plain texts, each kind in
// the order asked; a text that would cross another, or not fit its panel
// even moved along, is left out and counted, never overprinted.
struct Canvas {
    int width = 0, height = 0;  // the map is the square height x height at the left
    std::array<std::uint32_t, static_cast<std::size_t>(max_width) * max_height> pixels{};

    void clear(Paint paint);
    void pixel(int x, int y, Paint paint);
    // Both corners included.
    void fill_rect(int x1, int y1, int x2, int y2, Paint paint);
    void frame_rect(int x1, int y1, int x2, int y2, Paint paint);
    // A line of width 1 including both ends; coordinates far outside the
    // plan are clipped first, so a ray to a far hit costs no more than one
    // across the plan.
    void line(Point a, Point b, Paint paint);
    // A filled polygon (convex or not, even-odd rule) of up to 64 corners.
    void polygon(const Point* corners, int count, Paint paint);
    // The role's mark centred on p, of its radius or of `radius`: a square
    // of side 2 * radius + 1, filled or empty, or a diamond as wide.
    void mark(Point p, Role role);
    void marker(Point p, int radius, Paint paint);
    // Text of text_height pixels, aligned on (x, y) as draw_text aligns it
    // (h 0 left, 1 centre, 2 right; v 0 top, 1 bottom, 2 middle); at most
    // 95 characters.
    void text(int x, int y, const char* s, Paint paint, int horizontal = 0, int vertical = 0);
    // The same text on a box of the background colour, readable over the map.
    void label(int x, int y, const char* s, Paint paint, int horizontal = 0, int vertical = 0);
    // A label placed before every other text: a caption, a panel's title.
    void heading(int x, int y, const char* s, Paint paint, int horizontal = 0, int vertical = 0);
    // A label that shows only where the text asked just before it shows: a
    // second line of detail under a name, never without it.
    void detail(int x, int y, const char* s, Paint paint, int horizontal = 0, int vertical = 0);
    // Keeps texts placed later out of box (a legend's, say).
    void reserve(const TextBox& box);

    // The roles drawn with since the last clear, for the legend.
    bool used(Role role) const { return used_[static_cast<std::size_t>(role)]; }
    // Called with every drawing call's paint, and its mark's shape and
    // radius for a mark (Mark::none otherwise), while set: a test's log.
    static inline void (*log)(Paint paint, Mark mark, int radius) = nullptr;

    // Starts the texts afresh (clear does too).
    void forget_texts();
    // Draws the texts asked for since, as placed above.
    void place_texts();
    // The texts placed by the last place_texts, in the order placed; how
    // many were left out for want of room; and whether more were asked for
    // than the plan keeps (those were neither drawn nor listed).
    const PlacedText* placed() const { return placed_.data(); }
    int placed_count() const { return placed_count_; }
    int left_out() const { return left_out_; }
    bool texts_cut() const { return texts_cut_; }

  private:
    static constexpr int most_texts = 256;
    enum class Kind : std::uint8_t { heading, label, text };
    struct Asked {
        int x = 0, y = 0;
        std::uint32_t rgb = 0;
        std::int8_t horizontal = 0, vertical = 0;
        Kind kind = Kind::text;
        std::int16_t needs = -1;  // the text that must be placed for this one to be
        bool placed = false;
        std::array<char, 96> text{};
    };
    void ask(Kind kind, int x, int y, const char* s, Paint paint, int horizontal, int vertical);
    void place(Asked& t);
    void use(Paint paint, Mark mark = Mark::none, int radius = 0);
    void fill(int x1, int y1, int x2, int y2, std::uint32_t rgb);

    std::array<bool, role_count> used_{};
    std::array<TextBox, 8> reserved_{};
    int reserved_count_ = 0;

    std::array<Asked, most_texts> asked_{};
    int asked_count_ = 0;
    std::array<PlacedText, most_texts> placed_{};
    std::array<TextBox, most_texts> taken_{};  // each placed text's box with its margin
    int placed_count_ = 0, left_out_ = 0;
    bool texts_cut_ = false;
};

// World coordinates to plan pixels: the point (centre_x, centre_y) of the
// world at the plan's pixel `middle`, `scale` pixels to a world unit; y
// grows down the plan when y_down, up it otherwise.
struct View {
    double centre_x = 0, centre_y = 0;
    double scale = 1;  // plan pixels per world unit
    Point middle;
    bool y_down = true;
    Point at(double x, double y) const {
        return {middle.x + (x - centre_x) * scale,
                y_down ? middle.y + (y - centre_y) * scale : middle.y - (y - centre_y) * scale};
    }
};

// The world around (x, y), `across` world units over the map's width, in a
// plan `height` pixels high.
View view_around(double x, double y, double across, int height, bool y_down);

// The probe's ray on the plan, as every plan draws it: a line from the eye
// to where the ray ended, that end marked. What the ray passed on the way
// (cells, portals, samples) is the program's to draw.
void probe_ray(Canvas& canvas, Point eye, Point end);

// The furniture every plan has, drawn alike in all of them.
// The plan of a program that has traced no frame yet: "PROGRAM: no frame
// traced yet".
void untraced(Canvas& canvas, const char* program);
// Line `line` of the caption at the plan's top left, 0 first: the first in
// the text's colour, the others dimmer, or in rgb.
void caption(Canvas& canvas, int line, const char* text);
void caption(Canvas& canvas, int line, const char* text, Paint paint);
// The caption's first line of a plan that draws a ray every few columns:
// "TECHNIQUE: a ray every N columns".
void rays_caption(Canvas& canvas, const char* technique, int every);
// The note at the plan's foot that a list of the trace was full before the
// frame ended: "WHAT cut short".
void cut_short(Canvas& canvas, const char* what);
// The viewer: a marker at the eye, and with `ahead` a line to it, the way
// the viewer looks.
void viewer(Canvas& canvas, Point eye);
void viewer(Canvas& canvas, Point eye, Point ahead);
// The field of view: its outer rays from the eye to the points given.
void field_of_view(Canvas& canvas, Point eye, Point left, Point right);
// Where a column's ray ends on the plan, for ray_fan: whether it is drawn,
// and whether it met something there (marked) or ran on.
struct RayEnd {
    bool drawn = false;
    Point at;
    bool met = false;
};

// Program::keep for a trace that holds what its plan shows of the world:
// the page on show is set aside by copy (the program's copy of its trace,
// lists as far as the frame filled them), and with restore made the live
// trace again.
template <typename Trace, Trace& (*live)(), void (*copy)(const Trace&, Trace&)>
void keep(bool restore) {
    // Zeroed memory, taking no room in the program file, until the first page.
    static std::optional<Trace> kept;
    if (restore) {
        if (kept) copy(*kept, live());
        return;
    }
    if (!kept) kept.emplace();
    copy(live(), *kept);
}

// The same for a trace that points at the world it was traced in (its
// member `world`), which the run may change or free before it ends: the
// world is set aside too.
template <typename Trace, typename World, const World* Trace::*world, Trace& (*live)(),
          void (*copy)(const Trace&, Trace&)>
void keep_with_world(bool restore) {
    // Zeroed memory, taking no room in the program file, until the first page.
    static std::optional<Trace> kept;
    static World kept_world;
    if (restore) {
        if (kept) copy(*kept, live());
        return;
    }
    if (!kept) kept.emplace();
    copy(live(), *kept);
    if ((*kept).*world != nullptr) {
        kept_world = *((*kept).*world);
        (*kept).*world = &kept_world;
    }
}

// The side panel, cleared, and where a column of `rows` rows is drawn in it
// (column_view draws in one).
struct Panel {
    int left = 0, right = 0;  // the panel's columns, both included
    int height = 0, rows = 1;
    int strip_left = 0, strip_right = 0;                  // the column's strip, both included
    int label_right = 0;                                  // labels end here, right-aligned
    int y(int row) const { return row * height / rows; }  // the top of a row
};
Panel side_panel(Canvas& canvas, int rows);

// A run of a column of the picture: rows first..last (both included; rows
// of the window's pixels, not of a program's big pixels) and what painted
// them. A flat run has one colour on every row; another (a texture, a
// shaded slope) lies where its distance puts it.
struct Run {
    int first = 0, last = -1;
    bool flat = true;
    std::uint32_t rgb = 0;        // a flat run's colour as shown, 0xRRGGBB
    double distance = -1;         // how far away what painted it lies; negative: nowhere (sky, fog)
    std::array<char, 48> what{};  // what it is: "sector 3 floor", "sky"
    std::array<char, 48> detail{};  // a second line, or empty: "portal to 4 at 120"

    // what and detail, as printf writes them.
    Run& says(const char* format, ...) __attribute__((format(printf, 2, 3)));
    Run& details(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// A column's runs from its top row to its bottom one, built from the trace
// alone: together they cover rows 0 to rows - 1, each row once.
struct ColumnRuns {
    int x = 0;     // the picture's column of pixels they describe (the column's first)
    int rows = 0;  // the picture's rows
    int count = 0;
    std::array<Run, max_height> runs{};

    void clear(int picture_x, int picture_rows) {
        x = picture_x;
        rows = picture_rows;
        count = 0;
    }
    // A run of rows first..last, flat in rgb; or, with add_far, lying where
    // distance puts it. Rows outside the picture are dropped, and a run left
    // with none is not kept (what it answers is then thrown away).
    Run& add(int first, int last, std::uint32_t rgb);
    Run& add_far(int first, int last, double distance);
};

// The slice along the probe: the world cut by the upright plane through the
// probe's ray, seen from the side, drawn in the map's square in place of
// the map. The eye sits at the left, level with the picture's horizon; the
// distance along the ray grows to the right and height upward, each to a
// scale of its own. The picture's plane stands upright where row r of the
// picture is plan row r (in a plan as high as the picture), so that the
// line from the eye through row r on that plane is what row r sees, and
// meets the slice where that row's pixel came from.
struct Slice {
    Point eye;             // the eye in the plan
    double plane_x = 0;    // the picture's plane: the plan's column it stands in
    double across = 1;     // plan pixels a unit of distance along the ray
    double up = 1;         // plan pixels a unit of height
    double row_scale = 1;  // plan rows a picture row
    double horizon = 0;    // the picture's row level with the eye
    // The point `distance` along the ray and `height` above the eye.
    Point at(double distance, double height) const {
        return {eye.x + distance * across, eye.y - height * up};
    }
    // Row `row`'s point on the picture's plane (its middle).
    Point on_plane(double row) const { return {plane_x, (row + 0.5) * row_scale}; }
    // How far up (negative: down) row `row`'s line climbs a unit of distance.
    double slope(double row) const {
        return (eye.y - on_plane(row).y) / (plane_x - eye.x) * across / up;
    }
    // The point of row `row`'s line `distance` along the ray.
    Point on_row(double row, double distance) const { return at(distance, slope(row) * distance); }
};
// The slice's frame in the map's square, cleared, for a picture of `rows`
// rows whose horizon (the row level with the eye) is `horizon`, whose rows
// climb `focal` picture rows a unit of height at a unit of distance (the
// projection's constant: a thing h above the eye at distance d is
// h * focal / d rows above the horizon), showing distances 0..far and
// heights low..high about the eye (low < 0 < high).
Slice slice_frame(Canvas& canvas, int rows, double horizon, double focal, double far, double low,
                  double high);
// The line of picture row `row` from the eye to where it met the world,
// `distance` along the ray (the plane's edge rows, and every few rows
// between, are drawn by the programs), in the colour of what it met there
// (Paint::own of the picture's colour).
void slice_row(Canvas& canvas, const Slice& slice, double row, double distance, Paint paint);

// What the plan shows of the traced frame.
struct Settings {
    int every = 8;   // a ray every `every` columns, 1..64
    int probe = -1;  // the column drawn in full with its side view; -1 none
    // The map's frame: the program's usual one, or with `whole` the whole
    // world, then zoomed by `zoom` steps of the square root of 2 around the
    // viewer (min_zoom..max_zoom; 0 as framed).
    int zoom = 0;
    bool whole = false;
    // Seen on a touch screen: the plan's texts name its buttons, not keys.
    bool touch = false;
    // The map's square shows the slice along the probe rather than the map
    // (for a plan that draws one, while there is a probe).
    bool slice = false;
    // The legend of the roles the plan drew with, in its map's corner.
    bool legend = true;
};
constexpr int min_zoom = -4, max_zoom = 8;
// The scale a zoom of `step` multiplies the map's by: 2 to the power step / 2.
double zoom_factor(int step);
// The map's view as settings frame it: `usual`, the program's own frame, or
// with settings.whole `whole`, the whole world; zoomed around the viewer at
// (viewer_x, viewer_y) of the world, which keeps its place on the map.
// framed also keeps the view for pick; framed_view only works it out.
View framed(const View& usual, const View& whole, double viewer_x, double viewer_y,
            const Settings& settings);
View framed_view(const View& usual, const View& whole, double viewer_x, double viewer_y,
                 const Settings& settings);

// A program's entry: what castrun, the window and the browser call.
struct Program {
    int columns;  // columns of the program's view: what the probe chooses among
    // Draws the plan of the last frame traced into canvas (whose size is set),
    // the side panel too while there is a probe;
    // a program that has traced nothing yet draws a plan saying so.
    void (*draw)(Canvas& canvas, const Settings& settings);
    // The last frame's trace as one JSON document (docs/trace.md).
    void (*write_trace)(std::string& out);
    // Sets the last frame's trace aside, with the world it was traced in,
    // into copies sized once (its lists as far as the frame filled them);
    // with restore, makes that copy the last frame's trace again, for draw
    // and write_trace.
    void (*keep)(bool restore);
    // The direction of column `column`'s ray in the last frame traced, in
    // the world's coordinates as the plan's map draws them; false when that
    // column cast none. nullptr: the plan cannot be picked from.
    bool (*ray)(int column, double& dx, double& dy) = nullptr;
    // Column `column`'s runs in the picture of the last frame traced, from
    // the trace alone (out cleared first); false when that column has none
    // traced.
    bool (*runs)(int column, ColumnRuns& out) = nullptr;
};

// The legend: a line for each role with a name that the plan drew with
// (canvas.used), its mark or a stroke of its colour beside its name, in the
// map's lower right corner on a box that other texts keep out of.
void legend(Canvas& canvas);

// The probe column's runs in the plan last drawn (none when it had no probe).
const ColumnRuns& probe_runs();

// The probe's column from the side, in its panel: a strip of the picture's
// own pixels of that column, one plan row a picture row, beside brackets
// that name each run (as many names as fit), under `title`.
void column_view(Canvas& canvas, const char* title, const ColumnRuns& runs);

// Program::ray for a trace that keeps each column's ray direction as its
// column[x].dir_x and dir_y, and the world it was traced in (nullptr until
// a frame is).
template <typename Trace, Trace& (*live)()>
bool column_ray(int x, double& dx, double& dy) {
    const Trace& trace = live();
    if (trace.world == nullptr) return false;
    const auto& c = trace.column[static_cast<std::size_t>(x)];
    dx = c.dir_x;
    dy = c.dir_y;
    return true;
}

// A list of a trace copied as far as its frame filled it (used elements):
// what keeping a page costs is what the frame used.
template <typename T, std::size_t N>
void copy_used(const std::array<T, N>& from, std::array<T, N>& to, long used) {
    std::copy_n(from.begin(), std::clamp(used, 0L, static_cast<long>(N)), to.begin());
}

// A list a trace fills as its frame goes: room for N elements in place,
// sized once for the largest frame, the count the frame used, and a mark
// that the frame had more than the list holds (those were left out). All
// zero to begin with, like the traces that hold it.
template <typename T, std::size_t N>
struct List {
    static constexpr std::int32_t capacity = static_cast<std::int32_t>(N);

    std::array<T, N> items{};
    std::int32_t count = 0;
    bool cut = false;  // an element was left out: the list was full

    void clear() {
        count = 0;
        cut = false;
    }
    // Adds v at the end; a full list leaves it out, is marked cut and
    // answers false.
    bool push(const T& v) {
        if (count == capacity) {
            cut = true;
            return false;
        }
        items[static_cast<std::size_t>(count++)] = v;
        return true;
    }
    T& operator[](std::int32_t k) { return items[static_cast<std::size_t>(k)]; }
    const T& operator[](std::int32_t k) const { return items[static_cast<std::size_t>(k)]; }
    T& back() { return items[static_cast<std::size_t>(count - 1)]; }
    const T& back() const { return items[static_cast<std::size_t>(count - 1)]; }
};

// The list as far as its frame filled it, with its count and mark.
template <typename T, std::size_t N>
void copy_used(const List<T, N>& from, List<T, N>& to) {
    copy_used(from.items, to.items, from.count);
    to.count = from.count;
    to.cut = from.cut;
}

// The plan's pixels (one plan at a time: the process runs one program).
extern Canvas canvas;
extern Settings settings;

// The program's window opened: its trace is an earlier run's until it
// traces a frame (graphics::tracing() says so), and no plan or page kept
// is drawn from it (the world it points at may be gone).
void opened();

// Someone looks (the window shows the plan, castrun will write one): the
// program's renderer fills its trace from its next frame on.
void look(bool on);
// The program whose plan is drawn: its info's plan, or nullptr.
void follow(const Program* program);
const Program* followed();

// Draws the followed program's plan into `canvas`, `height` pixels high (the
// picture's height) and width_for(height) wide, its texts placed. Called
// where the picture is presented, so that the plan always describes the
// picture on show.
void draw(int height);
// The column whose ray passes nearest in bearing to pixel (x, y) of the plan
// last drawn, seen from the viewer: a click on the map picks the probe.
// -1 outside the map, or outside the field of view (further from every ray
// than neighbouring rays are from each other, or behind the viewer), or for
// a program whose plan cannot be picked from.
int pick(int x, int y);

// The followed program's trace as JSON into out (cleared first).
void write_trace(std::string& out);
// castrun: from on to off, the trace of each page shown is set aside
// (Program::keep, a copy of what the frame traced), and when capturing is
// turned off the plan of the last page kept is drawn into `canvas` and, with
// with_trace, its trace written, once: a run costs one plan and one trace,
// however many frames it shows. Off by default.
void capture_each_present(bool on, bool with_trace = true);
void presented();
const std::string& captured_trace();
bool captured();

// JSON pieces the programs' trace writers share.
// A finite number as the shortest text that reads back as the same double
// ({fmt}'s shortest digits, laid out as printf's %.Ng lays out N digits:
// 0.1, 1024, 1.5e-05, 1e+20); null for an infinity or a NaN.
void json_number(std::string& out, double v);
void json_int(std::string& out, long v);

// The suite's JSON writer: a trace as one document (docs/trace.md), or the
// page's copy of a program's controls (graphics/bindings.cpp), written field
// by field into a string; the commas, brackets and line breaks are its
// business:
//
//     Json json(out, "blockcast", trace.world != nullptr);
//     if (!json.traced()) return;  // {"program":"blockcast","traced":false}
//     json.object("viewer").real("x", v.pos_x).real("y", v.pos_y).close();
//     json.list("columns", true);  // a line each
//     for (...) json.object().integer("column", x).point("hit", hx, hy).close();
//     json.end();
//
// A name is the field's in an object and nullptr for an element of a list;
// names are written as they are (plain ASCII), text with its quotes,
// backslashes and control bytes escaped.
class Json {
  public:
    // Opens a document: an object, which close() or end() closes.
    explicit Json(std::string& out);
    // Opens a trace with its "program" and "traced" fields; an untraced one
    // is then complete.
    Json(std::string& out, const char* program, bool traced);
    bool traced() const { return traced_; }

    Json& real(const char* name, double v);  // as json_number writes it
    Json& integer(const char* name, long v);
    Json& boolean(const char* name, bool v);
    Json& text(const char* name, const char* v);
    Json& point(const char* name, double x, double y);  // [x,y]
    // Opens an object or a list (each element on a line of its own when
    // one_per_line), which the next close() ends.
    Json& object(const char* name = nullptr);
    Json& list(const char* name = nullptr, bool one_per_line = false);
    Json& close();  // the last close() ends the document, without a line break
    // Closes whatever is open, and ends the document with a line break; a
    // trace's with "plan_texts" first: the texts the plan last drawn placed
    // (docs/trace.md).
    void end();

  private:
    static constexpr int most_depth = 8;
    struct Level {
        char closing = '}';
        bool empty = true;
        bool one_per_line = false;
    };
    void field(const char* name);  // the comma before it, and its name
    void open(const char* name, char opening, char closing, bool one_per_line);

    std::string& out_;
    bool traced_ = true;
    bool trace_ = false;  // a trace, which ends with the texts of the plan drawn from it
    std::array<Level, most_depth> levels_{};
    int depth_ = 0;
};

// Entry `index` of the window's palette as it stands now, 0xRRGGBB: the
// colour a palette-mode program painted with, for its plan.
std::uint32_t palette_rgb(std::uint8_t index);

// Plan colours, 0xRRGGBB, as the roles give them, for what draws outside
// a plan's canvas (the probe's mark over the picture).
namespace colour {
constexpr std::uint32_t background = style(Role::background).rgb, text = style(Role::text).rgb,
                        dim_text = style(Role::dim_text).rgb, probe = style(Role::probe).rgb;
}

// The rays of every `every`th of `columns` columns, from the eye to where
// each ends (end(x), a RayEnd), and over them a marker where each met
// something.
template <typename End>
void ray_fan(Canvas& canvas, Point eye, int columns, int every, End end) {
    for (int x = 0; x < columns; x += every) {
        const RayEnd e = end(x);
        if (e.drawn) canvas.line(eye, e.at, Role::ray);
    }
    for (int x = 0; x < columns; x += every) {
        const RayEnd e = end(x);
        if (e.drawn && e.met) canvas.mark(e.at, Role::hit);
    }
}

}  // namespace graphics::plan

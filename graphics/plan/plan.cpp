// The plan's pixels and primitives, and who looks at it.
#include "graphics/plan/plan.h"

#include <fmt/compile.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/canvas/canvas.h"
#include "graphics/canvas/text.h"
#include "graphics/window.h"

namespace graphics {

namespace {
bool looking = false;
// The program has traced a frame since its window opened: until then its
// trace is an earlier run's, whose world may be gone.
bool traced_since_open = false;
}  // namespace

bool tracing() {
    if (looking) traced_since_open = true;
    return looking;
}

namespace plan {

Canvas canvas;
Settings settings;

std::uint32_t palette_rgb(std::uint8_t index) {
    const Rgb c = graphics::canvas.palette[index];
    return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
}

namespace {

const Program* program = nullptr;
bool capturing = false, capturing_trace = false;
bool has_capture = false;
int kept_height = 0;  // the picture's height when the page kept was shown
std::string trace_text;

// Outcodes of a point against the square low .. high (a pixel's margin, so a
// line that only grazes an edge is kept whole).
int outcode(Point p, double low, double high) {
    return (p.x < low ? 1 : 0) | (p.x > high ? 2 : 0) | (p.y < low ? 4 : 0) | (p.y > high ? 8 : 0);
}

// Clips a-b to the square; false when nothing of it is inside. Non-finite
// ends (a ray that met nothing) are dropped rather than clipped.
bool clip(Point& a, Point& b, double low, double high) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return false;
    int ca = outcode(a, low, high), cb = outcode(b, low, high);
    for (int guard = 0; guard < 8; ++guard) {
        if ((ca | cb) == 0) return true;
        if ((ca & cb) != 0) return false;
        const int c = ca != 0 ? ca : cb;
        Point p;
        if ((c & 1) != 0) {
            p = {low, a.y + (b.y - a.y) * (low - a.x) / (b.x - a.x)};
        } else if ((c & 2) != 0) {
            p = {high, a.y + (b.y - a.y) * (high - a.x) / (b.x - a.x)};
        } else if ((c & 4) != 0) {
            p = {a.x + (b.x - a.x) * (low - a.y) / (b.y - a.y), low};
        } else {
            p = {a.x + (b.x - a.x) * (high - a.y) / (b.y - a.y), high};
        }
        if (c == ca) {
            a = p;
            ca = outcode(a, low, high);
        } else {
            b = p;
            cb = outcode(b, low, high);
        }
    }
    return (ca | cb) == 0;
}

int round_to_int(double v) {
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

void Canvas::use(Paint paint, Mark mark, int radius) {
    used_[static_cast<std::size_t>(paint.role)] = true;
    if (log != nullptr) log(paint, mark, radius);
}

void Canvas::clear(Paint paint) {
    std::fill_n(pixels.begin(), static_cast<std::size_t>(width) * height, paint.rgb);
    used_.fill(false);
    reserved_count_ = 0;
    forget_texts();
}

void Canvas::pixel(int x, int y, Paint paint) {
    use(paint);
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<std::size_t>(y) * width + x] = paint.rgb;
}

void Canvas::fill(int x1, int y1, int x2, int y2, std::uint32_t rgb) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width - 1);
    y2 = std::min(y2, height - 1);
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) pixels[static_cast<std::size_t>(y) * width + x] = rgb;
    }
}

void Canvas::fill_rect(int x1, int y1, int x2, int y2, Paint paint) {
    use(paint);
    fill(x1, y1, x2, y2, paint.rgb);
}

void Canvas::frame_rect(int x1, int y1, int x2, int y2, Paint paint) {
    use(paint);
    fill(x1, y1, x2, y1, paint.rgb);
    fill(x1, y2, x2, y2, paint.rgb);
    fill(x1, y1, x1, y2, paint.rgb);
    fill(x2, y1, x2, y2, paint.rgb);
}

void Canvas::line(Point a, Point b, Paint paint) {
    use(paint);
    if (!clip(a, b, -1, std::max(width, height))) return;
    const std::uint32_t rgb = paint.rgb;
    int x = round_to_int(a.x), y = round_to_int(a.y);
    const int x2 = round_to_int(b.x), y2 = round_to_int(b.y);
    const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
    const int sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<std::size_t>(y) * width + x] = rgb;
        if (x == x2 && y == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Canvas::polygon(const Point* corners, int count, Paint paint) {
    use(paint);
    constexpr int most = 64;
    count = std::min(count, most);
    if (count < 3) return;
    double top = corners[0].y, bottom = corners[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, corners[i].y);
        bottom = std::max(bottom, corners[i].y);
    }
    const int y1 = std::max(0, static_cast<int>(std::ceil(top - 0.5)));
    const int y2 = std::min(height - 1, static_cast<int>(std::floor(bottom - 0.5)));
    std::array<double, most> crossings{};
    for (int y = y1; y <= y2; ++y) {
        const double cy = y + 0.5;  // sample at the pixel's centre
        int n = 0;
        for (int i = 0, j = count - 1; i < count; j = i++) {
            const Point& p = corners[i];
            const Point& q = corners[j];
            if ((p.y <= cy) != (q.y <= cy)) {
                crossings[static_cast<std::size_t>(n++)] =
                    p.x + (cy - p.y) * (q.x - p.x) / (q.y - p.y);
            }
        }
        std::sort(crossings.begin(), crossings.begin() + n);
        for (int k = 0; k + 1 < n; k += 2) {
            const int x1 =
                static_cast<int>(std::ceil(crossings[static_cast<std::size_t>(k)] - 0.5));
            const int x2 =
                static_cast<int>(std::floor(crossings[static_cast<std::size_t>(k + 1)] - 0.5));
            fill(x1, y, x2, y, paint.rgb);
        }
    }
}

namespace {
// Draws a mark of that shape and radius centred on pixel (x, y).
void draw_mark(Canvas& c, int x, int y, Mark mark, int radius, std::uint32_t rgb,
               void (Canvas::*fill)(int, int, int, int, std::uint32_t)) {
    switch (mark) {
        case Mark::diamond:
            for (int d = -radius; d <= radius; ++d) {
                const int w = radius - std::abs(d);
                (c.*fill)(x - w, y + d, x + w, y + d, rgb);
            }
            break;
        case Mark::ring:
            (c.*fill)(x - radius, y - radius, x + radius, y - radius, rgb);
            (c.*fill)(x - radius, y + radius, x + radius, y + radius, rgb);
            (c.*fill)(x - radius, y - radius, x - radius, y + radius, rgb);
            (c.*fill)(x + radius, y - radius, x + radius, y + radius, rgb);
            break;
        default:
            (c.*fill)(x - radius, y - radius, x + radius, y + radius, rgb);
            break;
    }
}
}  // namespace

void Canvas::mark(Point p, Role role) {
    marker(p, style(role).radius, role);
}

void Canvas::marker(Point p, int radius, Paint paint) {
    const Mark shape = style(paint.role).mark == Mark::none ? Mark::square : style(paint.role).mark;
    use(paint, shape, radius);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (std::fabs(p.x) > 4 * max_width || std::fabs(p.y) > 4 * max_width) return;
    const int x = round_to_int(p.x), y = round_to_int(p.y);
    draw_mark(*this, x, y, shape, radius, paint.rgb, &Canvas::fill);
}

void Canvas::text(int x, int y, const char* s, Paint paint, int horizontal, int vertical) {
    ask(Kind::text, x, y, s, paint, horizontal, vertical);
}

void Canvas::label(int x, int y, const char* s, Paint paint, int horizontal, int vertical) {
    ask(Kind::label, x, y, s, paint, horizontal, vertical);
}

void Canvas::heading(int x, int y, const char* s, Paint paint, int horizontal, int vertical) {
    ask(Kind::heading, x, y, s, paint, horizontal, vertical);
}

void Canvas::detail(int x, int y, const char* s, Paint paint, int horizontal, int vertical) {
    const int before = asked_count_ - 1;
    ask(Kind::label, x, y, s, paint, horizontal, vertical);
    if (before >= 0 && asked_count_ == before + 2)
        asked_[static_cast<std::size_t>(before + 1)].needs = static_cast<std::int16_t>(before);
}

void Canvas::reserve(const TextBox& box) {
    if (reserved_count_ < static_cast<int>(reserved_.size()))
        reserved_[static_cast<std::size_t>(reserved_count_++)] = box;
}

void Canvas::ask(Kind kind, int x, int y, const char* s, Paint paint, int horizontal,
                 int vertical) {
    if (s == nullptr || *s == '\0') return;
    use(paint);
    if (asked_count_ == most_texts) {
        texts_cut_ = true;
        return;
    }
    Asked& t = asked_[static_cast<std::size_t>(asked_count_++)];
    t = {};
    t.x = x;
    t.y = y;
    t.rgb = paint.rgb;
    t.horizontal = static_cast<std::int8_t>(horizontal);
    t.vertical = static_cast<std::int8_t>(vertical);
    t.kind = kind;
    std::snprintf(t.text.data(), t.text.size(), "%s", s);
}

void Canvas::forget_texts() {
    asked_count_ = 0;
    placed_count_ = 0;
    left_out_ = 0;
    texts_cut_ = false;
}

namespace {

bool overlap(const TextBox& a, const TextBox& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// The distance to move [low, high] by so that it lies in [first, last]: 0
// when it does; false when it is longer than the room.
bool fit(int low, int high, int first, int last, int& by) {
    if (high - low > last - first) return false;
    by = low < first ? first - low : high > last ? last - high : 0;
    return true;
}

}  // namespace

void Canvas::place(Asked& t) {
    if (t.needs >= 0 && !asked_[static_cast<std::size_t>(t.needs)].placed) {
        ++left_out_;
        return;
    }
    TextBox box = text_box(t.x, t.y, t.text.data(), text_height, t.horizontal, t.vertical);
    if (box.x2 < box.x1) return;  // no font: nothing is drawn anywhere
    // A label's box of background reaches past its glyphs; a plain text
    // keeps a pixel clear around it.
    const int pad_x = t.kind == Kind::text ? 1 : 3, pad_y = 1;
    // Its panel: the map, or the side panel past the divider.
    const bool in_map = t.x < height;
    const int first = in_map ? 0 : height + 1, last = in_map ? height - 1 : width - 1;
    int dx = 0, dy = 0;
    if (!fit(box.x1 - pad_x, box.x2 + pad_x, first, last, dx) ||
        !fit(box.y1 - pad_y, box.y2 + pad_y, 0, height - 1, dy)) {
        ++left_out_;
        return;
    }
    box = {box.x1 + dx, box.y1 + dy, box.x2 + dx, box.y2 + dy};
    const TextBox taken{box.x1 - pad_x, box.y1 - pad_y, box.x2 + pad_x, box.y2 + pad_y};
    for (int k = 0; k < placed_count_; ++k) {
        if (overlap(taken, taken_[static_cast<std::size_t>(k)])) {
            ++left_out_;
            return;
        }
    }
    // A reserved box keeps out all but the texts asked for inside it.
    for (int k = 0; k < reserved_count_; ++k) {
        const TextBox& r = reserved_[static_cast<std::size_t>(k)];
        const bool inside =
            r.x1 <= taken.x1 && taken.x2 <= r.x2 && r.y1 <= taken.y1 && taken.y2 <= r.y2;
        if (!inside && overlap(taken, r)) {
            ++left_out_;
            return;
        }
    }
    if (t.kind != Kind::text) fill(taken.x1, taken.y1, taken.x2, taken.y2, colour::background);
    render_text_argb(pixels.data(), width, height, width, t.x + dx, t.y + dy, t.text.data(),
                     text_height, t.horizontal, t.vertical, t.rgb);
    t.placed = true;
    taken_[static_cast<std::size_t>(placed_count_)] = taken;
    placed_[static_cast<std::size_t>(placed_count_++)] = {box, t.text};
}

void Canvas::place_texts() {
    placed_count_ = 0;
    left_out_ = 0;
    for (const Kind kind : {Kind::heading, Kind::label, Kind::text}) {
        for (int k = 0; k < asked_count_; ++k) {
            Asked& t = asked_[static_cast<std::size_t>(k)];
            if (t.kind == kind) place(t);
        }
    }
    asked_count_ = 0;
}

View view_around(double x, double y, double across, int height, bool y_down) {
    return {x, y, height / across, {height / 2.0, height / 2.0}, y_down};
}

double zoom_factor(int step) {
    step = std::clamp(step, min_zoom, max_zoom);
    // Whole powers of 2 exactly, and the odd steps a square root of 2 apart.
    const double power = std::ldexp(1.0, (step - (step & 1)) / 2);
    return (step & 1) != 0 ? power * std::sqrt(2.0) : power;
}

namespace {
// The map's view and the viewer in the plan last drawn, for pick.
struct Framed {
    View view;
    double viewer_x = 0, viewer_y = 0;
    int height = 0;
    bool set = false;
};
Framed last_framed;
}  // namespace

View framed(const View& usual, const View& whole, double viewer_x, double viewer_y,
            const Settings& settings) {
    View view = framed_view(usual, whole, viewer_x, viewer_y, settings);
    last_framed = {view, viewer_x, viewer_y, canvas.height, true};
    return view;
}

View framed_view(const View& usual, const View& whole, double viewer_x, double viewer_y,
                 const Settings& settings) {
    View view = settings.whole ? whole : usual;
    if (settings.zoom == 0) return view;
    const double z = zoom_factor(settings.zoom);
    // The viewer stays where it was on the map: the centre moves toward it
    // as the scale grows.
    view.centre_x = viewer_x - (viewer_x - view.centre_x) / z;
    view.centre_y = viewer_y - (viewer_y - view.centre_y) / z;
    view.scale = view.scale * z;
    return view;
}

void probe_ray(Canvas& canvas, Point eye, Point end) {
    canvas.line(eye, end, Role::probe);
    canvas.mark(end, Role::probe);
}

void untraced(Canvas& canvas, const char* program) {
    char line[96];
    std::snprintf(line, sizeof line, "%s: no frame traced yet", program);
    canvas.heading(8, 8, line, Role::text);
}

void caption(Canvas& canvas, int line, const char* text) {
    caption(canvas, line, text, line == 0 ? Role::text : Role::dim_text);
}

void caption(Canvas& canvas, int line, const char* text, Paint paint) {
    canvas.heading(6, 4 + line * line_pitch, text, paint);
}

void rays_caption(Canvas& canvas, const char* technique, int every) {
    char line[96];
    if (every == 1) {
        std::snprintf(line, sizeof line, "%s: a ray every column", technique);
    } else {
        std::snprintf(line, sizeof line, "%s: a ray every %d columns", technique, every);
    }
    caption(canvas, 0, line);
}

void cut_short(Canvas& canvas, const char* what) {
    char line[64];
    std::snprintf(line, sizeof line, "%s cut short", what);
    canvas.heading(6, canvas.height - 6, line, Role::note, 0, 1);
}

void viewer(Canvas& canvas, Point eye) {
    canvas.mark(eye, Role::viewer);
}

void field_of_view(Canvas& canvas, Point eye, Point left, Point right) {
    canvas.line(eye, left, Role::field);
    canvas.line(eye, right, Role::field);
}

void viewer(Canvas& canvas, Point eye, Point ahead) {
    canvas.mark(eye, Role::viewer);
    canvas.line(eye, ahead, Role::viewer);
}

Panel side_panel(Canvas& canvas, int rows) {
    const int left = canvas.height + 1, right = canvas.width - 1;
    canvas.fill_rect(left, 0, right, canvas.height - 1, Role::background);
    return {left, right, canvas.height, rows, right - 22, right - 8, right - 28};
}

Run& Run::says(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(what.data(), what.size(), format, args);
    va_end(args);
    return *this;
}

Run& Run::details(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail.data(), detail.size(), format, args);
    va_end(args);
    return *this;
}

namespace {
Run thrown_away;        // what add answers for a run with no rows in the picture
ColumnRuns drawn_runs;  // the probe's, in the plan last drawn

Run& add_run(ColumnRuns& runs, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, runs.rows - 1);
    if (first > last || runs.count == static_cast<int>(runs.runs.size())) {
        thrown_away = {};
        return thrown_away;
    }
    Run& r = runs.runs[static_cast<std::size_t>(runs.count++)];
    r = {};
    r.first = first;
    r.last = last;
    return r;
}

// Pixel (x, y) of the picture on show, 0xRRGGBB.
std::uint32_t shown(int x, int y) {
    const Rgb c = graphics::shown_rgb(x, y);
    return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
}
}  // namespace

Run& ColumnRuns::add(int first, int last, std::uint32_t rgb) {
    Run& r = add_run(*this, first, last);
    r.rgb = rgb;
    return r;
}

Run& ColumnRuns::add_far(int first, int last, double distance) {
    Run& r = add_run(*this, first, last);
    r.flat = false;
    r.distance = distance;
    return r;
}

const ColumnRuns& probe_runs() {
    return drawn_runs;
}

void column_view(Canvas& canvas, const char* title, const ColumnRuns& runs) {
    const Panel panel = side_panel(canvas, std::max(runs.rows, 1));
    canvas.heading(panel.label_right, 4, title, Role::probe, 2, 0);
    // The strip: the picture's own pixels of the column, row by row.
    const auto& picture = graphics::canvas;
    const bool readable = runs.x >= 0 && runs.x < picture.width;
    for (int row = 0; row < runs.rows && row < picture.height && readable; ++row) {
        canvas.fill_rect(panel.strip_left, panel.y(row), panel.strip_right, panel.y(row + 1) - 1,
                         Paint::own(shown(runs.x, row)));
    }
    canvas.frame_rect(panel.strip_left - 1, 0, panel.strip_right + 1, panel.y(runs.rows) - 1,
                      Role::divider);
    // A bracket a run, alternating between two places so that neighbours
    // read apart, its ends ticked toward the strip.
    for (int k = 0; k < runs.count; ++k) {
        const Run& r = runs.runs[static_cast<std::size_t>(k)];
        const int top = panel.y(r.first), bottom = panel.y(r.last + 1) - 1;
        const int at = panel.strip_left - (k % 2 == 0 ? 4 : 7);
        canvas.fill_rect(at, top, at, std::max(bottom, top), Role::text);
        canvas.fill_rect(at, top, panel.strip_left - 2, top, Role::text);
        canvas.fill_rect(at, std::max(bottom, top), panel.strip_left - 2, std::max(bottom, top),
                         Role::text);
    }
    // The names, the tallest runs first: what cannot fit is left out. They
    // share one column of text, so a run's name (and its detail) is asked
    // for only where its lines keep a line's pitch from those asked before:
    // a column of hundreds of runs asks for no more lines than the panel
    // holds (it would otherwise fill the plan's list of texts), and a detail
    // is not shown without its name.
    std::array<int, max_height / line_pitch + 2> asked{};  // the middles of the lines asked for
    int asked_lines = 0;
    const auto clear = [&](int y) {
        for (int k = 0; k < asked_lines; ++k) {
            if (std::abs(y - asked[static_cast<std::size_t>(k)]) < line_pitch) return false;
        }
        return true;
    };
    std::array<std::int16_t, max_height> order{};
    for (int k = 0; k < runs.count; ++k)
        order[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
    std::stable_sort(order.begin(), order.begin() + runs.count, [&](int a, int b) {
        const Run& p = runs.runs[static_cast<std::size_t>(a)];
        const Run& q = runs.runs[static_cast<std::size_t>(b)];
        return p.last - p.first > q.last - q.first;
    });
    for (int n = 0; n < runs.count; ++n) {
        const Run& r = runs.runs[static_cast<std::size_t>(order[static_cast<std::size_t>(n)])];
        const int middle = (panel.y(r.first) + panel.y(r.last + 1)) / 2;
        const int lines = r.detail[0] == '\0' ? 1 : 2;
        const int top = lines == 1 ? middle : middle - line_pitch / 2;
        if (!clear(top) || (lines == 2 && !clear(top + line_pitch)) ||
            asked_lines + lines > static_cast<int>(asked.size())) {
            continue;
        }
        asked[static_cast<std::size_t>(asked_lines++)] = top;
        if (lines == 2) asked[static_cast<std::size_t>(asked_lines++)] = top + line_pitch;
        if (r.detail[0] == '\0') {
            canvas.label(panel.label_right - 10, middle, r.what.data(), Role::text, 2, 2);
            continue;
        }
        canvas.label(panel.label_right - 10, middle - line_pitch / 2, r.what.data(), Role::text, 2,
                     2);
        canvas.detail(panel.label_right - 10, middle + line_pitch / 2, r.detail.data(),
                      Role::dim_text, 2, 2);
    }
}

Slice slice_frame(Canvas& canvas, int rows, double horizon, double focal, double far, double low,
                  double high) {
    const int size = canvas.height;
    canvas.fill_rect(0, 0, size - 1, size - 1, Role::background);
    Slice s;
    s.row_scale = static_cast<double>(size) / std::max(rows, 1);
    s.horizon = horizon;
    s.eye = {24, (horizon + 0.5) * s.row_scale};
    s.across = (size - s.eye.x - 8) / std::max(far, 1e-9);
    // Heights to fit the square about the eye; then the plane where that
    // scale puts it, kept between a little past the eye and the square's
    // middle (the heights then fit as they may).
    const double room_up = std::max(s.eye.y - 8, 1.0),
                 room_down = std::max(size - 8 - s.eye.y, 1.0);
    double up = std::min(high > 0 ? room_up / high : 1e300, low < 0 ? room_down / -low : 1e300);
    if (!(up < 1e300)) up = 1;
    const double reach = focal * s.row_scale * s.across;
    const double plane = std::clamp(reach / up, 32.0, size * 0.5);
    s.up = reach / plane;
    s.plane_x = s.eye.x + plane;
    // The eye's level, the picture's plane and the eye.
    canvas.line({0, s.eye.y}, {static_cast<double>(size - 1), s.eye.y}, Role::eye_level);
    canvas.line({s.plane_x, s.on_plane(0).y}, {s.plane_x, s.on_plane(rows - 1).y}, Role::plane);
    canvas.mark(s.eye, Role::viewer);
    return s;
}

void slice_row(Canvas& canvas, const Slice& slice, double row, double distance, Paint paint) {
    canvas.line(slice.eye, slice.on_row(row, distance), paint);
}

void legend(Canvas& canvas) {
    std::array<Role, role_count> shown{};
    int count = 0, widest = 0;
    for (int k = 0; k < role_count; ++k) {
        const Role role = static_cast<Role>(k);
        if (style(role).name == nullptr || !canvas.used(role)) continue;
        shown[static_cast<std::size_t>(count++)] = role;
        widest = std::max(widest, text_width(style(role).name, text_height));
    }
    if (count == 0 || widest == 0) return;  // nothing to name, or no font
    const int right = canvas.height - 6, bottom = canvas.height - 6;
    const int left = right - widest - 30, top = bottom - count * line_pitch - 6;
    canvas.fill_rect(left, top, right, bottom, Role::background);
    canvas.frame_rect(left, top, right, bottom, Role::grid);
    canvas.reserve({left, top, right, bottom});
    for (int k = 0; k < count; ++k) {
        const Role role = shown[static_cast<std::size_t>(k)];
        const int y = top + 4 + k * line_pitch + line_pitch / 2;
        const Style& s = style(role);
        if (s.mark != Mark::none) {
            canvas.mark({left + 12.0, static_cast<double>(y)}, role);
        } else {
            canvas.fill_rect(left + 5, y - 1, left + 19, y, role);
        }
        canvas.heading(left + 25, y, s.name, Role::text, 0, 2);
    }
}

void opened() {
    traced_since_open = false;
}

void look(bool on) {
    looking = on;
}

void follow(const Program* p) {
    program = p;
}

const Program* followed() {
    return program;
}

int pick(int x, int y) {
    const Framed& f = last_framed;
    if (program == nullptr || program->ray == nullptr || !f.set || x < 0 || y < 0 ||
        x >= f.height || y >= f.height) {
        return -1;
    }
    // The pixel's centre in the world, and its bearing from the viewer.
    const View& v = f.view;
    const double wx = v.centre_x + (x + 0.5 - v.middle.x) / v.scale;
    const double dy_plan = (y + 0.5 - v.middle.y) / v.scale;
    const double wy = v.y_down ? v.centre_y + dy_plan : v.centre_y - dy_plan;
    const double px = wx - f.viewer_x, py = wy - f.viewer_y;
    if (px == 0 && py == 0) return -1;
    int best = -1;
    double best_angle = 0, spacing = 0;
    double last_dx = 0, last_dy = 0;
    bool have_last = false;
    for (int c = 0; c < program->columns; ++c) {
        double dx = 0, dy = 0;
        if (!program->ray(c, dx, dy) || (dx == 0 && dy == 0)) {
            have_last = false;
            continue;
        }
        const double angle = std::atan2(std::fabs(px * dy - py * dx), px * dx + py * dy);
        if (best < 0 || angle < best_angle) {
            best = c;
            best_angle = angle;
        }
        if (have_last) {
            const double step =
                std::atan2(std::fabs(last_dx * dy - last_dy * dx), last_dx * dx + last_dy * dy);
            spacing = std::max(spacing, step);
        }
        last_dx = dx;
        last_dy = dy;
        have_last = true;
    }
    // Outside the fan, or behind the viewer: nothing is picked.
    if (best < 0 || best_angle > std::max(spacing, 1e-9) || best_angle > std::acos(0.0)) return -1;
    return best;
}

void draw(int height) {
    last_framed.set = false;
    drawn_runs.clear(0, 0);
    canvas.height = std::clamp(height, 1, max_height);
    canvas.width = width_for(canvas.height);
    canvas.clear(Role::background);
    if (program != nullptr) {
        settings.every = std::clamp(settings.every, 1, 64);
        settings.zoom = std::clamp(settings.zoom, min_zoom, max_zoom);
        if (settings.probe >= program->columns) settings.probe = program->columns - 1;
        drawn_runs.clear(0, 0);
        if (!traced_since_open) {
            // A page shown before this run traced its first frame.
            canvas.heading(8, 8, "no frame traced yet", Role::text);
            canvas.place_texts();
            return;
        }
        if (settings.probe >= 0 && program->runs != nullptr &&
            !program->runs(settings.probe, drawn_runs)) {
            drawn_runs.clear(0, 0);
        }
        program->draw(canvas, settings);
        if (settings.probe < 0) {
            // No probe: the side panel says how to choose one.
            const Panel panel = side_panel(canvas, 1);
            const int middle = (panel.left + panel.right) / 2;
            canvas.heading(middle, canvas.height / 2 - 4, "no probe", Role::text, 1, 1);
            canvas.text(
                middle, canvas.height / 2 + 4,
                settings.touch ? "the probe buttons choose a column" : ", and . choose a column",
                Role::dim_text, 1, 0);
        }
    }
    if (program != nullptr && settings.legend) legend(canvas);
    // The divider between the map and the side panel.
    canvas.fill_rect(canvas.height, 0, canvas.height, canvas.height - 1, Role::divider);
    canvas.place_texts();
}

void write_trace(std::string& out) {
    out.clear();
    if (program != nullptr) program->write_trace(out);
}

void capture_each_present(bool on, bool with_trace) {
    if (!on && capturing && has_capture && program != nullptr) {
        // The run is over: the plan and the trace of the last page shown.
        program->keep(true);
        draw(kept_height);
        if (capturing_trace) write_trace(trace_text);
    }
    capturing = on;
    capturing_trace = on && with_trace;
    if (on) {
        has_capture = false;
        trace_text.clear();
    }
}

void presented() {
    if (!capturing || program == nullptr || !traced_since_open) return;
    program->keep(false);
    kept_height = graphics::canvas.height;
    has_capture = true;
}

const std::string& captured_trace() {
    return trace_text;
}

bool captured() {
    return has_capture;
}

namespace {

// The shortest decimal digits that read back as v, by {fmt} (no sign, no
// leading or trailing zero; "0" for zero), and the power of ten of the
// first: 0.015625 is "15625" and -2.
int shortest_digits(double v, char (&digits)[24], int& exponent) {
    char text[40];
    const auto written = fmt::format_to_n(text, sizeof text - 1, FMT_COMPILE("{}"), v);
    const char* end = text + std::min(written.size, sizeof text - 1);
    int count = 0, point = -1, first = -1, e = 0;
    int place = 0;  // digits read before the decimal point or the exponent
    for (const char* p = text; p < end; ++p) {
        if (*p == '-') continue;
        if (*p == '.') {
            point = place;
        } else if (*p == 'e') {
            std::from_chars(p + 1 + (p[1] == '+'), end, e);
            break;
        } else {
            if (*p != '0' && first < 0) first = place;
            if (first >= 0 && count < 23) digits[count++] = *p;
            ++place;
        }
    }
    if (first < 0) {  // zero
        digits[0] = '0';
        digits[1] = '\0';
        exponent = 0;
        return 1;
    }
    while (count > 1 && digits[count - 1] == '0') --count;  // 1200 is "12"
    digits[count] = '\0';
    exponent = (point < 0 ? place : point) - 1 - first + e;
    return count;
}

}  // namespace

void json_number(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char digits[24];
    int exponent = 0;
    const int count = shortest_digits(v, digits, exponent);
    // A power of two has a narrower gap below it than above, and there the
    // shortest digits that read back (which {fmt} gives) can be other than
    // the number printf rounds to at that length, which the traces have
    // always written, one digit longer: checked with printf and strtod.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    if ((bits & ((std::uint64_t{1} << 52) - 1)) == 0 && v != 0) {
        char text[32];
        for (int length = count; length <= 17; ++length) {
            std::snprintf(text, sizeof text, "%.*g", length, v);
            if (std::strtod(text, nullptr) == v) break;
        }
        out += text;
        return;
    }
    // The digits as %.Ng writes N of them: with an exponent when it is
    // below -4 or at least N, else as a plain decimal.
    if (std::signbit(v)) out += '-';
    if (exponent < -4 || exponent >= count) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits + 1, static_cast<std::size_t>(count - 1));
        }
        char power[16];
        std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += power;
    } else if (exponent >= 0) {
        out.append(digits, static_cast<std::size_t>(exponent + 1));
        if (count > exponent + 1) {
            out += '.';
            out.append(digits + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out.append(digits, static_cast<std::size_t>(count));
    }
}

void json_int(std::string& out, long v) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, v);
    out.append(text, result.ptr);
}

Json::Json(std::string& out) : out_(out) {
    open(nullptr, '{', '}', false);
}

Json::Json(std::string& out, const char* program, bool traced) : Json(out) {
    traced_ = traced;
    trace_ = true;
    text("program", program);
    boolean("traced", traced);
    if (!traced) end();
}

void Json::field(const char* name) {
    Level& level = levels_[static_cast<std::size_t>(depth_ - 1)];
    if (!level.empty) out_ += ',';
    if (level.one_per_line) out_ += '\n';
    level.empty = false;
    if (name == nullptr) return;
    out_ += '"';
    out_ += name;
    out_ += "\":";
}

void Json::open(const char* name, char opening, char closing, bool one_per_line) {
    // Deeper than any trace goes: the document would come out malformed.
    if (depth_ == most_depth) std::abort();
    if (depth_ > 0) field(name);
    out_ += opening;
    levels_[static_cast<std::size_t>(depth_++)] = {closing, true, one_per_line};
}

Json& Json::real(const char* name, double v) {
    field(name);
    json_number(out_, v);
    return *this;
}

Json& Json::integer(const char* name, long v) {
    field(name);
    json_int(out_, v);
    return *this;
}

Json& Json::boolean(const char* name, bool v) {
    field(name);
    out_ += v ? "true" : "false";
    return *this;
}

Json& Json::text(const char* name, const char* v) {
    field(name);
    out_ += '"';
    for (; *v != '\0'; ++v) {
        const auto c = static_cast<unsigned char>(*v);
        if (c == '"' || c == '\\') {
            out_ += '\\';
            out_ += static_cast<char>(c);
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out_ += code;
        } else {
            out_ += static_cast<char>(c);
        }
    }
    out_ += '"';
    return *this;
}

Json& Json::point(const char* name, double x, double y) {
    return list(name).real(nullptr, x).real(nullptr, y).close();
}

Json& Json::object(const char* name) {
    open(name, '{', '}', false);
    return *this;
}

Json& Json::list(const char* name, bool one_per_line) {
    open(name, '[', ']', one_per_line);
    return *this;
}

Json& Json::close() {
    if (depth_ == 0) return *this;  // nothing open: the document has ended
    const Level& level = levels_[static_cast<std::size_t>(--depth_)];
    if (level.one_per_line) out_ += '\n';
    out_ += level.closing;
    return *this;
}

void Json::end() {
    if (depth_ == 0) return;  // ended already
    while (depth_ > 1) close();
    if (trace_ && traced_ && drawn_runs.rows > 0) {
        // The probe column's runs, as the plan drawn from this trace named them.
        object("probe")
            .integer("column", settings.probe)
            .integer("x", drawn_runs.x)
            .integer("rows", drawn_runs.rows)
            .list("runs", true);
        for (int k = 0; k < drawn_runs.count; ++k) {
            const Run& r = drawn_runs.runs[static_cast<std::size_t>(k)];
            object().list("rows").integer(nullptr, r.first).integer(nullptr, r.last).close();
            if (r.flat) integer("rgb", static_cast<long>(r.rgb));
            if (r.distance >= 0) real("distance", r.distance);
            text("what", r.what.data());
            if (r.detail[0] != '\0') text("detail", r.detail.data());
            close();
        }
        close().close();
    }
    if (trace_ && traced_) {
        // What the plan drawn from this trace showed as text, and where.
        object("plan_texts")
            .boolean("cut", canvas.texts_cut())
            .integer("left_out", canvas.left_out())
            .list("placed", true);
        for (int k = 0; k < canvas.placed_count(); ++k) {
            const PlacedText& t = canvas.placed()[k];
            object()
                .text("text", t.text.data())
                .list("box")
                .integer(nullptr, t.box.x1)
                .integer(nullptr, t.box.y1)
                .integer(nullptr, t.box.x2)
                .integer(nullptr, t.box.y2)
                .close()
                .close();
        }
        close().close();
    }
    close();
    out_ += '\n';
}

}  // namespace plan

}  // namespace graphics

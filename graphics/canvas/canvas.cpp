// Pages, palette and drawing primitives in plain memory, and the parts of
// window.h that are the same on every backend.
#include "graphics/canvas/canvas.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "graphics/canvas/backend.h"
#include "graphics/canvas/random.h"
#include "graphics/canvas/text.h"
#include "graphics/window.h"

namespace graphics {

Canvas canvas;
Input input;
std::array<std::array<Index, index_page_size>, page_count> index_pages;
std::array<RgbPage, page_count> rgb_pages;
namespace {
FillRectObserver fill_rect_observer = nullptr;
// The palette pages are static storage, zero (black) until the first palette
// window opens. Clearing them then would only touch 1.3 to 2 MB of memory
// that a program's first frame does not need, a page fault per 4 KB.
bool index_pages_black = true;
}  // namespace

void Canvas::pages_changed() {
    draw_pixels = true_colour ? nullptr : index_page(draw_page);
    drawing_shown = draw_page == show_page;
    const bool lean = !true_colour && fill_rect_observer == nullptr && !drawing_shown;
    lean_x_limit = lean ? static_cast<unsigned>(std::max(width - 2, 0)) : 0u;
    lean_y_limit = lean ? static_cast<unsigned>(std::max(height - 2, 0)) : 0u;
    palette_x_limit = true_colour ? 0u : static_cast<unsigned>(width);
    palette_y_limit = true_colour ? 0u : static_cast<unsigned>(height);
    pixel_x_limit = drawing_shown ? 0u : palette_x_limit;
    pixel_y_limit = drawing_shown ? 0u : palette_y_limit;
}

void set_fill_rect_observer(FillRectObserver observer) {
    fill_rect_observer = observer;
    canvas.pages_changed();
}

namespace {

struct ModeSize {
    int width, height;
};

ModeSize mode_size(int mode) {
    switch (mode) {
        case 1:
            return {320, 200};
        case 2:
            return {640, 200};
        case 3:
            return {640, 350};
        case 5:
            return {720, 350};
        case 6:
            return {800, 600};
        case 7:
            return {1024, 768};
        case 8:
            return {1280, 1024};
        default:
            return {640, 480};
    }
}

// The generator's state before any seeding: every unseeded run draws the
// same sequence.

// A text size below 6 is in units of 8 pixels; a larger one is the height itself.
int text_height(int size) {
    return size < 6 ? size * 8 : size;
}

int page_or_zero(int page) {
    return page >= 0 && page < page_count ? page : 0;
}

// The nearest palette entry to an RGB colour is looked up once per colour and
// palette: a direct-mapped cache keyed by the colour and stamped with the
// palette generation, so a palette change costs nothing until the next lookup.
struct NearestEntry {
    std::uint32_t key = 0xFFFFFFFFu;  // 0xRRGGBB, or never filled
    std::uint32_t generation = 0;
    std::uint8_t index = 0;
};
std::array<NearestEntry, 1 << 16> nearest_cache;

std::uint8_t nearest_entry(int r, int g, int b) {
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < 256; ++i) {
        const Rgb& p = canvas.palette[static_cast<std::size_t>(i)];
        const long dr = p.r - r, dg = p.g - g, db = p.b - b;
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::uint32_t white() {
    return canvas.true_colour ? 0xFFFFFFu : rgb_colour(255, 255, 255);
}

// Calls visit with the drawing page's first pixel as the mode's pixel type,
// Index* or Bgr*, so that one loop serves both formats. The loops copy what
// they need of the canvas into locals first.
template <typename Visit>
void with_draw_page(Visit visit) {
    if (canvas.true_colour) {
        visit(canvas.rgb_page(canvas.draw_page));
    } else {
        visit(canvas.index_page(canvas.draw_page));
    }
}

// A function that stores colour c at a pixel of the drawing page, clipped to
// the page, with the page's size held in locals.
template <typename Pixel>
auto clipped_put(Pixel* page, std::uint32_t c) {
    const auto width = static_cast<unsigned>(canvas.width),
               height = static_cast<unsigned>(canvas.height);
    const std::size_t stride = static_cast<std::size_t>(canvas.stride);
    const auto v = static_cast<Pixel>(c);
    return [=](int x, int y) {
        if (static_cast<unsigned>(x) >= width || static_cast<unsigned>(y) >= height) return;
        page[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] = v;
    };
}

// Rows of a palette page up to this many pixels wide are filled by
// fill_short_row.
constexpr int narrow_rect = 16;

// Pixels row[0 .. n - 1] of a palette page to v, for 1 <= n <= 16, in two
// stores that may overlap: a memset call would cost more than its few stores.
template <typename Word>
void fill_two_words(Index* row, int n, Index v) {
    const Word word = static_cast<Word>(0x0101010101010101ull * static_cast<std::uint8_t>(v));
    std::memcpy(row, &word, sizeof word);
    std::memcpy(row + n - static_cast<int>(sizeof word), &word, sizeof word);
}
void fill_short_row(Index* row, int n, Index v) {
    if (n >= 8) {
        fill_two_words<std::uint64_t>(row, n, v);
    } else if (n >= 4) {
        fill_two_words<std::uint32_t>(row, n, v);
    } else if (n >= 2) {
        fill_two_words<std::uint16_t>(row, n, v);
    } else {
        row[0] = v;
    }
}

// The general case of fill_rect: any rectangle, clipped to the page.
[[gnu::noinline]] void fill_clipped(int x1, int y1, int x2, int y2, std::uint32_t c) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, canvas.width - 1);
    y2 = std::min(y2, canvas.height - 1);
    if (x1 > x2 || y1 > y2) return;
    canvas.touch();
    const std::size_t stride = static_cast<std::size_t>(canvas.stride);
    const std::size_t first = canvas.offset(x1, y1);
    const int n = x2 - x1 + 1, rows = y2 - y1 + 1;
    with_draw_page([=](auto* page) {
        using Pixel = std::remove_pointer_t<decltype(page)>;
        const auto v = static_cast<Pixel>(c);
        Pixel* row = page + first;
        if constexpr (std::is_same_v<Pixel, Index>) {
            if (n <= narrow_rect) {
                for (int y = 0; y < rows; ++y, row += stride) fill_short_row(row, n, v);
                return;
            }
        }
        for (int y = 0; y < rows; ++y, row += stride) std::fill_n(row, n, v);
    });
}

// Visits the pixels of the line from (x1, y1) to (x2, y2) in order,
// Bresenham's way, both ends included.
template <typename Visit>
void walk_line(int x1, int y1, int x2, int y2, Visit visit) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx - dy;
    int x = x1, y = y1;
    for (;;) {
        const bool last = x == x2 && y == y2;
        visit(x, y, last);
        if (last) return;
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace

void Input::push_key(std::uint8_t code) {
    if (queue_count == key_queue_size) {  // full: the oldest goes
        queue_head = (queue_head + 1) % key_queue_size;
        --queue_count;
    }
    queue[static_cast<std::size_t>((queue_head + queue_count) % key_queue_size)] = code;
    ++queue_count;
}

int Input::pop_key() {
    if (queue_count == 0) return -1;
    const int code = queue[static_cast<std::size_t>(queue_head)];
    queue_head = (queue_head + 1) % key_queue_size;
    --queue_count;
    return code;
}

void Canvas::fill_page(int page, std::uint32_t v) {
    if (true_colour) {
        std::fill_n(rgb_page(page), page_size(), static_cast<Bgr>(v));
    } else {
        std::fill_n(index_page(page), page_size(), static_cast<Index>(v));
    }
}

std::vector<std::uint32_t> Canvas::values(int page) const {
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) out.push_back(value(page, x, y));
    }
    return out;
}

std::array<Rgb, 256> default_palette() {
    std::array<Rgb, 256> six{};  // 6-bit components first
    auto set = [&](int i, int r, int g, int b) {
        six[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(r),
                                            static_cast<std::uint8_t>(g),
                                            static_cast<std::uint8_t>(b)};
    };
    constexpr int classic[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) set(i, classic[i][0], classic[i][1], classic[i][2]);
    constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) set(16 + i, greys[i], greys[i], greys[i]);
    constexpr int levels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                  {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                  {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    // The 24 hues of a group as indices into (lo, a, b, c, hi).
    constexpr int hues[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                                 {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                                 {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                                 {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    for (int g = 0; g < 9; ++g) {
        for (int h = 0; h < 24; ++h) {
            set(32 + 24 * g + h, levels[g][hues[h][0]], levels[g][hues[h][1]],
                levels[g][hues[h][2]]);
        }
    }
    std::array<Rgb, 256> palette{};
    for (std::size_t i = 0; i < 256; ++i) {
        palette[i] = {static_cast<std::uint8_t>(six[i].r * 4),
                      static_cast<std::uint8_t>(six[i].g * 4),
                      static_cast<std::uint8_t>(six[i].b * 4)};
    }
    palette[9] = {132, 132, 252};
    palette[65] = {252, 156, 252};
    for (std::size_t i = 232; i <= 246; ++i) palette[i] = palette[i + 1];  // last ramp shifted down
    for (std::size_t i = 247; i <= 255; ++i) palette[i] = {0, 0, 0};
    return palette;
}

void reset_canvas(int width, int height, bool true_colour, const char* title) {
    canvas.open = true;
    canvas.true_colour = true_colour;
    // Guards a size beyond the pages' storage: only the modes' sizes come here.
    canvas.width = std::min(width, max_width);
    canvas.height = std::min(height, max_height);
    canvas.title = title != nullptr ? title : "";
    canvas.stride = row_stride(canvas.width, true_colour ? 4 : 1);
    // Every page starts black. Palette pages are cleared unless no palette
    // window has been open yet. True-colour pages are black as they are
    // allocated (see ZeroedAllocator); ones kept from a window of the same
    // size are cleared.
    for (int p = 0; p < page_count; ++p) {
        RgbPage& page = rgb_pages[static_cast<std::size_t>(p)];
        if (!true_colour) {
            RgbPage().swap(page);  // a palette window holds none
            if (!index_pages_black) canvas.fill_page(p, 0);
        } else if (page.size() == canvas.page_size()) {
            canvas.fill_page(p, 0);
        } else {
            RgbPage().swap(page);
            page.resize(canvas.page_size());
        }
    }
    if (!true_colour) index_pages_black = false;
    canvas.draw_page = canvas.show_page = 0;
    canvas.palette = default_palette();
    ++canvas.palette_generation;
    canvas.pages_changed();
    set_fill(1, white());
    canvas.pen_colour = white();
    canvas.pen_style = 0;
    canvas.pen_width = 1;
    canvas.pen_x = canvas.pen_y = 0;
    canvas.text_font = 0;
    canvas.text_direction = 0;
    canvas.text_size = 1;
    canvas.text_h = canvas.text_v = 0;
    canvas.shown_dirty = true;
    input = Input{};
}

Rgb page_rgb(int page, int x, int y) {
    const std::uint32_t v = canvas.value(page, x, y);
    if (canvas.true_colour) {
        return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
                static_cast<std::uint8_t>((v >> 16) & 0xFF)};
    }
    return canvas.palette[v & 0xFF];
}

namespace {

// The shown page as one word per pixel, pack(r, g, b) of its colour, rows
// out_stride words apart: a palette page through a table of the 256 words.
template <class Pack>
void shown_to_words(std::uint32_t* out, int out_stride, Pack pack) {
    const int width = canvas.width, height = canvas.height;
    const std::size_t stride = static_cast<std::size_t>(canvas.stride);
    if (canvas.true_colour) {
        const Bgr* src = canvas.rgb_page(canvas.show_page);
        for (int y = 0; y < height; ++y, src += stride, out += out_stride) {
            for (int x = 0; x < width; ++x) {
                const auto v = static_cast<std::uint32_t>(src[x]);
                out[x] = pack(v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF);
            }
        }
        return;
    }
    std::array<std::uint32_t, 256> lut;
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb& p = canvas.palette[i];
        lut[i] = pack(p.r, p.g, p.b);
    }
    const Index* src = canvas.index_page(canvas.show_page);
    for (int y = 0; y < height; ++y, src += stride, out += out_stride) {
        for (int x = 0; x < width; ++x) out[x] = lut[static_cast<std::size_t>(src[x])];
    }
}

}  // namespace

void shown_to_argb(std::uint32_t* out) {
    shown_to_argb(out, canvas.width);
}

void shown_to_argb(std::uint32_t* out, int out_stride) {
    shown_to_words(out, out_stride, [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return 0xFF000000u | r << 16 | g << 8 | b;
    });
}

void shown_to_rgba(std::uint32_t* out) {
    shown_to_words(out, canvas.width, [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return 0xFF000000u | b << 16 | g << 8 | r;
    });
}

namespace {

// The 3 x 3 square from (x1, y1) on the palette drawing page, in fill_rect's
// colour.
void fill_square(int x1, int y1) {
    const std::size_t stride = static_cast<std::size_t>(canvas.stride);
    Index* const p = canvas.draw_pixels + canvas.offset(x1, y1);
    const auto b = static_cast<Index>(canvas.fill_pattern == 0 ? 0u : canvas.fill_colour);
    p[0] = p[1] = p[2] = b;
    p[stride] = p[stride + 1] = p[stride + 2] = b;
    p[2 * stride] = p[2 * stride + 1] = p[2 * stride + 2] = b;
}

// fill_rect away from its lean path, out of line so that the lean path
// stays small enough to inline wherever plot_block is used. It cannot throw,
// and says so: a call that might would leave the renderer's loop by an
// exception edge, and GCC then allocates the registers of that loop with the
// whole function's, keeping its reals in memory for the sake of this rare
// call (voxelgrid's march ran at half speed in castrun). Without noexcept,
// whether GCC proved it nothrow for a caller depended on the two landing in
// the same link-time partition.
[[gnu::noinline]] void fill_rect_rest(int x1, int y1, int x2, int y2) noexcept {
    if (canvas.fill_pattern == 9) return;  // no fill
    // plot_block's square on the shown palette page (a program's first frame)
    if (canvas.drawing_shown && fill_rect_observer == nullptr &&
        static_cast<unsigned>(x2) - static_cast<unsigned>(x1) == 2u &&
        static_cast<unsigned>(y2) - static_cast<unsigned>(y1) == 2u &&
        static_cast<unsigned>(x1) < canvas.palette_x_limit &&
        static_cast<unsigned>(x2) < canvas.palette_x_limit &&
        static_cast<unsigned>(y1) < canvas.palette_y_limit &&
        static_cast<unsigned>(y2) < canvas.palette_y_limit) {
        canvas.shown_dirty = true;
        fill_square(x1, y1);
        return;
    }
    const std::uint32_t c = canvas.fill_pattern == 0 ? 0u : canvas.fill_colour;
    if (fill_rect_observer != nullptr) fill_rect_observer(x1, y1, x2, y2, c);
    fill_clipped(x1, y1, x2, y2, c);
}

}  // namespace

// --- window.h: the operations every backend shares ---

void open_window(int driver, int mode, const char* title) {
    const ModeSize size = mode_size(mode);
    reset_canvas(size.width, size.height, driver == 9, title);
    restart_random();  // a new window starts the sequence afresh
    backend::open(title, size.width, size.height);
}

namespace {
std::array<char, 4096> noted_file{};  // longer names are cut: no such file opens
}  // namespace

void note_file_read(const char* path) {
    std::snprintf(noted_file.data(), noted_file.size(), "%s", path != nullptr ? path : "");
}

const char* file_read() {
    return noted_file.data();
}

void close_window() {
    backend::close();
    canvas.open = false;
}

void set_draw_page(int page) {
    canvas.draw_page = page_or_zero(page);
    canvas.pages_changed();
}

void set_show_page(int page) {
    canvas.show_page = page_or_zero(page);
    canvas.pages_changed();
    canvas.shown_dirty = false;
    backend::present();
}

void clear_page() {
    canvas.fill_page(canvas.draw_page, 0);
    canvas.touch();
}

int max_x() {
    return canvas.width - 1;
}
int max_y() {
    return canvas.height - 1;
}

void plot_pixel(int x, int y, std::uint32_t colour) {
    // The lean path, for a hidden palette page: one compare per axis both
    // clips and chooses it (a negative coordinate is a large unsigned one),
    // and nothing shown changes.
    const unsigned width = canvas.pixel_x_limit, height = canvas.pixel_y_limit;
    Index* const pixels = canvas.draw_pixels;
    const std::size_t stride = static_cast<std::size_t>(canvas.stride);
    if (static_cast<unsigned>(x) < width && static_cast<unsigned>(y) < height) {
        pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] =
            static_cast<Index>(colour);
        return;
    }
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(canvas.width) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(canvas.height)) {
        return;
    }
    canvas.touch();
    canvas.set_value(canvas.draw_page, x, y, canvas.reduce(colour));
}

PixelColumn pixel_column(int x) {
    // plot_pixel's lean path, chosen once for the column: x inside a hidden
    // palette page (the limits are 0 otherwise).
    if (static_cast<unsigned>(x) >= canvas.pixel_x_limit) return {.x = x};
    return {.x = x,
            .rows = canvas.pixel_y_limit,
            .top = canvas.draw_pixels + x,
            .stride = canvas.stride};
}

void set_fill(int pattern, std::uint32_t colour) {
    canvas.fill_pattern = pattern;
    canvas.fill_colour = canvas.reduce(colour);
}

void fill_rect(int x1, int y1, int x2, int y2) {
    // The lean path: plot_block's 3 x 3 square wholly inside a hidden palette
    // page, with no observer. Unsigned, a negative corner is out of the page.
    // The far corners are compared in 16 bits, as plot_block makes them, so
    // that the compiler sees its squares pass; within the page nothing wraps.
    // A program drawing its next frame takes it for every square, and nothing
    // shown changes. Everything else is fill_rect_rest's.
    if (static_cast<unsigned>(x1) < canvas.lean_x_limit &&
        static_cast<unsigned>(y1) < canvas.lean_y_limit &&
        x2 == static_cast<std::int16_t>(x1 + 2) && y2 == static_cast<std::int16_t>(y1 + 2) &&
        canvas.fill_pattern != 9) [[likely]] {
        fill_square(x1, y1);
        return;
    }
    fill_rect_rest(x1, y1, x2, y2);
}

void set_pen_colour(std::uint32_t colour) {
    canvas.pen_colour = canvas.reduce(colour);
}

void set_pen_style(int style, int /*pattern*/, int width) {
    canvas.pen_style = style;
    canvas.pen_width = width;
}

void draw_line(int x1, int y1, int x2, int y2) {
    canvas.pen_x = x2;
    canvas.pen_y = y2;
    if (canvas.pen_style == 6) return;  // no pen
    const std::uint32_t c = canvas.pen_colour;
    if (canvas.pen_width <= 1) {
        if (x1 == x2 && x1 >= 0 && x1 < canvas.width) {  // vertical: one clipped run
            int top = std::max(std::min(y1, y2), 0),
                bottom = std::min(std::max(y1, y2), canvas.height - 1);
            if (top > bottom) return;  // wholly above or below: no pointer past the page
            const std::size_t stride = static_cast<std::size_t>(canvas.stride);
            const std::size_t first = canvas.offset(x1, top);
            const int n = bottom - top + 1;
            with_draw_page([=](auto* page) {
                using Pixel = std::remove_pointer_t<decltype(page)>;
                Pixel* p = page + first;
                for (int i = 0; i < n; ++i, p += stride) *p = static_cast<Pixel>(c);
            });
        } else if (x1 != x2) {
            with_draw_page([=](auto* page) {
                const auto put = clipped_put(page, c);
                walk_line(x1, y1, x2, y2, [&](int x, int y, bool) { put(x, y); });
            });
        }
    } else {
        // A thick line is three pixels across its major axis and stops short
        // of its end pixel.
        const bool mostly_horizontal = std::abs(x2 - x1) >= std::abs(y2 - y1);
        const int half = canvas.pen_width / 2;
        with_draw_page([=](auto* page) {
            const auto put = clipped_put(page, c);
            walk_line(x1, y1, x2, y2, [&](int x, int y, bool last) {
                if (last) return;
                for (int k = -half; k <= half; ++k) {
                    if (mostly_horizontal) {
                        put(x, y + k);
                    } else {
                        put(x + k, y);
                    }
                }
            });
        });
    }
    canvas.touch();
}

void move_pen(int x, int y) {
    canvas.pen_x = x;
    canvas.pen_y = y;
}

void line_to(int x, int y) {
    draw_line(canvas.pen_x, canvas.pen_y, x, y);
}

std::uint32_t rgb_colour(int r, int g, int b) {
    if (canvas.true_colour) {
        return static_cast<std::uint32_t>(r) + 256u * static_cast<std::uint32_t>(g) +
               65536u * static_cast<std::uint32_t>(b);
    }
    const std::uint32_t key = static_cast<std::uint32_t>(r & 0xFF) << 16 |
                              static_cast<std::uint32_t>(g & 0xFF) << 8 |
                              static_cast<std::uint32_t>(b & 0xFF);
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return nearest_entry(r, g, b);
    NearestEntry& slot = nearest_cache[(key ^ key >> 16) & 0xFFFF];
    if (slot.key != key || slot.generation != canvas.palette_generation) {
        slot = {key, canvas.palette_generation, nearest_entry(r, g, b)};
    }
    return slot.index;
}

void set_palette_entry(int i, int r, int g, int b) {
    if (i < 0 || i > 255) return;
    canvas.palette[static_cast<std::size_t>(i)] = {
        static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    ++canvas.palette_generation;
    canvas.shown_dirty = true;  // every shown pixel of that entry changes
}

void set_text_style(int font, int direction, int size) {
    canvas.text_font = font;
    canvas.text_direction = direction;
    canvas.text_size = size;
    prepare_text(text_height(size));  // glyphs are made here, not while drawing
}

void set_text_align(int horizontal, int vertical) {
    canvas.text_h = horizontal;
    canvas.text_v = vertical;
}

void draw_text(int x, int y, const char* text) {
    const TextSurface page{
        canvas.true_colour ? reinterpret_cast<unsigned char*>(Canvas::rgb_page(canvas.draw_page))
                           : reinterpret_cast<unsigned char*>(Canvas::index_page(canvas.draw_page)),
        canvas.true_colour ? 4 : 1, canvas.width, canvas.height, canvas.stride};
    if (render_text(page, canvas.pen_colour, x, y, text, text_height(canvas.text_size),
                    canvas.text_h, canvas.text_v)) {
        canvas.touch();
    }
}

bool key_waiting() {
    input.typed_read = true;
    return input.queue_count > 0;
}

int read_key() {
    input.typed_read = true;
    while (input.queue_count == 0) backend::wait_for_key();
    return input.pop_key();
}

int mouse_x() {
    input.pointer_read = true;
    return input.mouse_x;
}
int mouse_y() {
    input.pointer_read = true;
    return input.mouse_y;
}
int mouse_buttons() {
    input.buttons_read = true;
    return input.mouse_buttons;
}
bool mouse_seen() {
    return input.mouse_seen;
}

std::int16_t GetAsyncKeyState(int code) {
    if (code < 0 || code > 255) return 0;
    input.polled[static_cast<std::size_t>(code)] = true;
    return input.held[static_cast<std::size_t>(code)] ? static_cast<std::int16_t>(-32768) : 0;
}

void pump_events() {
    backend::pump();
}

}  // namespace graphics

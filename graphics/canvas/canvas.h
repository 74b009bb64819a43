// The window's pages, palette, drawing state and input state, in plain memory.
// Both backends share it, so a pixel is drawn the same way in a real window,
// in a PNG and in a test. Programs never include this header; backends,
// castrun and the tests do.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "graphics/canvas/large_memory.h"

namespace graphics {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

constexpr int page_count = 4;
constexpr int key_queue_size = 31;

// A pixel as a page stores it: a palette index, or 0xBBGGRR.
enum class Index : std::uint8_t {};
enum class Bgr : std::uint32_t {};

// Pixels from one row of a page to the next: the row rounded up to whole
// cache lines, and to an odd number of them, so that a column of stores
// spreads over every set of the cache instead of evicting itself (rows of
// 640 or 800 pixels would use only a few of the sets).
constexpr int row_stride(int width, int pixel_bytes) {
    constexpr int cache_line_bytes = 64;
    int lines = (width * pixel_bytes + cache_line_bytes - 1) / cache_line_bytes;
    if (lines % 2 == 0) ++lines;
    return lines * cache_line_bytes / pixel_bytes;
}

// The largest window (mode 8): the pages' storage is sized for it.
constexpr int max_width = 1280, max_height = 1024;
constexpr std::size_t index_page_size =
    static_cast<std::size_t>(row_stride(max_width, 1)) * max_height;

// The pixels of the four pages. In palette mode, fixed arrays sized for the
// largest window, so that opening one allocates nothing for them; drawing
// calls reach the drawing page through Canvas::draw_pixels. The true-colour
// pages, four times the size and drawn into by whole lines, are allocated
// when such a window opens.
extern std::array<std::array<Index, index_page_size>, page_count> index_pages;

// The true-colour pages' memory is fresh from the system, already zero (as
// large_memory::allocate_zeroed gives it), and the vector writes nothing into it:
// the pixels are the zeros it came with. So opening an 800 x 600 window
// costs no pass over its 8 MB of pages, and a page the program never uses is
// never touched.
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(std::size_t n) {
        void* p = large_memory::allocate_zeroed(n, sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { large_memory::release(p); }
    template <class U>
    void construct(U*) {}  // the zero the memory came with stands
    template <class U, class V>
    void construct(U* p, V&& v) {
        ::new (static_cast<void*>(p)) U(std::forward<V>(v));
    }
    bool operator==(const ZeroedAllocator&) const = default;
};
using RgbPage = std::vector<Bgr, ZeroedAllocator<Bgr>>;
extern std::array<RgbPage, page_count> rgb_pages;

struct Canvas {
    bool open = false;
    bool true_colour = false;
    int width = 0, height = 0;  // client size, pixels
    std::string title;

    // A page holds, row by row, a palette index per pixel in one byte
    // (palette mode, index_pages) or 0xBBGGRR in one 32-bit word (true
    // colour, rgb_pages); the palette is applied only when a page is shown or
    // written. Rows are `stride` pixels apart (see row_stride). Read and
    // write pixels through value(), set_value() and fill_page().
    int stride = 0;  // pixels from one row to the next
    int draw_page = 0, show_page = 0;
    std::array<Rgb, 256> palette{};
    std::uint32_t palette_generation = 0;  // bumped by every palette change

    int fill_pattern = 1;
    std::uint32_t fill_colour = 0;  // already reduced to the mode's range
    // fill_rect's lean path for plot_block's 3 x 3 square: its left and top
    // corners lie below these limits when it is wholly inside a hidden palette
    // page (both are 0 in true colour, while the drawing page is shown, and
    // while a fill_rect observer is set).
    unsigned lean_x_limit = 0, lean_y_limit = 0;
    // The page's size in palette mode, 0 in true colour.
    unsigned palette_x_limit = 0, palette_y_limit = 0;
    // plot_pixel's lean path (and pixel_column's): the same while drawing on
    // a hidden page, and 0 while drawing on the shown one, so that one compare
    // per axis both clips and chooses the path.
    unsigned pixel_x_limit = 0, pixel_y_limit = 0;
    // Kept by set_draw_page and set_show_page, so that a drawing call reads
    // one field each instead of working them out from the page numbers: the
    // drawing page's first pixel in palette mode (null in true colour), and
    // whether the drawing page is the shown one.
    Index* draw_pixels = nullptr;
    bool drawing_shown = true;
    std::uint32_t pen_colour = 0;
    int pen_style = 0, pen_width = 1;
    int pen_x = 0, pen_y = 0;
    int text_font = 0, text_direction = 0, text_size = 1;
    int text_h = 0, text_v = 0;

    // Set when the shown page changed (drawn on, or its palette changed) since
    // it was last presented.
    bool shown_dirty = false;

    static Index* index_page(int page) {
        return index_pages[static_cast<std::size_t>(page)].data();
    }
    static Bgr* rgb_page(int page) { return rgb_pages[static_cast<std::size_t>(page)].data(); }
    // Pixels of a page in use: its rows, padding included.
    std::size_t page_size() const {
        return static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    }
    std::size_t offset(int x, int y) const {
        assert(x >= 0 && x < width && y >= 0 && y < height);  // a pixel of the page
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
               static_cast<std::size_t>(x);
    }
    // The value pixel (x, y) of a page holds: a palette index, or 0xBBGGRR.
    std::uint32_t value(int page, int x, int y) const {
        return true_colour ? static_cast<std::uint32_t>(rgb_page(page)[offset(x, y)])
                           : static_cast<std::uint32_t>(index_page(page)[offset(x, y)]);
    }
    void set_value(int page, int x, int y, std::uint32_t v) {
        if (true_colour) {
            rgb_page(page)[offset(x, y)] = static_cast<Bgr>(v);
        } else {
            index_page(page)[offset(x, y)] = static_cast<Index>(v);
        }
    }
    // Every pixel of a page to v (already reduced to the mode's range).
    void fill_page(int page, std::uint32_t v);
    // A page's values row by row, width x height without the rows' padding.
    std::vector<std::uint32_t> values(int page) const;

    void touch() {
        if (drawing_shown) shown_dirty = true;
    }
    // After draw_page, show_page, the mode or the observer changed.
    void pages_changed();
    // Colour value as stored in a page.
    std::uint32_t reduce(std::uint32_t c) const { return true_colour ? c & 0xFFFFFFu : c & 0xFFu; }
};

struct Input {
    std::array<bool, 256> held{};
    std::array<std::uint8_t, key_queue_size> queue{};
    int queue_head = 0, queue_count = 0;
    int mouse_x = 0, mouse_y = 0, mouse_buttons = 0;
    bool mouse_seen = false;  // a mouse event has happened
    // What the program has read since the window opened: the held-key codes
    // it polled, and whether it read the pointer, the mouse buttons and the
    // typed keys. The tests hold this against the program's controls table.
    std::array<bool, 256> polled{};
    bool pointer_read = false, buttons_read = false, typed_read = false;

    // A mouse event at client pixel (x, y) with these buttons (see window.h).
    void mouse_event(int x, int y, int buttons) {
        mouse_x = x;
        mouse_y = y;
        mouse_buttons = buttons;
        mouse_seen = true;
    }
    void push_key(std::uint8_t code);
    void push_special(std::uint8_t extended) {
        push_key(0);
        push_key(extended);
    }
    int pop_key();  // -1 when empty
};

extern Canvas canvas;
extern Input input;

// When set, fill_rect hands every call's corners, as given, and the colour it
// fills with to this function before it draws: tests count and record big
// pixels through it. Null in every program run; nullptr unsets it. It may
// not throw, so that nothing fill_rect calls can (see fill_rect_rest).
using FillRectObserver = void (*)(int x1, int y1, int x2, int y2, std::uint32_t colour) noexcept;
void set_fill_rect_observer(FillRectObserver observer);

// The standard default palette of the 256-colour mode, with its exceptions.
std::array<Rgb, 256> default_palette();

// Resets canvas and input for a window of that size and depth.
void reset_canvas(int width, int height, bool true_colour, const char* title);

// The colour a pixel of a page shows, through the current palette.
Rgb page_rgb(int page, int x, int y);
inline Rgb shown_rgb(int x, int y) {
    return page_rgb(canvas.show_page, x, y);
}

// The shown page as 0xFFRRGGBB words, row by row (what a window shows):
// width x height words, or rows out_stride words apart.
void shown_to_argb(std::uint32_t* out);
void shown_to_argb(std::uint32_t* out, int out_stride);
// The same as 0xFFBBGGRR words, width x height: in little-endian memory the
// bytes R, G, B, 255 of each pixel, what an HTML canvas's image data holds.
void shown_to_rgba(std::uint32_t* out);

// Writes the shown page as an 8-bit RGB PNG; false with a one-line reason on
// failure. The file is written under a temporary name and renamed, every
// write checked, so a failure leaves no half file (common::write_whole_file).
bool write_png(const std::string& path, std::string& error);
// The same into a file already open for writing on descriptor fd, named path
// in messages.
bool write_png(int fd, const std::string& path, std::string& error);
// 0xRRGGBB pixels, rows of width words (the plan), as an 8-bit RGB PNG.
bool write_rgb_png(const std::string& path, const std::uint32_t* pixels, int width, int height,
                   std::string& error);

}  // namespace graphics

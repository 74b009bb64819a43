// The graphics window: the only header the programs include.
//
// One window of a fixed client size and colour depth, four off-screen pages,
// drawing primitives, a palette, held keys, a queue of typed keys and the last
// mouse event. Every drawing call is synchronous: its effect is in the drawing
// page when it returns. The same code runs on three backends chosen at link
// time: a real SDL2 window (the programs' executables), plain memory driven
// by a script (castrun and the tests) and a browser canvas (the web version).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace graphics {

namespace plan {
struct Program;  // graphics/plan.h
}

// Who calls what, and when.

// Start-up: opens the window and returns when it is shown. driver 3 = 256-colour
// palette mode, 9 = true colour (1 and 2 map to the palette mode); mode = client
// size: 1 = 320x200, 2 = 640x200, 3 = 640x350, 4 = 640x480, 5 = 720x350,
// 6 = 800x600, 7 = 1024x768, 8 = 1280x1024 (another value means 4).
// Afterwards: drawing page 0 = shown page 0, all pages black, default palette,
// pen and fill colour white, solid fill, solid pen of width 1.
void open_window(int driver, int mode, const char* title);
// End of the program: closes the window. The caller returns from its run().
void close_window();

// Page flip: pages 0..3, another value means 0. Showing a page presents it
// (paced to the display in a real window).
void set_draw_page(int page);
void set_show_page(int page);
// Fills the whole drawing page with the background colour (0, black).
void clear_page();

// Client width - 1 and client height - 1.
int max_x();
int max_y();

// A colour is a palette index in palette mode (a value above 255 selects
// entry value mod 256) and r + 256g + 65536b in true colour.

// One pixel; a pixel outside the window is ignored.
void plot_pixel(int x, int y, std::uint32_t colour);

// For a renderer that paints along a column, a pixel at a time:
// pixel_column(x) works out once what plot_pixel(x, y, colour) works out at
// each call (where column x lies in the drawing page, and whether its pixels
// can be stored there directly), and plot_pixel(column, y, colour) then
// paints pixel (x, y) as plot_pixel(x, y, colour) would. A column holds
// until the drawing page or the shown page changes, or the window closes.
enum class Index : std::uint8_t;  // a palette page's pixel (graphics/canvas.h)
struct PixelColumn {
    int x = 0;
    unsigned rows = 0;          // rows stored directly: the window's height, or 0
    Index* top = nullptr;       // pixel (x, 0) of the drawing page, when rows > 0
    std::ptrdiff_t stride = 0;  // pixels from one row to the next
};
PixelColumn pixel_column(int x);
inline void plot_pixel(const PixelColumn& column, int y, std::uint32_t colour) {
    // Straight into a hidden palette page; anything else (the shown page,
    // true colour, a pixel outside the window) as plot_pixel does it.
    if (static_cast<unsigned>(y) < column.rows) {
        column.top[static_cast<std::ptrdiff_t>(y) * column.stride] = static_cast<Index>(colour);
    } else {
        plot_pixel(column.x, y, colour);
    }
}

// pattern 1 = solid in colour, 0 = solid background, 9 = none; the hatches
// 2..8 fill solid in colour.
void set_fill(int pattern, std::uint32_t colour);
// Both corners included; x1 > x2 or y1 > y2 draws nothing; clipped to the window.
void fill_rect(int x1, int y1, int x2, int y2);

// Colour of lines and text.
void set_pen_colour(std::uint32_t colour);
// style 0 = solid (the other styles draw solid, 6 = none draws nothing);
// width 1, or 3 for a thick line.
void set_pen_style(int style, int pattern, int width);
// A width-1 line includes both end pixels (a zero-length line is one pixel);
// a thick line does not add its end pixel. The current point moves to the end.
void draw_line(int x1, int y1, int x2, int y2);
void move_pen(int x, int y);
void line_to(int x, int y);

// True colour: r + 256g + 65536b. Palette mode: the entry of the current
// palette nearest in squared RGB distance, the lowest index on a tie.
std::uint32_t rgb_colour(int r, int g, int b);
// Replaces entry i (0..255) with 8-bit components; shown at once.
void set_palette_entry(int i, int r, int g, int b);

// Text in the pen colour. font 3 is a sans with Arial's metrics; a size below
// 6 is multiplied by 8 to give the character height in pixels (a larger size
// is the height itself). Alignment: h 0 left, 1 centre, 2 right of x;
// v 0 top edge, 1 bottom edge, 2 middle on y.
void set_text_style(int font, int direction, int size);
void set_text_align(int horizontal, int vertical);
void draw_text(int x, int y, const char* text);

// Typed keys: a queue of 31 bytes, the oldest dropped on overflow. A character
// key is queued as its code; a special key as 0 then its extended code
// (Up 72, Down 80, Left 75, Right 77). read_key waits while the queue is empty.
namespace extended {
constexpr int up = 72, down = 80, left = 75, right = 77;
}
bool key_waiting();
int read_key();

// The last mouse event inside the client area, in client pixels; 0 until the
// first. Buttons: 1 left, 2 right, 4 middle, 8 Shift held, 16 Ctrl held.
int mouse_x();
int mouse_y();
int mouse_buttons();
// True once the first mouse event has come (in castrun, once a mouse= line
// has come), even one at (0, 0) with no buttons: the programs steered by the
// pointer leave it alone until then. The first mouse event is the first
// movement of the pointer to a new position, or the first button press,
// inside the client area after the window appeared; the window system's
// enter event alone, or a motion event that leaves the pointer where it was,
// is not one, so a window opened under a resting pointer waits for the user.
// The web page keeps the same rule (a touch on the picture is a mouse event).
bool mouse_seen();

// Virtual-key codes for the held-key test.
namespace vk {
constexpr int shift = 0x10, ctrl = 0x11, escape = 0x1B, space = 0x20;
constexpr int left = 0x25, up = 0x26, right = 0x27, down = 0x28;
}  // namespace vk

// Negative while the key with that virtual-key code is held (letters by their
// capital, digits by their character).
std::int16_t GetAsyncKeyState(int code);

// Frame boundary: every frame loop calls this exactly once per iteration, just
// before its first input read. The real window drains the system's events here
// (and presents drawing done on the shown page), and a minimised window waits
// here until it is restored; the memory backend advances its script here, and
// ends a scripted run here.
void pump_events();

// The random generator, one per process. randomize() seeds it from the clock
// (castrun --seed fixes the seed instead); without it the sequence is the same
// on every run. random_int(n) draws uniformly from 0..n-1.
void randomize();
int random_int(int n);

// A typed special key in a controls row: 0 then its extended code.
constexpr int typed_special(int extended) {
    return 0x100 + extended;
}
// Any typed key at all.
constexpr int any_typed_key = 0x200;

// True while someone looks at the plan (F3 in the window, castrun --plan or
// --trace): the frame loop then hands its renderer a trace to fill. Read
// once per frame, before drawing; false costs the renderer nothing.
bool tracing();

// A program that reads a file it was not given on its command line
// (bspcast's default map) names it here, so that castrun writes no output
// over it; file_read() is the last one named, or "". castrun clears it
// before each run.
void note_file_read(const char* path);
const char* file_read();

// What a program says about itself: --help prints it, F1 shows its controls
// over the window, and the gamepad buttons and the page's touch controls are
// made from it. One table per program; each row is the text shown and the
// inputs it binds, so that what is shown cannot differ from what is bound.
struct Control {
    const char* input;   // e.g. "Up / Down"
    const char* action;  // e.g. "walk forward / back"
    // The keys, in the order the texts name them, unused places 0: held keys
    // by virtual-key code, or (typed) the byte each key types, a special key
    // as typed_special(extended), any_typed_key for any key.
    std::array<int, 4> keys{};
    bool typed = false;
    int buttons = 0;       // mouse buttons as mouse_buttons() reports them
    bool pointer = false;  // the pointer's position
};
struct ProgramInfo {
    const char* name;   // the executable's name, e.g. "bspcast"
    const char* title;  // the window's title
    const char* shows;  // what it shows, a sentence or two
    std::span<const Control> controls;
    const char* operand = nullptr;        // an optional argument, e.g. "MAP"; nullptr for none
    const char* operand_help = nullptr;   // one line on it
    const plan::Program* plan = nullptr;  // its plan and trace (graphics/plan.h), or nullptr
};

// Start of main, before anything else: answers --help and --version on
// standard output, takes --play FILE (the window then replays that castrun
// script instead of reading the keyboard and the mouse, and the program ends
// when it is over) and the program's optional operand, and refuses anything
// else with one line on standard error. Returns -1 when the program is to
// run, else the status to exit with (0 after --help or --version, 1 when
// standard output could not take them, 2 for a bad argument); operand is the
// operand given, or nullptr.
int take_arguments(int argc, char** argv, const ProgramInfo& info, const char*& operand);

// A program's whole main: take_arguments, then run(), or run(operand) for a
// program that takes one.
int program_main(int argc, char** argv, const ProgramInfo& info, int (*run)());
int program_main_with_operand(int argc, char** argv, const ProgramInfo& info,
                              int (*run)(const char* operand));

}  // namespace graphics

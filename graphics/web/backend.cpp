// The window in a web browser, compiled to WebAssembly with Emscripten.
//
// The page (web/js/) owns the <canvas> and the event listeners; this file
// owns the input state and the frame boundary. The programs' own loops run
// unchanged: at pump_events the program's stack is unwound (Asyncify), the
// browser paints and delivers input, and at the next animation frame the
// stack is rewound and the loop carries on. read_key waits the same way, one
// animation frame at a time, so a program waiting for a key never freezes the
// tab.
//
// Presenting: where the page draws with WebGL2 it takes the shown page as it
// lies in memory (a byte per pixel, or a 0xBBGGRR word) and the palette only
// when it changed, and looks the colours up on the GPU; nothing is converted
// here. Where it has only a 2D canvas, the page is converted here in one pass
// to RGBA bytes for putImageData.
//
// The plan (F3 on the page): while the page shows it, the renderer traces,
// and each page presented brings the plan of the same frame, drawn here at
// the picture's height and converted to RGBA bytes for the page's own canvas.
// Nothing of it touches a page; while it is hidden nothing is traced or drawn.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/canvas/backend.h"
#include "graphics/canvas/canvas.h"
#include "graphics/plan/plan.h"
#include "graphics/shell/taps.h"
#include "graphics/window.h"

namespace graphics {

namespace {

// How the page presents: true when it takes the shown page as it is (WebGL2),
// false when it needs RGBA bytes (a 2D canvas).
bool page_as_is = false;
// The shown page as RGBA bytes in memory order, for a 2D canvas only.
std::vector<std::uint32_t> rgba;
// The palette the page last received, by canvas.palette_generation.
std::uint32_t sent_palette = 0;
bool palette_sent = false;

// Held keys by virtual-key code, as the real window keeps them: a key pressed
// and released between two frames (a tap) is still held for one frame.
struct Keys {
    std::array<std::uint8_t, 256> holders{};  // physical keys down with that code
    Taps<256> taps;
};
Keys keys;

// When the program's frame began, woken at the last frame boundary.
double frame_resumed = 0;

// The plan as the page shows it: RGBA bytes in memory order, width x height.
bool plan_shown = false;
int plan_height = 0;  // the height the page shows the plan at; 0: the picture's
std::array<std::uint32_t, static_cast<std::size_t>(plan::max_width) * plan::max_height> plan_rgba{};

void release(int code) {
    auto& n = keys.holders[static_cast<std::size_t>(code)];
    if (n > 0) --n;  // guards a release whose press came before the page had focus
    input.held[static_cast<std::size_t>(code)] = n > 0;
    keys.taps.forget(static_cast<std::size_t>(code));
}

// A new frame begins: the taps of the last one are released.
void start_key_frame() {
    keys.taps.next_frame([](std::size_t code) { release(static_cast<int>(code)); });
}

}  // namespace

// The page's side: open the canvas (true when it presents with WebGL2),
// show a frame, yield to the browser. A frame is the shown page's pixels,
// rows `stride` pixels apart, and the palette's 256 R, G, B bytes or null
// when it is the one sent before; `started` times presenting in bench mode.
EM_JS(int, js_open, (const char* title, int width, int height, int true_colour), {
    return Module.castPage.open(UTF8ToString(title), width, height, true_colour != 0) ? 1 : 0;
});
EM_JS(void, js_close, (), { Module.castPage.close(); });
// The plan's RGBA bytes, width x height, or height 0 when the program draws
// none.
EM_JS(void, js_present_plan, (const void* rgba, int width, int height),
      { Module.castPage.presentPlan(HEAPU8, rgba, width, height); });
EM_JS(void, js_present, (const void* pixels, int stride, const void* palette, double started),
      { Module.castPage.present(HEAPU8, pixels, stride, palette, started); });
// Both sleep: Asyncify unwinds the program to the browser until the page
// wakes it (listed in ASYNCIFY_IMPORTS). The frame boundary brings when the
// frame ending there began and when it left, for the page's benchmark.
EM_JS(void, js_next_frame, (double resumed, double leaving), {
    Asyncify.handleSleep(function(wakeUp) { Module.castPage.nextFrame(wakeUp, resumed, leaving); });
});
EM_JS(void, js_wait_key, (),
      { Asyncify.handleSleep(function(wakeUp) { Module.castPage.waitKey(wakeUp); }); });

namespace {

// The page reads the palette as 768 bytes R, G, B.
static_assert(sizeof(Canvas::palette) == 3 * 256);

// The plan of the frame just shown: as castrun draws it at each page shown.
void present_plan() {
    if (plan::followed() == nullptr) {
        js_present_plan(nullptr, 0, 0);
        return;
    }
    plan::draw(plan_height > 0 ? std::min(plan_height, canvas.height) : canvas.height);
    const plan::Canvas& plan = plan::canvas;
    const auto count = static_cast<std::size_t>(plan.width) * plan.height;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t rgb = plan.pixels[i];  // 0xRRGGBB to the bytes R, G, B, 255
        plan_rgba[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
    }
    js_present_plan(plan_rgba.data(), plan.width, plan.height);
}

void present_now() {
    const double started = emscripten_get_now();
    if (!page_as_is) {
        shown_to_rgba(rgba.data());
        js_present(rgba.data(), canvas.width, nullptr, started);
    } else if (canvas.true_colour) {
        js_present(canvas.rgb_page(canvas.show_page), canvas.stride, nullptr, started);
    } else {
        const bool new_palette = !palette_sent || sent_palette != canvas.palette_generation;
        js_present(canvas.index_page(canvas.show_page), canvas.stride,
                   new_palette ? canvas.palette.data() : nullptr, started);
        sent_palette = canvas.palette_generation;
        palette_sent = true;
    }
    canvas.shown_dirty = false;
    if (plan_shown) present_plan();
}

}  // namespace

namespace backend {

void open(const char* title, int width, int height) {
    plan::opened();  // the trace is the last run's until this one traces
    keys = Keys{};
    page_as_is = js_open(title, width, height, canvas.true_colour ? 1 : 0) != 0;
    // Start-up, never per frame: the 2D canvas's RGBA copy of the page.
    if (page_as_is) {
        std::vector<std::uint32_t>().swap(rgba);
    } else {
        rgba.assign(static_cast<std::size_t>(width) * height, 0u);
    }
    palette_sent = false;
    present_now();
}

void close() {
    js_close();
}

void present() {
    present_now();
}

void pump() {
    // Drawing done on the shown page reaches the canvas here.
    if (canvas.shown_dirty) present_now();
    start_key_frame();
    js_next_frame(frame_resumed, emscripten_get_now());
    frame_resumed = emscripten_get_now();
}

void wait_for_key() {
    if (canvas.shown_dirty) present_now();
    js_wait_key();
}

}  // namespace backend

}  // namespace graphics

// The page's event listeners call these with the codes of window.h; they run
// while the program sleeps at its frame boundary.
extern "C" {

EMSCRIPTEN_KEEPALIVE void cast_key(int code, int down) {
    using graphics::keys;
    if (code <= 0 || code > 255) return;  // a key the programs cannot see
    const auto i = static_cast<std::size_t>(code);
    if (down != 0) {
        // Pressed again while a tap's release waits: it stays held, by the
        // one press it already counts.
        if (keys.taps.cancel_release(i)) return;
        ++keys.holders[i];
        keys.taps.pressed(i);
        graphics::input.held[i] = true;
    } else if (keys.taps.released(i)) {
        graphics::release(code);
    }
}

// The page lost the keyboard: the releases will go elsewhere, so every key
// is let go now (without this a key would stay held for ever).
EMSCRIPTEN_KEEPALIVE void cast_release_keys() {
    graphics::keys = graphics::Keys{};
    graphics::input.held.fill(false);
}

EMSCRIPTEN_KEEPALIVE void cast_type(int byte) {
    graphics::input.push_key(static_cast<std::uint8_t>(byte));
}

EMSCRIPTEN_KEEPALIVE void cast_type_special(int extended) {
    graphics::input.push_special(static_cast<std::uint8_t>(extended));
}

// The page shows the plan (shown != 0) or hides it, a ray every `every`
// columns, the probe on column `probe` (-1 for none), the map zoomed by
// `zoom` steps and framing the whole world when whole != 0, its texts
// naming buttons rather than keys when touch != 0, and `height` pixels
// high where the page shows it smaller than the picture (0: as high as the
// picture), so that its texts keep their size on a narrow screen; shown, it
// is drawn at once from the last frame traced (the first time, from none);
// its legend folded when legend == 0, and the slice along the probe in
// place of the map when slice != 0.
// Returns the columns the probe chooses among, 0 when the program draws no
// plan.
EMSCRIPTEN_KEEPALIVE int cast_plan(int shown, int every, int probe, int zoom, int whole, int touch,
                                   int height, int legend, int slice) {
    namespace plan = graphics::plan;
    graphics::plan_shown = shown != 0;
    graphics::plan_height = std::max(height, 0);
    plan::look(graphics::plan_shown && plan::followed() != nullptr);
    plan::settings = {.every = every,
                      .probe = probe,
                      .zoom = zoom,
                      .whole = whole != 0,
                      .touch = touch != 0,
                      .slice = slice != 0,
                      .legend = legend != 0};
    if (graphics::plan_shown) graphics::present_plan();
    return plan::followed() != nullptr ? plan::followed()->columns : 0;
}

// The boxes of the texts the plan last drawn placed, for the tests: their
// count, then x1, y1, x2, y2 of each (both corners included), in the plan's
// pixels; then how many were left out for want of room, and 1 when more
// were asked for than the plan keeps (0 otherwise).
EMSCRIPTEN_KEEPALIVE const int* cast_plan_text_boxes() {
    namespace plan = graphics::plan;
    static std::array<int, 3 + 4 * 256> out{};
    const plan::Canvas& c = plan::canvas;
    const int count = std::min(c.placed_count(), 256);
    out[0] = count;
    for (int i = 0; i < count; ++i) {
        const graphics::TextBox& b = c.placed()[i].box;
        out[static_cast<std::size_t>(1 + 4 * i)] = b.x1;
        out[static_cast<std::size_t>(2 + 4 * i)] = b.y1;
        out[static_cast<std::size_t>(3 + 4 * i)] = b.x2;
        out[static_cast<std::size_t>(4 + 4 * i)] = b.y2;
    }
    out[static_cast<std::size_t>(1 + 4 * count)] = c.left_out();
    out[static_cast<std::size_t>(2 + 4 * count)] = c.texts_cut() ? 1 : 0;
    return out.data();
}

// The column a click on plan pixel (x, y) picks (its ray passes nearest),
// or -1: outside the map or the field of view.
EMSCRIPTEN_KEEPALIVE int cast_plan_pick(int x, int y) {
    return graphics::plan::pick(x, y);
}

EMSCRIPTEN_KEEPALIVE void cast_mouse(int x, int y, int buttons) {
    graphics::input.mouse_event(x, y, buttons);
}

}  // extern "C"

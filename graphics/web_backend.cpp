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
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/backend.h"
#include "graphics/canvas.h"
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
    std::array<bool, 256> pressed_this_frame{};
    std::array<bool, 256> release_next_frame{};
};
Keys keys;

void release(int code) {
    auto& n = keys.holders[static_cast<std::size_t>(code)];
    if (n > 0) --n;  // guards a release whose press came before the page had focus
    input.held[static_cast<std::size_t>(code)] = n > 0;
    keys.release_next_frame[static_cast<std::size_t>(code)] = false;
}

// A new frame begins: the taps of the last one are released.
void start_key_frame() {
    for (int code = 0; code < 256; ++code) {
        if (keys.release_next_frame[static_cast<std::size_t>(code)]) release(code);
    }
    keys.pressed_this_frame.fill(false);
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
EM_JS(void, js_present, (const void* pixels, int stride, const void* palette, double started),
      { Module.castPage.present(HEAPU8, pixels, stride, palette, started); });
// Both sleep: Asyncify unwinds the program to the browser until the page
// wakes it (listed in ASYNCIFY_IMPORTS).
EM_JS(void, js_next_frame, (),
      { Asyncify.handleSleep(function(wakeUp) { Module.castPage.nextFrame(wakeUp); }); });
EM_JS(void, js_wait_key, (),
      { Asyncify.handleSleep(function(wakeUp) { Module.castPage.waitKey(wakeUp); }); });

namespace {

// The page reads the palette as 768 bytes R, G, B.
static_assert(sizeof(Canvas::palette) == 3 * 256);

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
}

}  // namespace

namespace backend {

void open(const char* title, int width, int height) {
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
    js_next_frame();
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
        ++keys.holders[i];
        keys.pressed_this_frame[i] = true;
        keys.release_next_frame[i] = false;
        graphics::input.held[i] = true;
    } else if (keys.pressed_this_frame[i]) {
        keys.release_next_frame[i] = true;
    } else {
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

EMSCRIPTEN_KEEPALIVE void cast_mouse(int x, int y, int buttons) {
    graphics::input.mouse_x = x;
    graphics::input.mouse_y = y;
    graphics::input.mouse_buttons = buttons;
    graphics::input.mouse_seen = true;
}

}  // extern "C"

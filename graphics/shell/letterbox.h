// Where the client picture lands in a real window of any size, and which
// client pixel lies under a point of the window. Plain arithmetic, no SDL, so
// the tests can check it without a display.
#pragma once

#include <cstdint>

namespace graphics::placement {

// A rectangle of output pixels.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};

// A window's size in pixels.
struct Size {
    int w = 0, h = 0;
    bool operator==(const Size&) const = default;
};

// The largest window the picture can be presented in: the renderer's
// largest texture on each side (SDL reports 0 where it sets no limit), and
// at most 16384, so that a window surface of w * h * 4 bytes stays within
// the int that SDL works out its size in.
constexpr int largest_side = 16384;
constexpr Size largest_window(int max_texture_w, int max_texture_h) {
    auto side = [](int reported) {
        return reported > 0 && reported < largest_side ? reported : largest_side;
    };
    return {side(max_texture_w), side(max_texture_h)};
}
// The bytes of the largest window's surface, four per pixel: the largest
// block the window's memory serves.
constexpr std::int64_t largest_surface_bytes(Size largest) {
    return std::int64_t{largest.w} * largest.h * 4;
}
// The size a window of w x h is held to: each side at most the largest's.
constexpr Size presentable(int w, int h, Size largest) {
    return {w < largest.w ? w : largest.w, h < largest.h ? h : largest.h};
}

// The largest rectangle of the client's aspect that fits an output of
// out_w x out_h pixels, centred, the rest left as bars. An output that is an
// exact multiple of the client in the limiting direction gets an exact
// integer scale, so every client pixel becomes the same square of pixels.
constexpr Box letterbox(int out_w, int out_h, int client_w, int client_h) {
    // Guards a zero-sized window (minimised, or being resized) and a client
    // of no size: no picture, and no division by zero below.
    if (out_w <= 0 || out_h <= 0 || client_w <= 0 || client_h <= 0) return {};
    const std::int64_t ow = out_w, oh = out_h, cw = client_w, ch = client_h;
    std::int64_t w = ow, h = oh;
    if (ow * ch <= oh * cw) {
        h = (ow * ch * 2 + cw) / (cw * 2);  // width limits: height rounded to nearest
    } else {
        w = (oh * cw * 2 + ch) / (ch * 2);  // height limits: width rounded to nearest
    }
    return {static_cast<int>((ow - w) / 2), static_cast<int>((oh - h) / 2), static_cast<int>(w),
            static_cast<int>(h)};
}

// Floor of a / b for b > 0, also for a negative a (a point left of the box
// must not round toward zero into column 0).
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The client pixel under output pixel (px, py) of a window showing the client
// in `box`; false for a point in the bars or outside the window.
constexpr bool to_client(const Box& box, int client_w, int client_h, int px, int py, int& x,
                         int& y) {
    if (box.w <= 0 || box.h <= 0) return false;  // no picture shown: nothing to hit
    const std::int64_t cx = floor_div((std::int64_t{px} - box.x) * client_w, box.w);
    const std::int64_t cy = floor_div((std::int64_t{py} - box.y) * client_h, box.h);
    if (cx < 0 || cy < 0 || cx >= client_w || cy >= client_h) return false;
    x = static_cast<int>(cx);
    y = static_cast<int>(cy);
    return true;
}

}  // namespace graphics::placement

// The plan beside the picture in a real window (F3): where it goes, which
// keys and pointer moves steer it, and its pixels at presenting. The
// placement arithmetic is plain and constexpr, so the tests check it without
// a display; the rest keeps the window's side of the plan (shown or not, the
// probe chosen) and draws the followed program's plan (graphics/plan/plan.h) into
// the window's texture beside the picture, never into a page. No SDL here,
// nothing allocated per frame. Programs never include this header.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/shell/letterbox.h"

namespace graphics::plan_view {

using placement::Box;

// --- placement ---

// The plan's own width in pixels: the plan is as high as the picture (the
// program's client height), at most the highest plan, and its map and side
// panel make it half as wide again (graphics/plan/plan.h).
constexpr int plan_width(int client_h, int highest_plan) {
    const int height = std::clamp(client_h, 1, highest_plan);
    return height + height / 2;
}

// The window's texture holds the picture and, while it shows, the plan to
// its right (plan_w wide, 0 when hidden): the two are letterboxed together
// (placement::letterbox of client_w + plan_w by client_h), so they are scaled by
// the same factor, the picture's aspect kept, bars around them.

// The client pixel under output pixel (px, py): false over the plan, the
// bars or outside the window. The program's pointer is the picture alone.
constexpr bool to_picture(int out_w, int out_h, int client_w, int client_h, int plan_w, int px,
                          int py, int& x, int& y) {
    const Box both = placement::letterbox(out_w, out_h, client_w + plan_w, client_h);
    int cx = 0, cy = 0;
    if (!placement::to_client(both, client_w + plan_w, client_h, px, py, cx, cy)) return false;
    if (cx >= client_w) return false;
    x = cx;
    y = cy;
    return true;
}

// True when output pixel (px, py) lies over the plan (plan_w wide, beside
// the picture).
constexpr bool over_plan(int out_w, int out_h, int client_w, int client_h, int plan_w, int px,
                         int py) {
    if (plan_w <= 0) return false;
    const Box both = placement::letterbox(out_w, out_h, client_w + plan_w, client_h);
    int cx = 0, cy = 0;
    return placement::to_client(both, client_w + plan_w, client_h, px, py, cx, cy) &&
           cx >= client_w;
}

// The plan pixel under output pixel (px, py): false where it is not over
// the plan.
constexpr bool to_plan(int out_w, int out_h, int client_w, int client_h, int plan_w, int px, int py,
                       int& x, int& y) {
    if (plan_w <= 0) return false;
    const Box both = placement::letterbox(out_w, out_h, client_w + plan_w, client_h);
    int cx = 0, cy = 0;
    if (!placement::to_client(both, client_w + plan_w, client_h, px, py, cx, cy) || cx < client_w) {
        return false;
    }
    x = cx - client_w;
    y = cy;
    return true;
}

// The plan's width in the window at the picture's present scale, in a
// window of window_w x window_h showing the picture (and the plan when
// plan_shown_w > 0, its width in plan pixels).
constexpr int scaled_plan_width(int window_w, int window_h, int client_w, int client_h, int plan_w,
                                int plan_shown_w) {
    const Box both = placement::letterbox(window_w, window_h, client_w + plan_shown_w, client_h);
    if (both.h <= 0 || client_h <= 0) return 0;
    return static_cast<int>((std::int64_t{plan_w} * both.h * 2 + client_h) / (client_h * 2));
}

// The window's width once the plan shows beside the picture: wider by the
// plan at the picture's scale, so that the picture keeps its pixels and its
// scaling; at most `widest` (the screen's width), where the two then share
// the width and the picture keeps its aspect.
constexpr int grown_width(int window_w, int window_h, int client_w, int client_h, int plan_w,
                          int widest) {
    const int grown =
        window_w + scaled_plan_width(window_w, window_h, client_w, client_h, plan_w, 0);
    return std::max(window_w, std::min(grown, widest));
}

// The window's width once the plan is hidden again: narrower by the plan at
// the present scale, at least 1.
constexpr int shrunk_width(int window_w, int window_h, int client_w, int client_h, int plan_w) {
    return std::max(
        1, window_w - scaled_plan_width(window_w, window_h, client_w, client_h, plan_w, plan_w));
}

// --- the window's side of the plan ---

// F3: shows the plan (the program's renderer traces from its next frame on)
// or hides it.
void toggle();
bool shown();
// The plan's width in the window's texture: its own width while shown, else 0.
int width(int client_h);

// The window's keys while the plan shows: '[' and ']' draw fewer or more
// rays, ',' and '.' move the probe a column left or right (the first press
// puts it in the middle), '-' and '=' (or '+') zoom the map out and in
// around the viewer, '9' frames the whole world and '0' goes back to the
// program's own frame, '/' folds or shows the legend and '\\' shows the
// slice along the probe in place of the map, or the map again. steers: true
// for such a key while the plan shows
// (the program then never sees it), false otherwise.
bool steers(char key);
void key(char key);
// The wheel over the plan: `notches` steps of zoom, in (> 0) or out.
void zoom(int notches);
// A click on plan pixel (x, y): the probe moves to the column whose ray
// passes nearest (plan::pick). False when nothing changed.
bool pick(int x, int y);
// The pointer over the picture at client column x, in a program whose
// input is not the pointer: the probe follows it. False when nothing
// changed.
bool hover(int x, int client_w);
// True when the program reads the pointer (a control of its table binds the
// pointer or a mouse button): the pointer over the picture is then the
// program's alone.
bool pointer_is_the_programs();

// Where the probe's column lies in a picture client_w wide, in a view of
// `columns` columns: its first and last pixel column, the pixels the pointer
// would choose it with (hover); false without a probe, or with no pixel.
constexpr bool probe_span(int probe, int columns, int client_w, int& first, int& last) {
    if (probe < 0 || columns <= 0 || probe >= columns || client_w <= 0) return false;
    const std::int64_t n = columns, w = client_w;
    first = static_cast<int>((probe * w + n - 1) / n);
    last = static_cast<int>(((probe + 1) * w + n - 1) / n) - 1;
    return first <= last;
}
// The height of the probe's mark at the picture's top edge.
constexpr int probe_mark_rows = 5;

// Marks the probe's column at the top edge of the picture (client_w x
// client_h at the texture's left, 0xAARRGGBB, rows of `stride` words),
// while the plan shows: drawn at presenting over the page's pixels, never
// into a page.
void mark_probe(std::uint32_t* pixels, int stride, int client_w, int client_h);

// Draws the plan, plan_h high (and plan_width(plan_h) wide), at column x0 of
// the window's texture (0xAARRGGBB, rows of `stride` words). A program that
// draws no plan shows a panel saying so.
void draw(std::uint32_t* pixels, int stride, int x0, int plan_h);

}  // namespace graphics::plan_view

// F3 in the real window: the window grows to hold the plan to the right of
// the picture, at the picture's height and scale, and shrinks back when the
// plan is hidden. The client size the program sees never changes; the plan
// is drawn at presenting (plan_view.cpp), never into a page.
//
// A fullscreen or maximised window keeps its size: the picture and the plan
// share it (and share the window it returns to, if F3 was pressed there).
// Where the screen is too narrow to grow by the whole plan, the window grows
// to the screen's width and the two share that, the picture's aspect kept.
#include <SDL.h>

#include <algorithm>

#include "graphics/plan/plan.h"
#include "graphics/sdl/window_state.h"
#include "graphics/shell/plan_view.h"

namespace graphics::sdl {

namespace {

// The window's size before the plan grew it, and the size it grew to: hidden
// again while the window is still that size, it goes back exactly.
Size before_plan, grown_for_plan;
// The window holds the plan's width: it grew for the plan and has not shrunk
// since. F3 in fullscreen changes no size, so a plan shown there does not
// shrink the window when hidden later, and one hidden there leaves the room
// it had for when it shows again.
bool grown = false;

// The usable part of the window's display, or none.
bool usable_bounds(SDL_Rect& bounds) {
    const int display = SDL_GetWindowDisplayIndex(win.window);
    return display >= 0 && SDL_GetDisplayUsableBounds(display, &bounds) == 0 && bounds.w > 0;
}

void grow() {
    int w = 0, h = 0;
    SDL_GetWindowSize(win.window, &w, &h);
    SDL_Rect screen{};
    const bool known = usable_bounds(screen);
    const int widest = known ? std::min(screen.w, win.largest.w) : win.largest.w;
    const int plan_w = plan_view::plan_width(win.height, plan::max_height);
    const int grown = plan_view::grown_width(w, h, win.width, win.height, plan_w, widest);
    before_plan = {w, h};
    grown_for_plan = {grown, h};
    SDL_SetWindowSize(win.window, grown, h);
    // Kept on the screen: a window near its right edge moves left.
    int x = 0, y = 0;
    SDL_GetWindowPosition(win.window, &x, &y);
    if (known && x + grown > screen.x + screen.w) {
        SDL_SetWindowPosition(win.window, std::max(screen.x, screen.x + screen.w - grown), y);
    }
}

void shrink() {
    int w = 0, h = 0;
    SDL_GetWindowSize(win.window, &w, &h);
    const int plan_w = plan_view::plan_width(win.height, plan::max_height);
    const int width = Size{w, h} == grown_for_plan
                          ? before_plan.w
                          : plan_view::shrunk_width(w, h, win.width, win.height, plan_w);
    SDL_SetWindowSize(win.window, width, h);
}

}  // namespace

void toggle_plan() {
    const auto flags = SDL_GetWindowFlags(win.window);
    const bool keeps_size = (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0;
    plan_view::toggle();
    make_texture();
    if (!keeps_size && plan_view::shown() != grown) {
        if (plan_view::shown()) {
            grow();
        } else {
            shrink();
        }
        grown = plan_view::shown();
    }
    picture_changed();
}

}  // namespace graphics::sdl

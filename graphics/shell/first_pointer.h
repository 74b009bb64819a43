// Which pointer event is a window's first mouse event: the first movement of
// the pointer to a new position, or the first button press, inside the
// client area after the window appeared. The window system's enter event and
// a motion event that leaves the pointer where it was (a browser sends these
// after layout) only tell where the pointer rests: a window opened under a
// resting pointer sees no mouse until the pointer moves or a button is
// pressed. Plain arithmetic, no SDL.
#pragma once

namespace graphics {

enum class PointerEvent { motion, press, release };

struct FirstPointer {
    bool placed = false;  // where the pointer rests is known
    int x = 0, y = 0;     // there, in window points

    // The pointer entered the window: where it rests comes with the next motion.
    void entered() { placed = false; }

    // An event at window point (at_x, at_y) before the first mouse event:
    // true when it is the first.
    bool first(PointerEvent kind, int at_x, int at_y) {
        if (kind == PointerEvent::press) return true;
        if (kind == PointerEvent::release) return false;
        if (placed && (at_x != x || at_y != y)) return true;
        placed = true;
        x = at_x;
        y = at_y;
        return false;
    }
};

}  // namespace graphics

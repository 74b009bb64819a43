// What the window draws over its picture, never into a page: F1's controls
// (and the "F1: controls" hint for the first seconds), F2's frame rate and
// frame time, a short note of what F9 or F12 did, and a mark while F9
// records. Drawn into the window's texture after the page is copied
// there, so no page, screenshot, castrun picture or test sees it. No SDL
// here, nothing allocated per frame. Programs never include this header.
#pragma once

#include <chrono>
#include <cstdint>

namespace graphics::overlay {

using Clock = std::chrono::steady_clock;

// The window opened: the hint shows from now for a few seconds.
void start(Clock::time_point now);
// F1 (controls) or F2 (frame rate).
void toggle(bool controls);
// A short note of what the window's own keys did, shown for a few seconds
// (cut to fit).
void note(const char* text);
// The REC mark: shown while F9 records (the window says so after each of
// the recorder's turns).
void show_recording(bool on);
// A frame boundary at `now`: counted for the frame rate.
void count_frame(Clock::time_point now);
// True when what is drawn over the picture changed since it was last drawn
// (a toggle, the hint's end, new figures): the window shows it again.
bool changed(Clock::time_point now);
// Draws over the picture in 0xAARRGGBB pixels, rows of `stride` words.
void draw(std::uint32_t* pixels, int width, int height, int stride, Clock::time_point now);

}  // namespace graphics::overlay

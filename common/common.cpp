/*
 * Shared helpers for the programs: the page flip, key polling, sign and min/max of reals, and the
 * floor-and-domes terrain with its cell lookup.
 */
#include "common/common.h"

#include <cmath>

#include "graphics/window.h"

namespace common {

double round_half_even(double v) {
    return std::nearbyint(v);
}

void flip_pages(int& draw_page) {
    graphics::set_draw_page(draw_page);
    draw_page = 1 - draw_page;
    graphics::set_show_page(draw_page);
}

void flip_and_clear(int& draw_page) {
    flip_pages(draw_page);
    graphics::clear_page();
}

bool key_held(int code) {
    // The window reports a held key as -32768, so a negative value means held.
    return graphics::GetAsyncKeyState(code) < 0;
}

int sign_of(double v) {
    if (v < 0) return -1;
    if (v > 0) return 1;
    return 0;
}

double max_real(double a, double b) {
    return a > b ? a : b;
}
double min_real(double a, double b) {
    return a < b ? a : b;
}

TerrainCell terrain_cell(int x, int y, DomeColour dome_colour) {
    // a and b place the cell within its 32 x 32 tile. Example: (16, 48) gives a = b = 0, v = 225,
    // and (16 ^ 48) & 32 = 32, so it is a dome at level trunc(64 - 15) = 49.
    const int a = (x & 31) - 16;
    const int b = (y & 31) - 16;
    const int v = 225 - a * a - b * b;
    const bool dome = v > 0 && ((x ^ y) & 32) != 0;
    if (dome) {
        const double colour = (x + y) / 2.0;
        const double whole =
            dome_colour == DomeColour::truncated ? std::trunc(colour) : round_half_even(colour);
        return {static_cast<std::int32_t>(std::trunc(64 - std::sqrt(v))),
                static_cast<std::int32_t>(whole)};
    }
    const double wave = 3 * (std::cos(0.2 * x) + std::sin(0.3 * y));
    return {64, static_cast<std::int32_t>(std::trunc(wave)) + 88};
}

int truncated_cell(double v) {
    constexpr double two_to_63 = 9223372036854775808.0;
    // A NaN fails the comparison and also lands here.
    if (!(std::fabs(v) < two_to_63)) return 0;  // a NaN too
    // Masking the two's-complement value wraps negatives: -1.5 truncates to -1, which becomes cell
    // 63.
    return static_cast<int>(static_cast<std::int64_t>(v) & (terrain_size - 1));
}

}  // namespace common

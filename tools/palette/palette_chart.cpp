#include "palette_chart.h"

#include <string>

#include "graphics/canvas/canvas.h"
#include "graphics/window.h"

namespace palette_chart {

namespace {

constexpr int swatch_w = 40, swatch_h = 30;  // pixels: 16 x 16 swatches fill 640 x 480
constexpr int wall_colour_offset = 15;       // bspcast paints wall colour c with index c + 15

// Dark text on light swatches, light text on dark ones.
std::uint32_t label_colour(int index) {
    const graphics::Rgb c = graphics::canvas.palette[static_cast<std::size_t>(index)];
    const int brightness = 299 * c.r + 587 * c.g + 114 * c.b;  // per mille of 255
    return brightness > 128 * 1000 ? graphics::rgb_colour(0, 0, 0)
                                   : graphics::rgb_colour(255, 255, 255);
}

}  // namespace

void draw_chart() {
    graphics::open_window(3, 4, "palette");
    graphics::set_text_style(3, 0, 2);
    graphics::set_text_align(1, 2);
    for (int index = 0; index < 256; ++index) {
        const int x = (index % 16) * swatch_w, y = (index / 16) * swatch_h;
        // A black gap of one pixel on the right and below keeps the black
        // entries apart from each other.
        graphics::set_fill(1, static_cast<std::uint32_t>(index));
        graphics::fill_rect(x, y, x + swatch_w - 2, y + swatch_h - 2);
        graphics::set_pen_colour(label_colour(index));
        const std::string label = std::to_string(index - wall_colour_offset);
        graphics::draw_text(x + swatch_w / 2, y + swatch_h / 2, label.c_str());
    }
}

}  // namespace palette_chart

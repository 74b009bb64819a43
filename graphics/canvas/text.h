// TrueType text (font 3), drawn into the surface it is handed: the canvas
// hands it the drawing page, the overlays and the plan their own pixels.
#pragma once

#include <cstdint>

namespace graphics {

// A page to draw text into: `width` x `height` pixels, rows `stride` pixels
// apart, each a palette index in one byte (pixel_bytes 1) or 0xBBGGRR in a
// 32-bit word (pixel_bytes 4, native byte order).
struct TextSurface {
    unsigned char* pixels = nullptr;
    int pixel_bytes = 1;
    int width = 0, height = 0, stride = 0;
};

// Draws text whose character height is `height` pixels in `colour` (a
// palette index, or 0xBBGGRR), aligned on (x, y) (horizontal 0 left,
// 1 centre, 2 right; vertical 0 top, 1 bottom, 2 middle): blended in true
// colour, and in palette mode set where a glyph covers half a pixel or more.
// Returns false when nothing could be drawn (no font on the machine).
bool render_text(const TextSurface& surface, std::uint32_t colour, int x, int y, const char* text,
                 int height, int horizontal, int vertical);

// The same text blended into 0xAARRGGBB pixels (rows of `stride` words) in
// colour 0xRRGGBB: what the window draws over its picture, never into a page.
bool render_text_argb(std::uint32_t* pixels, int width, int height, int stride, int x, int y,
                      const char* text, int text_height, int horizontal, int vertical,
                      std::uint32_t rgb);

// The width in pixels of text of that character height; 0 without a font.
int text_width(const char* text, int height);

// Where text `width` pixels wide, with a font's ascender and descender
// (pixels above and below the baseline), starts when aligned on (x, y): the
// pen's column and the baseline's row. The same rule for every backend's glyphs.
struct TextOrigin {
    int pen_x, baseline;
};
inline TextOrigin align_text(int x, int y, int width, int ascender, int descender, int horizontal,
                             int vertical) {
    return {horizontal == 1   ? x - width / 2
            : horizontal == 2 ? x - width
                              : x,
            vertical == 1   ? y - descender
            : vertical == 2 ? y + (ascender - descender) / 2
                            : y + ascender};
}

// A font's pixels above and below the baseline at that character height;
// found false without a font.
struct TextMetrics {
    int ascender = 0, descender = 0;
    bool found = false;
};
TextMetrics text_metrics(int height);

// Where text of that character height, aligned on (x, y), lies: from the
// pen's first column to the text's last and from the ascender's top row to
// the descender's bottom one, both corners included. Without a font, the
// box of no pixels at (x, y) (x2 < x1).
struct TextBox {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};
inline TextBox text_box(int x, int y, const char* text, int height, int horizontal, int vertical) {
    const TextMetrics m = text_metrics(height);
    if (!m.found || text == nullptr) return {x, y, x - 1, y - 1};
    const int width = text_width(text, height);
    const TextOrigin origin =
        align_text(x, y, width, m.ascender, m.descender, horizontal, vertical);
    return {origin.pen_x, origin.baseline - m.ascender, origin.pen_x + width - 1,
            origin.baseline + m.descender - 1};
}

// Finds the font (the first time) and renders the glyphs of that character
// height now rather than at the first text drawn in it.
void prepare_text(int height);

}  // namespace graphics

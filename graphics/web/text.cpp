// Font 3 in the browser: no FreeType there, so the browser's own text engine
// draws each glyph once per height (Liberation Sans where installed, else
// Arial or the page's sans) and its coverage is kept, so drawing the same text
// every frame allocates nothing. The glyphs differ a little from the native
// ones; nothing else about a page does.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "graphics/canvas/canvas.h"
#include "graphics/canvas/text.h"
#include "graphics/window.h"

namespace graphics {

namespace {

constexpr int first_char = 32, char_count = 224;  // Latin-1 from the space on

// Glyph cells of cell x cell pixels; the pen starts at column `pad` and the
// baseline lies at row pad + ascender.
struct GlyphSet {
    int height = 0;
    int cell = 0, pad = 0;
    int ascender = 0, descender = 0;  // pixels above and below the baseline
    std::array<int, char_count> advance{};
    std::vector<std::uint8_t> coverage;  // char_count cells, row by row
};

constexpr int max_sets = 4;
std::array<GlyphSet, max_sets> sets;
int set_count = 0;

}  // namespace

// Draws characters first_char.. into `coverage` (count cells of cell x cell
// bytes) at that pixel height; fills advances and metrics[0..1] (ascender,
// descender).
EM_JS(void, js_rasterise_glyphs,
      (int height, int cell, int pad, int first, int count, std::uint8_t* coverage, int* advance,
       int* metrics),
      {
          Module.castPage.rasteriseGlyphs(HEAPU8, HEAP32, height, cell, pad, first, count, coverage,
                                          advance, metrics);
      });

namespace {

const GlyphSet* glyph_set(int height) {
    if (height <= 0) return nullptr;
    for (const GlyphSet& set : sets) {
        if (set.height == height) return &set;  // a set not made yet has height 0
    }
    // Past that many heights text is skipped rather than made while drawing.
    if (set_count == max_sets) return nullptr;
    GlyphSet& set = sets[static_cast<std::size_t>(set_count++)];
    set.height = height;
    set.cell = 2 * height + 4;
    set.pad = height / 2 + 2;
    set.coverage.assign(static_cast<std::size_t>(char_count) * set.cell * set.cell, 0);
    std::array<int, 2> metrics{};
    js_rasterise_glyphs(height, set.cell, set.pad, first_char, char_count, set.coverage.data(),
                        set.advance.data(), metrics.data());
    set.ascender = metrics[0];
    set.descender = metrics[1];
    return &set;
}

int char_index(char c) {
    const int code = static_cast<std::uint8_t>(c);
    return code >= first_char ? code - first_char : 0;  // a control character shows as a space
}

}  // namespace

void prepare_text(int height) {
    glyph_set(height);
}

bool render_text(const TextSurface& surface, std::uint32_t colour, int x, int y, const char* text,
                 int height, int horizontal, int vertical) {
    const GlyphSet* set = glyph_set(height);
    if (set == nullptr || text == nullptr) return false;
    int width = 0;
    for (const char* p = text; *p != '\0'; ++p) width += set->advance[char_index(*p)];
    const TextOrigin origin =
        align_text(x, y, width, set->ascender, set->descender, horizontal, vertical);
    int pen_x = origin.pen_x;
    const int baseline = origin.baseline;
    const int top = baseline - set->ascender - set->pad;  // page row of a cell's first row
    for (const char* p = text; *p != '\0'; ++p) {
        const int c = char_index(*p);
        const std::uint8_t* cell =
            set->coverage.data() + static_cast<std::size_t>(c) * set->cell * set->cell;
        for (int r = 0; r < set->cell; ++r) {
            const int py = top + r;
            if (py < 0 || py >= surface.height) continue;
            for (int i = 0; i < set->cell; ++i) {
                const int px = pen_x - set->pad + i;
                if (px < 0 || px >= surface.width) continue;
                const int alpha = cell[r * set->cell + i];
                unsigned char* pixel =
                    surface.pixels + (static_cast<std::size_t>(py) * surface.stride + px) *
                                         static_cast<std::size_t>(surface.pixel_bytes);
                if (surface.pixel_bytes == 4) {
                    if (alpha == 0) continue;
                    std::uint32_t under = 0;  // copied, as the page's words are not ours to alias
                    std::memcpy(&under, pixel, sizeof under);
                    const auto mix = [alpha](std::uint32_t u, std::uint32_t o) {
                        return static_cast<std::uint32_t>(
                            (static_cast<int>(o & 0xFF) * alpha +
                             static_cast<int>(u & 0xFF) * (255 - alpha) + 127) /
                            255);
                    };
                    const std::uint32_t mixed = mix(under, colour) |
                                                mix(under >> 8, colour >> 8) << 8 |
                                                mix(under >> 16, colour >> 16) << 16;
                    std::memcpy(pixel, &mixed, sizeof mixed);
                } else if (alpha >= 128) {  // no blending through a palette
                    *pixel = static_cast<unsigned char>(colour);
                }
            }
        }
        pen_x += set->advance[c];
    }
    return true;
}

int text_width(const char* text, int height) {
    const GlyphSet* set = glyph_set(height);
    if (set == nullptr || text == nullptr) return 0;
    int width = 0;
    for (const char* p = text; *p != '\0'; ++p) width += set->advance[char_index(*p)];
    return width;
}

// The plan's text, blended into its 0xRRGGBB pixels with the same glyphs as a
// page's text.
bool render_text_argb(std::uint32_t* pixels, int width, int height, int stride, int x, int y,
                      const char* text, int text_height, int horizontal, int vertical,
                      std::uint32_t rgb) {
    const GlyphSet* set = glyph_set(text_height);
    if (set == nullptr || text == nullptr) return false;
    const int text_w = text_width(text, text_height);
    const TextOrigin origin =
        align_text(x, y, text_w, set->ascender, set->descender, horizontal, vertical);
    const int top = origin.baseline - set->ascender - set->pad;  // row of a cell's first row
    int pen_x = origin.pen_x;
    for (const char* p = text; *p != '\0'; ++p) {
        const int c = char_index(*p);
        const std::uint8_t* cell =
            set->coverage.data() + static_cast<std::size_t>(c) * set->cell * set->cell;
        for (int r = 0; r < set->cell; ++r) {
            const int py = top + r;
            if (py < 0 || py >= height) continue;
            for (int i = 0; i < set->cell; ++i) {
                const int px = pen_x - set->pad + i;
                const int alpha = cell[r * set->cell + i];
                if (px < 0 || px >= width || alpha == 0) continue;
                std::uint32_t& pixel = pixels[static_cast<std::size_t>(py) * stride + px];
                const auto mix = [alpha](std::uint32_t under, std::uint32_t over) {
                    return static_cast<std::uint32_t>(
                        (static_cast<int>(over & 0xFF) * alpha +
                         static_cast<int>(under & 0xFF) * (255 - alpha) + 127) /
                        255);
                };
                pixel = 0xFF000000u | mix(pixel >> 16, rgb >> 16) << 16 |
                        mix(pixel >> 8, rgb >> 8) << 8 | mix(pixel, rgb);
            }
        }
        pen_x += set->advance[c];
    }
    return true;
}

TextMetrics text_metrics(int height) {
    const GlyphSet* set = glyph_set(height);
    if (set == nullptr) return {};
    return {set->ascender, set->descender, true};
}

}  // namespace graphics

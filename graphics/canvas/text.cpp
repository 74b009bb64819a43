// Font 3 is Liberation Sans (Arial's metrics), found through fontconfig and
// rasterised by FreeType. Glyphs are rendered once per height and kept, so
// drawing the same text every frame allocates nothing.
#include "graphics/canvas/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace graphics {

namespace {

struct Glyph {
    int left = 0, top = 0;  // bitmap offset from the pen on the baseline
    int width = 0, rows = 0;
    int advance = 0;  // pixels
    std::vector<std::uint8_t> coverage;
};

struct GlyphSet {
    int height = 0;
    int ascender = 0, descender = 0;  // pixels above and below the baseline
    std::array<Glyph, 256> glyphs;
};

struct Font {
    bool tried = false;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<GlyphSet> sets;
};

Font font;

std::string find_font_file() {
    std::string path;
    if (!FcInit()) return path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            path = reinterpret_cast<const char*>(file);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcFini();  // fontconfig is needed once, to find the file
    return path;
}

// Finds and opens the font the first time text is styled or drawn: a
// program that draws no text never parses fontconfig's files.
void load_font() {
    if (font.tried) return;
    font.tried = true;
    font.sets.reserve(16);  // glyph sets are never moved once made
    const std::string path = find_font_file();
    if (path.empty() || FT_Init_FreeType(&font.library) != 0) return;
    if (FT_New_Face(font.library, path.c_str(), 0, &font.face) != 0) font.face = nullptr;
}

const GlyphSet* glyph_set(int height) {
    load_font();
    if (font.face == nullptr || height <= 0) return nullptr;
    for (const GlyphSet& set : font.sets) {
        if (set.height == height) return &set;
    }
    // The sets are reserved up front and never moved; past that many heights
    // text is skipped rather than invalidate the glyphs in use.
    if (font.sets.size() == font.sets.capacity()) return nullptr;
    if (FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(height)) != 0) return nullptr;
    GlyphSet set;
    set.height = height;
    set.ascender = static_cast<int>(font.face->size->metrics.ascender >> 6);
    set.descender = static_cast<int>(-(font.face->size->metrics.descender >> 6));
    for (unsigned c = 32; c < 256; ++c) {
        if (FT_Load_Char(font.face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = font.face->glyph;
        Glyph& g = set.glyphs[c];
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        g.advance = static_cast<int>(slot->advance.x >> 6);
        g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
        for (int r = 0; r < g.rows; ++r) {
            for (int i = 0; i < g.width; ++i) {
                g.coverage[static_cast<std::size_t>(r) * g.width + i] =
                    slot->bitmap.buffer[r * slot->bitmap.pitch + i];
            }
        }
    }
    font.sets.push_back(std::move(set));
    return &font.sets.back();
}

std::uint32_t blend(std::uint32_t under, std::uint32_t over, int alpha) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int u = static_cast<int>(under >> shift & 0xFF),
                  o = static_cast<int>(over >> shift & 0xFF);
        out |= static_cast<std::uint32_t>((o * alpha + u * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

void prepare_text(int height) {
    glyph_set(height);
}

int text_width(const char* text, int height) {
    const GlyphSet* set = glyph_set(height);
    if (set == nullptr || text == nullptr) return 0;
    int width = 0;
    for (const char* p = text; *p != '\0'; ++p)
        width += set->glyphs[static_cast<std::uint8_t>(*p)].advance;
    return width;
}

TextMetrics text_metrics(int height) {
    const GlyphSet* set = glyph_set(height);
    if (set == nullptr) return {};
    return {set->ascender, set->descender, true};
}

namespace {

// Calls visit(px, py, coverage) for every glyph pixel of text whose character
// height is `height`, aligned on (x, y); false when there is no font.
template <typename Visit>
bool for_each_text_pixel(int x, int y, const char* text, int height, int horizontal, int vertical,
                         Visit visit) {
    const GlyphSet* set = glyph_set(height);
    if (set == nullptr || text == nullptr) return false;
    const int width = text_width(text, height);
    const TextOrigin origin =
        align_text(x, y, width, set->ascender, set->descender, horizontal, vertical);
    int pen_x = origin.pen_x;
    const int baseline = origin.baseline;
    for (const char* p = text; *p != '\0'; ++p) {
        const Glyph& g = set->glyphs[static_cast<std::uint8_t>(*p)];
        for (int r = 0; r < g.rows; ++r) {
            for (int i = 0; i < g.width; ++i) {
                visit(pen_x + g.left + i, baseline - g.top + r,
                      static_cast<int>(g.coverage[static_cast<std::size_t>(r) * g.width + i]));
            }
        }
        pen_x += g.advance;
    }
    return true;
}

}  // namespace

bool render_text(const TextSurface& surface, std::uint32_t colour, int x, int y, const char* text,
                 int height, int horizontal, int vertical) {
    return for_each_text_pixel(
        x, y, text, height, horizontal, vertical, [&](int px, int py, int alpha) {
            if (px < 0 || px >= surface.width || py < 0 || py >= surface.height) return;
            unsigned char* pixel =
                surface.pixels + (static_cast<std::size_t>(py) * surface.stride + px) *
                                     static_cast<std::size_t>(surface.pixel_bytes);
            if (surface.pixel_bytes == 4) {
                if (alpha > 0) {
                    std::uint32_t under = 0;  // copied, as the page's words are not ours to alias
                    std::memcpy(&under, pixel, sizeof under);
                    const std::uint32_t mixed = blend(under, colour, alpha);
                    std::memcpy(pixel, &mixed, sizeof mixed);
                }
            } else if (alpha >= 128) {  // no blending through a palette
                *pixel = static_cast<unsigned char>(colour);
            }
        });
}

bool render_text_argb(std::uint32_t* pixels, int width, int height, int stride, int x, int y,
                      const char* text, int text_height, int horizontal, int vertical,
                      std::uint32_t rgb) {
    return for_each_text_pixel(
        x, y, text, text_height, horizontal, vertical, [&](int px, int py, int alpha) {
            if (px < 0 || px >= width || py < 0 || py >= height || alpha == 0) return;
            std::uint32_t& pixel = pixels[static_cast<std::size_t>(py) * stride + px];
            pixel = 0xFF000000u | blend(pixel, rgb, alpha);
        });
}

}  // namespace graphics

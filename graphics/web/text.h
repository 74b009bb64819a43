// The browser's text in the plan: where its glyphs were drawn.
#pragma once

#include <span>

namespace graphics {

// A box of text drawn into the plan, in the plan's pixels, both corners
// included: from the pen's first column to the text's last, from the
// ascender's top row to the descender's bottom one.
struct TextBox {
    int x1, y1, x2, y2;
};
constexpr int max_text_boxes = 128;  // later texts are drawn but not listed

// Starts a new list: the plan is about to be drawn afresh.
void forget_text_boxes();
// The boxes of the texts drawn since.
std::span<const TextBox> text_boxes();

}  // namespace graphics

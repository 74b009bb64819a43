// The chart of bspcast's wall colours: the window's default 256-colour
// palette as 16 rows of 16 swatches, palette index 16 * row + column, each
// labelled with the wall colour that paints it (palette index - 15).
#pragma once

namespace palette_chart {

// Opens a 640 x 480 palette-mode window (the memory backend's, when linked
// with it) and draws the chart onto its shown page.
void draw_chart();

}  // namespace palette_chart

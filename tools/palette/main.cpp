// palette_chart FILE: writes the chart of bspcast's wall colours as a PNG.
// docs/gallery.sh runs it to make docs/bspcast-colours.png.
#include <cstdio>
#include <string>

#include "graphics/canvas/canvas.h"
#include "palette_chart.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: palette_chart FILE.png\n");
        return 2;
    }
    palette_chart::draw_chart();
    std::string error;
    if (!graphics::write_png(argv[1], error)) {
        std::fprintf(stderr, "palette_chart: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

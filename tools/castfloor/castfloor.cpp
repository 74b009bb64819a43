// castfloor: what a frame of each program costs in drawing alone. For each
// program, the same number of plot_block squares, rectangles, plot_pixel
// stores and vertical lines as it makes per frame (counted over its bench.sh
// run), drawn through the window layer on the memory backend, with its page
// flip and clear and no scene work. And, with --peer, naive renderers of the
// same kind that write a 32-bit page of their own directly, to set the
// programs' speed beside. Prints the CPU time per frame.
//
//   castfloor PROGRAM [--frames N]
//   castfloor --peer grid|heightmap|heightmap-full [--frames N]
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "graphics/memory_backend.h"
#include "graphics/script.h"
#include "graphics/window.h"

namespace {

// One program's drawing per frame.
struct Floor {
    const char* program;
    int driver, mode;
    bool clear;    // clear_page after the flip
    int rows;      // rows of big pixels the squares cover, column by column
    long squares;  // plot_block squares
    long rects;    // fill_rect rectangles rect_width x rect_height pixels
    int rect_width, rect_height;
    long pixels;  // plot_pixel stores, column by column from the bottom up
    long lines;   // vertical lines of line_length pixels, down the columns
    int line_length;
    bool text;  // one line of text
};

// Counted over each program's run in bench.sh (the mean per frame).
constexpr std::array<Floor, 10> floors = {{
    {"blockcast", 3, 4, false, 240, 76800, 0, 0, 0, 0, 0, 0, false},
    {"vectorcast", 3, 4, false, 200, 64000, 0, 0, 0, 0, 0, 0, false},
    {"sectorcast", 3, 4, false, 200, 64039, 0, 0, 0, 0, 0, 0, false},
    {"bspcast", 3, 4, true, 200, 65087, 0, 0, 0, 0, 24, 66, false},
    {"objectcast", 3, 4, true, 200, 0, 1337, 5, 50, 0, 0, 0, true},
    {"objectcast-step1", 3, 4, true, 200, 35, 864, 3, 149, 0, 0, 0, true},
    {"polycast", 3, 6, true, 0, 0, 0, 0, 0, 26125, 0, 0, false},
    {"voxelgrid", 3, 4, false, 200, 64000, 0, 0, 0, 0, 0, 0, false},
    {"voxelmouse", 3, 6, true, 0, 0, 0, 0, 0, 224368, 0, 0, false},
    {"voxelcave", 9, 6, true, 0, 0, 0, 0, 0, 0, 15583, 32, false},
}};

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The loops walk the page as the programs do, column by column, with no
// division per call, so that nearly all of the time is the layer's.
void draw_frame(const Floor& f, int& draw_page, int frame) {
    const int width = graphics::max_x() + 1, height = graphics::max_y() + 1;
    const auto colour = static_cast<std::uint8_t>(frame);
    for (long left = f.squares; left > 0;) {
        for (std::int32_t x = 0; x < 320 && left > 0; ++x) {
            for (std::int32_t y = 0; y < f.rows && left > 0; ++y, --left) {
                common::plot_block(x, y, static_cast<std::uint8_t>(colour + y));
            }
        }
    }
    const int rects_per_column = f.rect_height > 0 ? std::max(1, 400 / f.rect_height) : 1;
    for (long left = f.rects, x = 0; left > 0; x = (x + f.rect_width - 1) % width) {
        for (int k = 0; k < rects_per_column && left > 0; ++k, --left) {
            const int y = k * f.rect_height, x1 = static_cast<int>(x);
            graphics::set_fill(1, static_cast<std::uint8_t>(colour + k));
            graphics::fill_rect(x1, y, x1 + f.rect_width - 1, y + f.rect_height - 1);
        }
    }
    const long per_column = (f.pixels + width - 1) / width;
    for (long left = f.pixels; left > 0;) {
        for (int x = 0; x < width && left > 0; ++x) {
            for (int y = std::min<long>(per_column, height - 1) - 1; y >= 0 && left > 0;
                 --y, --left) {
                graphics::plot_pixel(x, y, static_cast<std::uint8_t>(colour + (y >> 4)));
            }
        }
    }
    const long lines_per_column = std::max<long>(1, (f.lines + width - 1) / width);
    for (long left = f.lines; left > 0;) {
        for (int x = 0; x < width && left > 0; ++x) {
            for (long k = 0, y = 0; k < lines_per_column && left > 0; ++k, --left) {
                graphics::set_pen_colour(static_cast<std::uint32_t>(0x10101 * (colour + k)) &
                                         0xFFFFFF);
                graphics::draw_line(x, static_cast<int>(y), x,
                                    static_cast<int>(y) + f.line_length - 1);
                y = (y + f.line_length) % height;
            }
        }
    }
    if (f.text) graphics::draw_text(width / 2, height - 21, "floor");
    graphics::set_draw_page(draw_page);
    draw_page = 1 - draw_page;
    graphics::set_show_page(draw_page);
    if (f.clear) graphics::clear_page();
    graphics::pump_events();
}

double run_floor(const Floor& f, int frames) {
    graphics::Script none;
    graphics::memory::start_run(none, -1);
    graphics::open_window(f.driver, f.mode, f.program);
    if (f.text) {
        graphics::set_text_style(3, 0, 3);
        graphics::set_text_align(1, 1);
    }
    int draw_page = 0;
    draw_frame(f, draw_page, 0);  // the first touches of the pages
    const double start = cpu_seconds();
    for (int i = 1; i <= frames; ++i) draw_frame(f, draw_page, i);
    return cpu_seconds() - start;
}

// --- naive peers: a 32-bit page of their own, written directly ---

constexpr int grid = 64;

struct Terrain {
    std::array<std::array<double, grid>, grid> height{};
    std::array<std::array<std::uint32_t, grid>, grid> colour{};
};

Terrain make_terrain() {
    Terrain t;
    for (int x = 0; x < grid; ++x) {
        for (int y = 0; y < grid; ++y) {
            const double dx = x - 32, dy = y - 32;
            t.height[x][y] = 40 * std::exp(-(dx * dx + dy * dy) / 200.0);
            t.colour[x][y] = 0x204000u + static_cast<std::uint32_t>(t.height[x][y]) * 0x010400u;
        }
    }
    return t;
}

// A textured grid raycaster, 320 x 240 big pixels of 2 x 2 on a 640 x 480 page.
void peer_grid(std::vector<std::uint32_t>& page, double angle, const std::vector<std::uint8_t>& map,
               const std::vector<std::uint32_t>& texture) {
    const double px = 32.5, py = 32.5;
    for (int col = 0; col < 320; ++col) {
        const double a = angle + (col - 160) * 0.003;
        const double dx = std::cos(a), dy = std::sin(a);
        int mx = 32, my = 32;
        const double ddx = std::abs(1 / dx), ddy = std::abs(1 / dy);
        const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        double tx = (dx < 0 ? px - mx : mx + 1 - px) * ddx,
               ty = (dy < 0 ? py - my : my + 1 - py) * ddy;
        bool side = false;
        while (map[static_cast<std::size_t>(my * grid + mx)] == 0) {
            if (tx < ty) {
                tx += ddx;
                mx += sx;
                side = false;
            } else {
                ty += ddy;
                my += sy;
                side = true;
            }
        }
        const double dist = (side ? ty - ddy : tx - ddx) * std::cos(a - angle);
        const int h = static_cast<int>(240 / dist);
        const int top = 120 - h / 2, bottom = 120 + h / 2;
        const double hit = side ? px + dist * dx : py + dist * dy;
        const int u = static_cast<int>((hit - std::floor(hit)) * 64);
        for (int y = 0; y < 240; ++y) {
            std::uint32_t c = 0x303030;
            if (y >= bottom)
                c = 0x605040;
            else if (y >= top)
                c = texture[static_cast<std::size_t>(u * 64 + (y - top) * 64 / (bottom - top))];
            std::uint32_t* p = page.data() + static_cast<std::size_t>(2 * y) * 640 + 2 * col;
            p[0] = p[1] = p[640] = p[641] = c;
        }
    }
}

// A height-map renderer: each column marches `steps` samples and stacks
// pixels of `size` x `size` upward while the sample lies below the terrain.
void peer_heightmap(std::vector<std::uint32_t>& page, int width, int columns, int rows, int steps,
                    int size, double angle, const Terrain& t) {
    if (size == 1) std::fill(page.begin(), page.end(), 0u);
    for (int col = 0; col < columns; ++col) {
        const double a = angle + (col - columns / 2) * (1.0 / columns);
        const double dx = std::cos(a), dy = std::sin(a);
        double x = 32.5, y = 10.5, z = 60, slope = -0.5;
        int row = rows - 1;
        const double pixel_slope = 1.0 / rows * 2;
        for (int s = 0; s < steps && row >= 0; ++s) {
            x += dx;
            y += dy;
            z += slope;
            const int cx = static_cast<int>(x) & (grid - 1), cy = static_cast<int>(y) & (grid - 1);
            while (z < t.height[cx][cy] && row >= 0) {
                std::uint32_t* p =
                    page.data() + static_cast<std::size_t>(row * size) * width + col * size;
                for (int j = 0; j < size; ++j)
                    for (int i = 0; i < size; ++i) p[j * width + i] = t.colour[cx][cy];
                --row;
                slope += pixel_slope;
                z += s * pixel_slope;
            }
        }
        for (; size > 1 && row >= 0; --row) {
            std::uint32_t* p =
                page.data() + static_cast<std::size_t>(row * size) * width + col * size;
            p[0] = p[1] = p[width] = p[width + 1] = 0x8080FF;
        }
    }
}

double run_peer(const std::string& name, int frames) {
    std::vector<std::uint32_t> page(800 * 600);
    std::vector<std::uint8_t> map(grid * grid, 0);
    for (int i = 0; i < grid; ++i) {
        map[static_cast<std::size_t>(i)] = map[static_cast<std::size_t>(63 * grid + i)] = 1;
        map[static_cast<std::size_t>(i * grid)] = map[static_cast<std::size_t>(i * grid + 63)] = 1;
    }
    for (int i = 0; i < 300; ++i) map[static_cast<std::size_t>(std::rand() % (grid * grid))] = 1;
    map[32 * grid + 32] = 0;
    std::vector<std::uint32_t> texture(64 * 64);
    for (std::size_t i = 0; i < texture.size(); ++i)
        texture[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    const Terrain terrain = make_terrain();
    std::uint32_t sink = 0;
    const double start = cpu_seconds();
    for (int f = 0; f < frames; ++f) {
        const double angle = f * 0.01;
        if (name == "grid") {
            peer_grid(page, angle, map, texture);
        } else if (name == "heightmap") {
            peer_heightmap(page, 640, 320, 200, 129, 2, angle, terrain);
        } else {
            peer_heightmap(page, 800, 799, 599, 257, 1, angle, terrain);
        }
        sink += page[static_cast<std::size_t>(f % 1000)];
    }
    const double seconds = cpu_seconds() - start;
    if (sink == 1) std::puts("");  // keeps the pages' stores alive
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name, peer;
    int frames = 2000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (arg == "--peer" && i + 1 < argc) {
            peer = argv[++i];
        } else {
            name = arg;
        }
    }
    if (frames <= 0) frames = 1;
    double seconds = 0;
    if (!peer.empty()) {
        if (peer != "grid" && peer != "heightmap" && peer != "heightmap-full") {
            std::fprintf(stderr, "castfloor: unknown peer '%s'\n", peer.c_str());
            return 2;
        }
        seconds = run_peer(peer, frames);
        name = "peer " + peer;
    } else {
        const Floor* floor = nullptr;
        for (const Floor& f : floors) {
            if (name == f.program) floor = &f;
        }
        if (floor == nullptr) {
            std::fprintf(
                stderr,
                "usage: castfloor PROGRAM|--peer grid|heightmap|heightmap-full [--frames N]\n");
            return 2;
        }
        seconds = run_floor(*floor, frames);
    }
    std::printf("castfloor %s: %d frames, %.4f ms/frame CPU\n", name.c_str(), frames,
                seconds * 1000 / frames);
    return 0;
}

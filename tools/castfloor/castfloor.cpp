// castfloor: what a frame of each program costs in drawing alone. For each
// program, the same number of plot_block squares, rectangles, plot_pixel
// stores (through a PixelColumn where the program paints that way) and
// vertical lines as it makes per frame (counted over its bench.sh run), drawn
// through the window layer on the memory backend, with its page flip and
// clear and no scene work. And, with --peer, the program's own
// picture drawn plainly over the same run (peers.h), with --floor storing
// only a bare 2 x 2 square per big pixel. Prints the CPU time per frame.
//
//   castfloor PROGRAM [--frames N]
//   castfloor --peer blockcast|voxelgrid|voxelmouse [--floor] [--script FILE]
//             [--seed N] [--frames N]
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/common.h"
#include "graphics/memory/backend.h"
#include "graphics/shell/script.h"
#include "graphics/window.h"
#include "tools/castfloor/peers.h"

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
    long pixels;     // plot_pixel stores, column by column from the bottom up
    bool by_column;  // the pixels through pixel_column, a column at a time
    long lines;      // vertical lines of line_length pixels, down the columns
    int line_length;
    bool text;  // one line of text
};

// Counted over each program's run in bench.sh (the mean per frame).
constexpr std::array<Floor, 10> floors = {{
    {"blockcast", 3, 4, false, 240, 76800, 0, 0, 0, 0, false, 0, 0, false},
    {"vectorcast", 3, 4, false, 200, 64000, 0, 0, 0, 0, false, 0, 0, false},
    {"sectorcast", 3, 4, false, 200, 64039, 0, 0, 0, 0, false, 0, 0, false},
    {"bspcast", 3, 4, true, 200, 65087, 0, 0, 0, 0, false, 24, 66, false},
    {"objectcast", 3, 4, true, 200, 0, 1337, 5, 50, 0, false, 0, 0, true},
    {"objectcast-step1", 3, 4, true, 200, 35, 864, 3, 149, 0, false, 0, 0, true},
    {"polycast", 3, 6, true, 0, 0, 0, 0, 0, 26125, false, 0, 0, false},
    {"voxelgrid", 3, 4, false, 200, 64000, 0, 0, 0, 0, false, 0, 0, false},
    {"voxelmouse", 3, 6, true, 0, 0, 0, 0, 0, 224368, true, 0, 0, false},
    {"voxelcave", 9, 6, true, 0, 0, 0, 0, 0, 0, false, 15583, 32, false},
}};

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// plot_pixel stores, column by column from the bottom up, each column's
// through a PixelColumn or each pixel by its coordinates.
template <bool by_column>
void plot_pixels(long pixels, int width, int height, std::uint8_t colour) {
    const long per_column = (pixels + width - 1) / width;
    for (long left = pixels; left > 0;) {
        for (int x = 0; x < width && left > 0; ++x) {
            [[maybe_unused]] const graphics::PixelColumn column =
                by_column ? graphics::pixel_column(x) : graphics::PixelColumn{};
            for (int y = std::min<long>(per_column, height - 1) - 1; y >= 0 && left > 0;
                 --y, --left) {
                const auto c = static_cast<std::uint8_t>(colour + (y >> 4));
                if constexpr (by_column) {
                    graphics::plot_pixel(column, y, c);
                } else {
                    graphics::plot_pixel(x, y, c);
                }
            }
        }
    }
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
    if (f.by_column) {
        plot_pixels<true>(f.pixels, width, height, colour);
    } else {
        plot_pixels<false>(f.pixels, width, height, colour);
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

// --- the peers: the program's own picture, drawn plainly (peers.h) ---

// Reads the script the program's run takes; an empty name is no input.
bool read_script(const std::string& path, graphics::Script& script) {
    if (path.empty()) return true;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "castfloor: cannot read the script %s\n", path.c_str());
        return false;
    }
    std::string problem;
    auto parsed = graphics::parse_script(text.str(), problem);
    if (!parsed) {
        std::fprintf(stderr, "castfloor: %s: %s\n", path.c_str(), problem.c_str());
        return false;
    }
    script = std::move(*parsed);
    return true;
}

// The CPU seconds of the peer's frames over the program's recorded path.
double run_peer(const std::string& name, castfloor::Square square, const graphics::Script& script,
                int frames, std::uint64_t seed) {
    std::uint32_t sink = 0;  // reads each finished page, so that its stores stay
    double seconds = 0;
    if (name == "blockcast") {
        auto scene = std::make_unique<castfloor::BlockcastScene>();
        castfloor::record(script, frames, seed, *scene);
        castfloor::Page page(640, 480);
        castfloor::BlockcastCarry carry;
        const double start = cpu_seconds();
        for (const auto& viewer : scene->path) {
            castfloor::blockcast_frame(scene->world, viewer, carry, page, square);
            sink += page.pixels[sink % page.pixels.size()];
        }
        seconds = cpu_seconds() - start;
    } else if (name == "voxelgrid") {
        auto scene = std::make_unique<castfloor::VoxelgridScene>();
        castfloor::record(script, frames, seed, *scene);
        castfloor::Page page(640, 480);
        const double start = cpu_seconds();
        for (const auto& viewer : scene->path) {
            castfloor::voxelgrid_frame(scene->world, viewer, page, square);
            sink += page.pixels[sink % page.pixels.size()];
        }
        seconds = cpu_seconds() - start;
    } else {
        auto scene = std::make_unique<castfloor::VoxelmouseScene>();
        castfloor::record(script, frames, seed, *scene);
        castfloor::Page page(800, 600);
        const double start = cpu_seconds();
        for (std::size_t i = 0; i < scene->path.size(); ++i) {
            castfloor::voxelmouse_frame(scene->world, scene->path[i], scene->pointer_y[i], page);
            sink += page.pixels[sink % page.pixels.size()];
        }
        seconds = cpu_seconds() - start;
    }
    if (sink == 1) std::puts("");
    return seconds;
}

}  // namespace

namespace {

constexpr const char* usage =
    "usage: castfloor PROGRAM [--frames N]\n"
    "       castfloor --peer blockcast|voxelgrid|voxelmouse [--floor] [--script FILE] "
    "[--seed N] [--frames N]\n";

void print_help() {
    std::printf(
        "castfloor: what a frame of each program costs in drawing alone, and the peers its\n"
        "speed is set beside; prints the CPU time per frame.\n\n"
        "%s"
        "  PROGRAM        the program's drawing calls of a frame of its bench.sh run, through\n"
        "                 the window layer with no scene work\n"
        "  --peer NAME    the program's own picture drawn plainly over the same run\n"
        "  --floor        with --peer: only a bare 2 x 2 square per big pixel\n"
        "  --script FILE  with --peer: the run's input (a castrun script)\n"
        "  --seed N       with --peer: the random seed (default 1)\n"
        "  --frames N     frames to time (default 2000)\n"
        "  --help, -h     print this help and exit\n"
        "  --version      print the version and exit\n",
        usage);
}

// 0 when standard output took all that was printed, else 1 and one line.
int printed() {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
    std::fprintf(stderr, "castfloor: cannot write to standard output\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            print_help();
            return printed();
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("castfloor %s\n", CASTFLOOR_VERSION);
            return printed();
        }
    }
    std::string name, peer, script_path;
    int frames = 2000;
    std::uint64_t seed = 1;
    bool bare = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (arg == "--peer" && i + 1 < argc) {
            peer = argv[++i];
        } else if (arg == "--script" && i + 1 < argc) {
            script_path = argv[++i];
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--floor") {
            bare = true;
        } else {
            name = arg;
        }
    }
    if (frames <= 0) frames = 1;
    double seconds = 0;
    if (!peer.empty()) {
        if (peer != "blockcast" && peer != "voxelgrid" && peer != "voxelmouse") {
            std::fprintf(stderr, "castfloor: unknown peer '%s'\n", peer.c_str());
            return 2;
        }
        if (bare && peer == "voxelmouse") {
            std::fprintf(stderr, "castfloor: voxelmouse paints single pixels: it has no floor\n");
            return 2;
        }
        graphics::Script script;
        if (!read_script(script_path, script)) return 2;
        seconds = run_peer(peer, bare ? castfloor::Square::bare : castfloor::Square::full, script,
                           frames, seed);
        name = (bare ? "floor " : "peer ") + peer;
    } else {
        const Floor* floor = nullptr;
        for (const Floor& f : floors) {
            if (name == f.program) floor = &f;
        }
        if (floor == nullptr) {
            std::fputs(usage, stderr);
            return 2;
        }
        seconds = run_floor(*floor, frames);
    }
    std::printf("castfloor %s: %d frames, %.4f ms/frame CPU\n", name.c_str(), frames,
                seconds * 1000 / frames);
    return 0;
}

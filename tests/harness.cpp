/*
 * Drives the program and command pieces on the memory backend, as the tests use it. run_program,
 * manual and drive each set the shared `current` script, seed the generator, then start a memory
 * run. run_planned looks up a program by name, fetches its script, turns on the plan's look and
 * capture modes around one run_program call, then turns them off and restores the folder. castrun
 * runs the command in process with its output captured, and read_png reads a written picture back.
 */
#include "harness.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "castrun.h"

namespace castrun {
void PrintTo(const Program& program, std::ostream* out) {
    *out << program.name;
}
}  // namespace castrun

namespace harness {

namespace {
graphics::Script current;  // the memory backend reads it while a run lasts
}

graphics::Script script(const std::string& text) {
    std::string error;
    auto parsed = graphics::parse_script(text, error);
    // A malformed script fails the test but still yields an empty Script, so the run goes on.
    EXPECT_TRUE(parsed.has_value()) << error;
    return parsed ? *parsed : graphics::Script{};
}

bool run_program(int (*run)(), const std::string& script_text, long frames, std::uint64_t seed) {
    current = script(script_text);
    graphics::fix_random_seed(seed);
    // A negative count uses the script's own frame count.
    graphics::memory::start_run(current, frames >= 0 ? frames : current.frames());
    try {
        run();
        return true;
    } catch (const graphics::memory::RunEnded&) {
        return false;
    }
}

bool run_planned(const std::string& program, const std::string& script_text,
                 const graphics::plan::Settings& settings) {
    namespace fs = std::filesystem;
    namespace plan = graphics::plan;
    const castrun::Program* found = nullptr;
    // There is no break, so if two programs share a name the last one wins.
    for (const castrun::Program& p : castrun::programs()) {
        if (program == p.name) found = &p;
    }
    if (found == nullptr || found->info->plan == nullptr) return false;
    std::string text = script_text;
    if (text.empty()) {
        std::ifstream in(fs::path(CAST_SOURCE_DIR) / "docs" / (program + ".script"));
        std::ostringstream read;
        read << in.rdbuf();
        text = read.str();
    }
    const fs::path saved = fs::current_path();
    // bspcast reads its map from the current folder; the saved path is restored after the run.
    if (program == "bspcast") fs::current_path(fs::path(CAST_SOURCE_DIR) / "bspcast");
    plan::follow(found->info->plan);
    plan::settings = settings;
    // Look and capture are turned on before the run and off after it, capture first.
    plan::look(true);
    plan::capture_each_present(true, false);
    run_program(found->run, text, -1, 1);
    plan::capture_each_present(false);  // the last page's trace live again, its plan drawn
    plan::look(false);
    fs::current_path(saved);
    return true;
}

void manual(std::uint64_t seed) {
    current = graphics::Script{};
    graphics::fix_random_seed(seed);
    graphics::memory::start_run(current, -1);
}

void drive(const std::string& script_text, std::uint64_t seed) {
    current = script(script_text);
    graphics::fix_random_seed(seed);
    graphics::memory::start_run(current, -1);
}

CommandResult castrun(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    // The argv pointers borrow from args, which outlive this call.
    const int status = castrun::run_command(argv, out, err);
    return {status, out.str(), err.str()};
}

bool read_png(const std::string& path, Picture& picture) {
    // The picture is reset first, so a failed open leaves no stale pixels.
    picture = Picture{};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    picture.rgb8 =
        png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
    // Other formats keep only their size, with empty pixels, and still return true.
    if (picture.rgb8) {
        std::vector<png_byte> row(png_get_rowbytes(png, info));
        for (int y = 0; y < picture.height; ++y) {
            png_read_row(png, row.data(), nullptr);
            for (int x = 0; x < picture.width; ++x) {
                // Three bytes per pixel: x = 2 reads bytes 6, 7 and 8.
                const std::size_t i = static_cast<std::size_t>(x) * 3;
                picture.pixels.push_back({row[i], row[i + 1], row[i + 2]});
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

}  // namespace harness

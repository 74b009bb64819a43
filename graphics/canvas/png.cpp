// The shown page as an 8-bit RGB PNG, through the current palette.
#include <png.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "graphics/canvas/canvas.h"
#include "io/checked_io.h"

namespace graphics {

namespace {

// libpng writes into memory; the file is written whole, and checked, after.
void append_to_buffer(png_structp png, png_bytep data, png_size_t length) {
    // libpng calls this with each run of encoded bytes, and the vector is the one png_set_write_fn
    // registered, so it grows in the order libpng writes.
    auto* buffer = static_cast<std::vector<png_byte>*>(png_get_io_ptr(png));
    buffer->insert(buffer->end(), data, data + length);
}

// Bytes only go into memory, so there is nothing to flush.
void no_flush(png_structp) {}

// A picture width x height whose pixel (x, y) is pixel_at(x, y), encoded as
// a PNG into encoded; false with a reason on failure.
template <class PixelAt>
bool encode_png(std::vector<png_byte>& encoded, int width, int height, PixelAt pixel_at,
                const std::string& path, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A failure in any later libpng call jumps back here. When png could not be made, info is null
    // too, so this one branch cleans up and reports every failure.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "libpng failed encoding " + common::quoted(path, 200);
        return false;
    }
    png_set_write_fn(png, &encoded, append_to_buffer, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Three bytes per pixel in R, G, B order, reused for every row: a width of 640 gives 1920
    // bytes.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel_at(x, y);
            row[static_cast<std::size_t>(x) * 3] = c.r;
            row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
            row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
        }
        png_write_row(png, row.data());
    }
    // Writes the closing chunk. Only after this is encoded a complete PNG.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The shown page encoded as a PNG into encoded.
bool encode_png(std::vector<png_byte>& encoded, const std::string& path, std::string& error) {
    // Refuses only when no window was ever opened. A closed window keeps its size and pages, so
    // its last shown page can still be written.
    if (!canvas.open && canvas.width == 0) {
        error = "no window was opened";
        return false;
    }
    // shown_rgb reads the shown page through the current palette, so a palette change since the
    // last frame shows in the file.
    return encode_png(encoded, canvas.width, canvas.height, shown_rgb, path, error);
}

}  // namespace

bool write_png(const std::string& path, std::string& error) {
    std::vector<png_byte> encoded;
    if (!encode_png(encoded, path, error)) return false;
    return common::write_whole_file(
        path, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()),
        error);
}

bool write_png(int fd, const std::string& path, std::string& error) {
    std::vector<png_byte> encoded;
    if (!encode_png(encoded, path, error)) return false;
    // Unlike the path overload, this writes straight into fd, with no temporary name and rename. A
    // failed write may leave part of the PNG behind.
    if (!common::write_all(
            fd, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()))) {
        error = "cannot write " + common::quoted(path, 200) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool write_rgb_png(const std::string& path, const std::uint32_t* pixels, int width, int height,
                   std::string& error) {
    std::vector<png_byte> encoded;
    const auto at = [&](int x, int y) {
        // Rows are width words apart. The casts keep one byte each: 0x123456 gives r 0x12, g 0x34,
        // b 0x56.
        const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
        return Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                   static_cast<std::uint8_t>(p)};
    };
    if (!encode_png(encoded, width, height, at, path, error)) return false;
    return common::write_whole_file(
        path, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()),
        error);
}

}  // namespace graphics

// The shown page as an 8-bit RGB PNG, through the current palette.
#include <png.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/checked_io.h"
#include "graphics/canvas.h"

namespace graphics {

namespace {

// libpng writes into memory; the file is written whole, and checked, after.
void append_to_buffer(png_structp png, png_bytep data, png_size_t length) {
    // The vector is the one handed to png_set_write_fn below. Each chunk libpng emits is appended
    // in order, so after png_write_end it holds the whole file.
    auto* buffer = static_cast<std::vector<png_byte>*>(png_get_io_ptr(png));
    buffer->insert(buffer->end(), data, data + length);
}

// libpng asks for a flush callback, but output kept in memory has nothing to flush.
void no_flush(png_structp) {}

// The shown page encoded as a PNG into encoded; false with a reason on failure.
bool encode_png(std::vector<png_byte>& encoded, const std::string& path, std::string& error) {
    // Only a canvas that is not open and has no width is refused. A closed canvas that kept its
    // size still encodes its last page.
    if (!canvas.open && canvas.width == 0) {
        error = "no window was opened";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // On any later libpng error in this function, control returns here through longjmp; the
    // structs are then freed and false returned, with encoded possibly holding part of a PNG. A
    // null png also lands here, since info is then null.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "libpng failed encoding " + common::quoted(path, 200);
        return false;
    }
    png_set_write_fn(png, &encoded, append_to_buffer, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width),
                 static_cast<png_uint_32>(canvas.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row buffer is reused for every line: width 320 gives 960 bytes, with pixel x at bytes
    // 3x, 3x+1 and 3x+2.
    std::vector<png_byte> row(static_cast<std::size_t>(canvas.width) * 3);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const Rgb c = shown_rgb(x, y);
            row[static_cast<std::size_t>(x) * 3] = c.r;
            row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
            row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const std::string& path, std::string& error) {
    std::vector<png_byte> encoded;
    // The encoding is finished before anything is written, so a failed encode never touches the
    // file at path.
    if (!encode_png(encoded, path, error)) return false;
    return common::write_whole_file(
        path, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()),
        error);
}

bool write_png(int fd, const std::string& path, std::string& error) {
    std::vector<png_byte> encoded;
    if (!encode_png(encoded, path, error)) return false;
    // The bytes go to fd; path only names the target in the message.
    if (!common::write_all(
            fd, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()))) {
        error = "cannot write " + common::quoted(path, 200) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace graphics

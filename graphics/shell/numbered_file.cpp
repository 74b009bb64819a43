/*
 * Finds the lowest free PROGRAM-NNN name by creating the file exclusively, then writes a
 * screenshot through that descriptor. create_numbered_file tries numbers 1 to last_numbered_file
 * in order and skips taken names; save_screenshot writes the PNG and closes it, and removes the
 * file if either step fails.
 */
#include "graphics/shell/numbered_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "graphics/canvas/canvas.h"

namespace graphics {

int create_numbered_file(const char* program, const char* extension, FileName& name,
                         std::string& error) {
    for (int n = 1; n <= last_numbered_file; ++n) {
        // For program "maze", n 7 and extension "png" this gives "maze-007.png"; %03d pads the
        // number to three digits.
        std::snprintf(name.data(), name.size(), "%s-%03d.%s", program, n, extension);
        const int fd =
            ::open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        if (errno == EEXIST) continue;  // taken, perhaps by a link: never written through
        error = std::string("cannot create ") + name.data() + ": " + std::strerror(errno);
        return -1;
    }
    // Reached only when every number from 1 to last_numbered_file already exists.
    error = std::string(program) + "-001." + extension + " to -" +
            std::to_string(last_numbered_file) + "." + extension + " all exist";
    return -1;
}

bool save_screenshot(const char* program, FileName& name, std::string& error) {
    const int fd = create_numbered_file(program, "png", name, error);
    if (fd < 0) return false;
    bool ok = write_png(fd, name.data(), error);
    // A failed close counts only when the write succeeded, so the write's own reason is kept in
    // error.
    if (::close(fd) != 0 && ok) {
        error = std::string("cannot write ") + name.data() + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(name.data());  // our own file, created above: no half picture is left
    return ok;
}

}  // namespace graphics

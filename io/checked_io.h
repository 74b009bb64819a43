// Files and text that come from the user, handled so that no input can hang,
// exhaust memory or garble a terminal, and no failed write passes unnoticed:
// bounded reads of regular files only, whole-file writes checked to the end
// and renamed into place, and untrusted text quoted for messages. Used by the
// tools, the script reader and bspcast's map loader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace common {

enum class ReadResult {
    read,        // text holds the whole file
    missing,     // no file of that name
    unreadable,  // not a regular file, too large, or a read error: reason says which
};

// Reads the whole of the regular file at path, at most max_bytes of it. A
// directory, a FIFO or a device (also through a symbolic link) is refused
// without blocking, and so is a file that holds more than max_bytes. On
// failure reason is a short phrase for "PATH: reason" ("is a directory").
ReadResult read_regular_file(const std::string& path, std::size_t max_bytes, std::string& text,
                             std::string& reason);

// Reads the whole of an input that may be streamed, at most max_bytes of it:
// "-" is standard input, whatever it is (as cat reads it); a pipe or a FIFO
// is read until its writer closes it; a regular file as read_regular_file
// reads it. A directory, a device or a socket is refused without being
// opened, and so is anything that holds more than max_bytes. On failure
// reason is a short phrase for "PATH: reason" ("does not exist", "cannot be
// read: Permission denied", "is a directory, not a file", "is a device, not
// a file", "is larger than the N bytes allowed").
ReadResult read_input_file(const std::string& path, std::size_t max_bytes, std::string& text,
                           std::string& reason);

// Writes bytes as the whole of the file at path. A regular file (or a new
// name) is written to a temporary name beside it and renamed over path once
// every write and the close have succeeded, so a failure leaves no half file
// and replaces a symbolic link rather than writing through it. An existing
// device or FIFO (/dev/stdout) is written directly. On failure error is one
// line naming path and the cause. SIGINT, SIGTERM or SIGHUP arriving while
// the temporary file exists removes it, and the process then ends by that
// signal as it would have (unless the process handles or ignores the
// signal itself: then that is left as it is). One write at a time.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string& error);
// For tests alone: when set, write_whole_file calls it once the temporary
// file is written and closed, just before renaming it (a test raises a
// signal there).
extern void (*before_rename)();
// The name write_whole_file writes under before renaming: in path's folder,
// the file's name followed by ".tmp-PID-N" (N counts up in the process), the
// name cut first so that the whole is at most name_max bytes.
std::string temporary_name(const std::string& path, std::size_t name_max = 255);
// Writes all of bytes to the open descriptor fd, through short writes and
// interruptions; false on an error, with errno set.
bool write_all(int fd, std::string_view bytes);

// Whether the two names lead to one file: the same device and inode when
// both exist, whatever the names and links on the way ("x", "./x", a
// symbolic or a hard link); when neither exists yet, the same name in the
// same folder, which writing both would make one file.
bool same_file(const std::string& a, const std::string& b);

// text safe for a message: backslash, quote and every byte outside printable
// ASCII written as \xNN, and anything beyond max_bytes of the input cut, with
// its length said ("abc... (50000 bytes)").
std::string escaped(std::string_view text, std::size_t max_bytes = 40);
// The same between single quotes ("'abc'", "'abc'... (50000 bytes)").
std::string quoted(std::string_view text, std::size_t max_bytes = 40);

// text as a shell word that names exactly it, fit to paste: as it is when
// every byte is safe, else between single quotes, else (a byte outside
// printable ASCII) as $'...' with that byte written \xNN, so that no raw
// control byte reaches a terminal.
std::string shell_quoted(std::string_view text);

// The first keep lines, each ended by a newline, then, when there are more,
// one line "PREFIXand N more" (prefix names the file, like the lines do).
std::string first_lines(const std::vector<std::string>& lines, std::size_t keep,
                        const std::string& prefix);

}  // namespace common

#include "io/checked_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace common {

namespace {

std::string cause(int error_number) {
    return std::strerror(error_number);
}

std::string too_large(std::size_t max_bytes) {
    return "is larger than the " + std::to_string(max_bytes) + " bytes allowed";
}

// Reads fd to its end into text, at most max_bytes; false with reason set on
// a read error or more than max_bytes. The size a file states is not
// trusted (files of /proc say 0, and a file can grow while read): it reads up
// to one byte past the limit to know.
bool read_to_end(int fd, std::size_t max_bytes, std::string& text, std::string& reason) {
    constexpr std::size_t first_block = std::size_t{1} << 16;
    text.resize(std::min(max_bytes + 1, first_block));
    std::size_t got = 0;
    while (true) {
        if (got == text.size()) {
            if (got > max_bytes) break;
            text.resize(std::min(max_bytes + 1, 2 * text.size()));
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = "cannot be read: " + cause(errno);
            text.clear();
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > max_bytes) {
        reason = too_large(max_bytes);
        text.clear();
        return false;
    }
    text.resize(got);
    return true;
}

// What the file at path is, before opening it; false, with the result and the
// reason to give, when there is no such file or no answer.
bool look_up(const std::string& path, struct stat& info, ReadResult& failed, std::string& reason) {
    if (::stat(path.c_str(), &info) == 0) return true;
    const int error = errno;
    failed = error == ENOENT ? ReadResult::missing : ReadResult::unreadable;
    reason = error == ENOENT ? "does not exist" : "cannot be read: " + cause(error);
    return false;
}

}  // namespace

std::string temporary_name(const std::string& path, std::size_t name_max) {
    static unsigned counter = 0;
    const std::string suffix =
        ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    // The file's own name with the suffix, cut so that the whole stays
    // within the longest name a folder takes: a valid name near that limit
    // must not fail for its temporary twin's length.
    const std::size_t slash = path.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t room = name_max > suffix.size() ? name_max - suffix.size() : 0;
    return path.substr(0, base + std::min(path.size() - base, room)) + suffix;
}

ReadResult read_regular_file(const std::string& path, std::size_t max_bytes, std::string& text,
                             std::string& reason) {
    text.clear();
    // Look before opening: opening a FIFO waits for a writer, and opening a
    // device can act on it.
    struct stat info {};
    if (ReadResult failed{}; !look_up(path, info, failed, reason)) return failed;
    if (S_ISDIR(info.st_mode)) {
        reason = "is a directory, not a file";
        return ReadResult::unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "is not a regular file (a device, FIFO or socket)";
        return ReadResult::unreadable;
    }
    // O_NONBLOCK: should the name have become a FIFO since, do not wait on it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot be read: " + cause(errno);
        return ReadResult::unreadable;
    }
    ReadResult result = ReadResult::read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = "is not a regular file (a device, FIFO or socket)";
        result = ReadResult::unreadable;
    } else if (static_cast<std::size_t>(info.st_size) > max_bytes) {
        reason = too_large(max_bytes);
        result = ReadResult::unreadable;
    } else if (!read_to_end(fd, max_bytes, text, reason)) {
        result = ReadResult::unreadable;
    }
    ::close(fd);
    return result;
}

namespace {

// Why a file of this kind is not read, or nullptr for a regular file or FIFO.
const char* refused_kind(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    if (S_ISREG(mode) || S_ISFIFO(mode)) return nullptr;
    return "is a socket, not a file";
}

}  // namespace

ReadResult read_input_file(const std::string& path, std::size_t max_bytes, std::string& text,
                           std::string& reason) {
    text.clear();
    if (path == "-") {
        return read_to_end(STDIN_FILENO, max_bytes, text, reason) ? ReadResult::read
                                                                  : ReadResult::unreadable;
    }
    struct stat info {};
    if (ReadResult failed{}; !look_up(path, info, failed, reason)) return failed;
    if (const char* refused = refused_kind(info.st_mode); refused != nullptr) {
        reason = refused;
        return ReadResult::unreadable;
    }
    if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > max_bytes) {
        reason = too_large(max_bytes);
        return ReadResult::unreadable;
    }
    // A FIFO is opened waiting for its writer; a regular file without
    // waiting, so that a name that has become a FIFO meanwhile is not waited on.
    const int wait = S_ISFIFO(info.st_mode) ? 0 : O_NONBLOCK;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | wait);
    if (fd < 0) {
        reason = "cannot be read: " + cause(errno);
        return ReadResult::unreadable;
    }
    // The kind again, of what was opened: the name may have changed hands.
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) {
        reason = "cannot be read: " + cause(errno);
    } else if (const char* refused = refused_kind(info.st_mode); refused != nullptr) {
        reason = refused;
        ok = false;
    } else if (S_ISFIFO(info.st_mode) && wait != 0) {
        reason = "changed from a file to a FIFO while being opened";
        ok = false;
    }
    ok = ok && read_to_end(fd, max_bytes, text, reason);
    ::close(fd);
    return ok ? ReadResult::read : ReadResult::unreadable;
}

bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void (*before_rename)() = nullptr;

namespace {

// The temporary file of the write under way, for the signal handler: its
// name, laid down before the file is made, and whether the file is there.
std::array<char, PATH_MAX> pending_name{};
volatile std::sig_atomic_t pending = 0;
constexpr std::array<int, 3> cleaned_signals = {SIGINT, SIGTERM, SIGHUP};

// Removes the temporary file and ends the process by the signal, as it would
// have ended without the handler: SA_RESETHAND has put the default action
// back, and the signal raised again, blocked while the handler runs, is
// delivered as it returns. Only async-signal-safe calls.
extern "C" void remove_pending(int signal_number) {
    const int saved = errno;
    if (pending != 0) ::unlink(pending_name.data());
    pending = 0;
    ::raise(signal_number);
    errno = saved;
}

// While it lives, SIGINT, SIGTERM and SIGHUP remove the temporary file named
// in pending_name, when pending says it is there. A signal the process
// ignores or handles itself is left to it.
class PendingRemoval {
  public:
    explicit PendingRemoval(const std::string& temporary) {
        if (temporary.size() >= pending_name.size()) return;  // too long to be made anyway
        std::memcpy(pending_name.data(), temporary.c_str(), temporary.size() + 1);
        struct sigaction action {};
        action.sa_handler = remove_pending;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (const int s : cleaned_signals) sigaddset(&action.sa_mask, s);
        for (std::size_t k = 0; k < cleaned_signals.size(); ++k) {
            struct sigaction old {};
            if (::sigaction(cleaned_signals[k], nullptr, &old) != 0) continue;
            if (old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO) != 0) continue;
            installed_[k] = ::sigaction(cleaned_signals[k], &action, &old_[k]) == 0;
        }
        armed_ = true;
    }
    // Made the file at pending_name: from now on a signal removes it. The
    // signals wait while the file is made and marked, so that none comes
    // between the two.
    template <typename Make>
    int make(Make make_file) {
        sigset_t blocked, before;
        sigemptyset(&blocked);
        for (const int s : cleaned_signals) sigaddset(&blocked, s);
        ::sigprocmask(SIG_BLOCK, &blocked, &before);
        const int fd = make_file();
        const int saved = errno;
        if (fd >= 0 && armed_) pending = 1;
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        errno = saved;
        return fd;
    }
    // The file is renamed or removed: the signals act as before.
    ~PendingRemoval() {
        sigset_t blocked, before;
        sigemptyset(&blocked);
        for (const int s : cleaned_signals) sigaddset(&blocked, s);
        ::sigprocmask(SIG_BLOCK, &blocked, &before);
        pending = 0;
        for (std::size_t k = 0; k < cleaned_signals.size(); ++k) {
            if (installed_[k]) ::sigaction(cleaned_signals[k], &old_[k], nullptr);
        }
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    PendingRemoval(const PendingRemoval&) = delete;
    PendingRemoval& operator=(const PendingRemoval&) = delete;

  private:
    bool armed_ = false;
    std::array<bool, cleaned_signals.size()> installed_{};
    std::array<struct sigaction, cleaned_signals.size()> old_{};
};

// The folder part of path, as a message names it.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why no temporary file could be made beside path (error_number from open),
// saying what failed: the folder is not there, or takes no new file.
std::string no_temporary(const std::string& path, bool replacing, int error_number) {
    const std::string folder = folder_of(path);
    const std::string named = path.find('/') == std::string::npos
                                  ? std::string("the current folder")
                                  : "its folder " + quoted(folder, 200);
    struct stat info {};
    if (!replacing && ::stat(folder.c_str(), &info) != 0) {
        const int why = errno;
        return why == ENOENT ? named + " does not exist"
                             : named + " cannot be reached (" + cause(why) + ")";
    }
    if (!replacing && !S_ISDIR(info.st_mode)) return quoted(folder, 200) + " is not a folder";
    // The file is written beside itself and renamed over the old one, so its
    // folder must take a new file: the kernel's word for a folder that takes
    // none (ENOENT in /proc) says no more than that.
    std::string said = named + " takes no new file";
    if (replacing) said += ", which replacing the file needs";
    if (error_number != ENOENT) said += " (" + cause(error_number) + ")";
    return said;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    const bool a_is = ::stat(a.c_str(), &first) == 0, b_is = ::stat(b.c_str(), &second) == 0;
    if (a_is || b_is) {
        return a_is && b_is && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    // Neither is there yet: one name in one folder, however the folder is named.
    const std::size_t slash_a = a.rfind('/'), slash_b = b.rfind('/');
    const std::string name_a = slash_a == std::string::npos ? a : a.substr(slash_a + 1);
    const std::string name_b = slash_b == std::string::npos ? b : b.substr(slash_b + 1);
    return !name_a.empty() && name_a == name_b && ::stat(folder_of(a).c_str(), &first) == 0 &&
           ::stat(folder_of(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool write_whole_file(const std::string& path, std::string_view bytes, std::string& error) {
    const std::string cannot = "cannot write " + quoted(path, 200) + ": ";
    if (path.empty()) {
        error = "cannot write a file with an empty name";
        return false;
    }
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error = cannot + "it is a directory";
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or FIFO: written in place, as a shell's > would.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        const bool ok = fd >= 0 && write_all(fd, bytes);
        const int saved = errno;
        if (fd >= 0 && ::close(fd) != 0 && ok) {
            error = cannot + cause(errno);
            return false;
        }
        if (!ok) error = cannot + cause(saved);
        return ok;
    }
    const std::string temporary = temporary_name(path);
    PendingRemoval removal(temporary);
    const int fd = removal.make([&] {
        return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
    });
    if (fd < 0) {
        const int saved = errno;
        error = cannot + (saved == EEXIST || saved == ENAMETOOLONG || saved == ELOOP
                              ? "no file can be created in its folder (" + cause(saved) + ")"
                              : no_temporary(path, exists, saved));
        return false;
    }
    bool ok = write_all(fd, bytes);
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && before_rename != nullptr) before_rename();
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = cannot + cause(saved);
    }
    return ok;
}

namespace {

// The escaped text without its cut note; whether it was cut.
std::string escape(std::string_view text, std::size_t max_bytes, bool& cut) {
    std::string out;
    const std::size_t shown = text.size() > max_bytes ? max_bytes : text.size();
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 126 || c == '\\' || c == '\'') {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    cut = shown < text.size();
    return out;
}

std::string cut_note(std::string_view text) {
    return "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

std::string escaped(std::string_view text, std::size_t max_bytes) {
    bool cut = false;
    std::string out = escape(text, max_bytes, cut);
    return cut ? out + cut_note(text) : out;
}

std::string quoted(std::string_view text, std::size_t max_bytes) {
    bool cut = false;
    std::string out = "'";  // (not "'" + a temporary: GCC 12 warns of a false -Wrestrict there)
    out += escape(text, max_bytes, cut);
    out += '\'';
    return cut ? out + cut_note(text) : out;
}

std::string shell_quoted(std::string_view text) {
    bool plain = !text.empty(), printable = true;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 126) printable = false;
        if (c == 0 || (!std::isalnum(c) && std::strchr("/._-+,:=@%", c) == nullptr)) plain = false;
    }
    if (plain) return std::string(text);
    std::string out;
    if (printable) {
        out = "'";
        for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }
    out = "$'";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 126 || c == '\'' || c == '\\') {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

std::string first_lines(const std::vector<std::string>& lines, std::size_t keep,
                        const std::string& prefix) {
    std::string out;
    for (std::size_t i = 0; i < lines.size() && i < keep; ++i) out += lines[i] + '\n';
    if (lines.size() > keep)
        out += prefix + "and " + std::to_string(lines.size() - keep) + " more\n";
    return out;
}

}  // namespace common

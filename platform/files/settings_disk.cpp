// The settings file on the disk. Reading takes only a regular file (or what
// a link names), never waits on a pipe or a device, and stops after a
// bounded prefix. A save replaces the file that a link names, and only once
// the new content is safely on disk, through a temporary file of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/files.h"

namespace {

std::string cause(int error, const std::string& name) {
    if (error == ENOSPC) return "Disk full";
    // A write past `ulimit -f`; strerror's "File too large" would read as
    // the reader's own complaint about the file.
    if (error == EFBIG) return "File size limit exceeded";
    return std::string(std::strerror(error)) + ": " + name;
}

// "" for a regular file, else why it is not one.
std::string kind_error(const struct stat& info, const std::string& name) {
    if (S_ISREG(info.st_mode)) return "";
    if (S_ISDIR(info.st_mode)) return cause(EISDIR, name);
    return "Not a regular file: " + name;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

SettingsRead read_from_disk(const std::string& name) {
    SettingsRead out;
    // Looked at before it is opened: opening a pipe or a device can wait or
    // do things of its own.
    struct stat info{};
    if (stat(name.c_str(), &info) != 0) {
        const int error = errno;
        struct stat link{};
        // `ls` shows a link to nothing: "File not found" would look wrong.
        if (error == ENOENT && lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            out.error = "Broken link: " + name;
        else
            out.error = error == ENOENT ? "File not found" : cause(error, name);
        return out;
    }
    if (out.error = kind_error(info, name); !out.error.empty()) return out;

    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno == ENOENT ? "File not found" : cause(errno, name);
        return out;
    }
    // It may have been swapped for something else in between.
    if (fstat(fd, &info) != 0) out.error = cause(errno, name);
    else out.error = kind_error(info, name);

    // One byte past the limit tells whether the file goes on. The size is
    // only a first guess (a file may grow, or say 0 and hold more).
    constexpr std::size_t kMost = kSettingsReadLimit + 1;
    const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    out.bytes.resize(std::min(size + 1, kMost));
    std::size_t got = 0;
    while (out.error.empty() && got < kMost) {
        if (got == out.bytes.size()) out.bytes.resize(std::min(2 * got, kMost));
        const ssize_t n = read(fd, out.bytes.data() + got, out.bytes.size() - got);
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (n == 0) break;
        else if (errno != EINTR) out.error = cause(errno, name);
    }
    close(fd);
    if (!out.error.empty()) got = 0;
    out.cut = got > kSettingsReadLimit;
    out.bytes.resize(std::min(got, kSettingsReadLimit));
    return out;
}

// Where a save must land: the file at the end of a chain of links, so that
// the links stay and the file they name gets the new content.
std::string follow_links(const std::string& name, std::string& error) {
    std::string path = name;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info{};
        if (lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) error = cause(errno, name);
            return path;  // a link to nothing yet: the save creates its target
        }
        if (!S_ISLNK(info.st_mode)) return path;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            error = cause(n < 0 ? errno : ENAMETOOLONG, name);
            return path;
        }
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' || path.find('/') == std::string::npos ? target : folder_of(path) + target;
    }
    error = cause(ELOOP, name);
    return path;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR) return false;
        else if (n == 0) { errno = EIO; return false; }
    }
    return true;
}

// So that the rename itself survives a power cut; nothing to report if not.
void sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

std::string write_to_disk(const std::string& name, const std::string& bytes) {
    std::string error;
    const std::string target = follow_links(name, error);
    if (!error.empty()) return error;

    // A file the user may not write stays as it is, although the folder
    // would let a rename replace it.
    mode_t mode = 0;
    struct stat old{};
    const bool replacing = lstat(target.c_str(), &old) == 0;
    if (replacing) {
        if (error = kind_error(old, name); !error.empty()) return error;
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return cause(errno, name);
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0644 & ~mask;
    }

    // A name of our own, made exclusively: nothing that stands beside the
    // file (a link, a pipe, an old leftover) is followed, opened or removed.
    std::string temp = target + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return cause(errno, name);
    fchmod(fd, mode);

    int failure = 0;
    if (!write_all(fd, bytes)) failure = errno;
    else if (fsync(fd) != 0 && errno != EINVAL) failure = errno;
    if (close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && rename(temp.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) {
        unlink(temp.c_str());  // ours, and only ours
        return cause(failure, name);
    }
    sync_folder(folder_of(target));
    return "";
}

}  // namespace

const SettingsDisk real_settings_disk = {read_from_disk, write_to_disk};

#include "platform/files/player_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/files/fatal_report.h"
#include "platform/machine/build_info.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "STRANDOR.CFG";

// The folders this start made, parents first: a failed start takes them away
// again, so that it leaves the disk as it found it.
using MadeFolders = std::vector<std::string>;

[[noreturn]] void fail(int error, const std::string& path, const MadeFolders& made, std::source_location where) {
    // rmdir takes only an empty folder: one that another start has filled since stays.
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) rmdir(folder->c_str());
    fatal_report(std::string(std::strerror(error)) + ": " + path, where);
}

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// Parents first. Folders that are there already keep their mode.
void make_folders(const std::string& folder, MadeFolders& made, std::source_location where) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) == 0) made.push_back(part);
        else if (errno != EEXIST) fail(errno, part, made, where);
        if (slash == std::string::npos) return;
    }
}

std::string read_whole(const std::string& path, const MadeFolders& made, std::source_location where) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(errno, path, made, where);
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
    const int error = got < 0 ? errno : 0;
    close(fd);
    if (error) fail(error, path, made, where);
    return bytes;
}

// 0 or why the bytes did not all reach the disk.
int write_whole(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put > 0) done += static_cast<std::size_t>(put);
        else if (put == 0) return EIO;
        else if (errno != EINTR) return errno;
    }
    return fsync(fd) != 0 && errno != EINVAL ? errno : 0;
}

// Gives the copy at `temp` the settings file's name unless something holds
// the name already: 0 when it took the name, EEXIST when it stands, or why not.
// `temp` is gone either way.
int name_without_replacing(const std::string& temp) {
    int error = link(temp.c_str(), kFileName) == 0 ? 0 : errno;
#ifdef RENAME_NOREPLACE
    // A file system without hard links may still rename without replacing.
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, kFileName, RENAME_NOREPLACE) == 0) return 0;
        error = errno;
    }
#endif
    unlink(temp.c_str());
    return error;
}

// Into the working folder, as a new file only: whatever stands under the name
// already, a stray link included, is the player's and stays as it is. The copy
// is whole before it takes the name, so a second start at the same moment
// never reads it half written, and a start killed on the way leaves no empty
// settings file for every later start.
void copy_if_missing(const std::string& shipped, const std::string& folder, const MadeFolders& made,
                     std::source_location where) {
    struct stat info{};
    if (lstat(kFileName, &info) == 0) return;
    const std::string bytes = read_whole(shipped, made, where);
    const std::string target = folder + "/" + kFileName;
    std::string temp = std::string(kFileName) + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) fail(errno, target, made, where);
    const mode_t mask = umask(0);
    umask(mask);
    int error = fchmod(fd, 0644 & ~mask) != 0 ? errno : write_whole(fd, bytes);
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0) error = name_without_replacing(temp);
    else unlink(temp.c_str());  // ours, and only half written
    if (error == EEXIST) return;  // a second start got there first
    if (error != 0) fail(error, target, made, where);
}

}  // namespace

std::string player_folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Relative paths are invalid there and are to be ignored.
    if (data && data[0] == '/') return (fs::path(data) / "strandor").string();
    const std::string home = home_folder();
    return home.empty() ? "" : (fs::path(home) / ".local/share/strandor").string();
}

std::string shipped_settings_beside(const std::string& program) {
    const fs::path path = (fs::path(program).parent_path() / kDataFromProgram / kFileName).lexically_normal();
    std::error_code error;
    return fs::is_regular_file(path, error) ? path.string() : "";
}

std::string shipped_settings() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::string beside = shipped_settings_beside(program.string());
        if (!beside.empty()) return beside;
    }
    return std::string(kDataFolder) + "/" + kFileName;
}

void enter_folder(const std::string& given, const std::string& shipped, std::source_location where) {
    // Whole, so that the folders made are still found once the working folder has changed.
    std::error_code unknown;
    const fs::path whole = fs::absolute(given, unknown);
    const std::string folder = unknown ? given : whole.string();
    MadeFolders made;
    make_folders(folder, made, where);
    if (chdir(folder.c_str()) != 0) fail(errno, folder, made, where);
    copy_if_missing(shipped, folder, made, where);
}

void enter_player_folder(std::source_location where) {
    const std::string folder = player_folder();
    if (folder.empty()) fatal_report("No home folder: set HOME or XDG_DATA_HOME", where);
    enter_folder(folder, shipped_settings(), where);
}


// STRANDOR.CFG as whatever a hostile or careless user leaves there: each
// load and save runs in a child process under an alarm (a hang fails the
// case instead of the test program), and afterwards every file in the
// folder is compared byte for byte with what must be there.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "state/settings_file.h"
#include "state/state.h"
#include "support/in_child.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Folder = std::map<std::string, std::string>;

// The mask drops the file type bits that `st_mode` also carries, so a regular file's 0100640
// prints as "0640"; four digits and the terminator fit the buffer.
std::string octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

// Every entry under the folder: a file's mode and bytes (size and change
// time for a huge one), a link's target, or what else it is.
Folder snapshot(const fs::path& folder) {
    Folder out;
    // The iterator does not descend through links to folders by default, so a link is listed once,
    // as itself. The top folder is not listed either, so its own mode never enters a comparison.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        struct stat info{};
        // `lstat` describes the link and not its target; with `stat`, a link to a file would look
        // like the file, and a broken one could not be described.
        lstat(entry.path().c_str(), &info);
        if (S_ISLNK(info.st_mode)) {
            out[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (S_ISREG(info.st_mode) && info.st_size <= 65536) {
            // Only regular files are opened here: opening a pipe that has no writer would block
            // the test program itself.
            std::ifstream in(entry.path(), std::ios::binary);
            out[name] = "file " + octal(info.st_mode) + " " +
                        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else if (S_ISREG(info.st_mode)) {
            // Comparing by size and change time avoids reading 2 GB for each snapshot; a rewrite
            // that kept the size would still move the time.
            out[name] = "file " + octal(info.st_mode) + " of " + std::to_string(info.st_size) + " bytes, changed at " +
                        std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        } else {
            // Sockets fall under "other"; for pipes and sockets only the kind is compared, not the
            // mode.
            out[name] = S_ISDIR(info.st_mode) ? "folder " + octal(info.st_mode) : S_ISFIFO(info.st_mode) ? "pipe" : "other";
        }
    }
    return out;
}

// The first line of the fatal report that `operation` ended with, or "".
std::string report_of(const std::function<void()>& operation) {
    headless::reset();
    headless::quiet_fatal_reports();
    try {
        operation();
    } catch (const headless::ProgramEnd& end) {
        // The end of the program arrives here as an exception, so the caller can go on and look at
        // the report. A fatal end with status 0 gets a prefix that no expected outcome has, and so
        // fails the case.
        const std::string& text = headless::fatal_text();
        return (end.status == 0 ? "status 0: " : "") + text.substr(0, text.find('\n'));
    }
    // The operation returned normally, which the callers take as success.
    return "";
}

// Builds the expected file: the numbers 1 to 47 in twelve lines of 4, 7, eight times 3, and twice
// 6 numbers, with commas between them and CR LF after each line. As no number repeats, a swapped
// or skipped field shows in the bytes.
std::string canonical_file() {
    std::string text;
    int n = 1;
    for (int count : {4, 7, 3, 3, 3, 3, 3, 3, 3, 3, 6, 6}) {
        for (int i = 1; i <= count; ++i) text += std::to_string(n++) + (i == count ? "\r\n" : ",");
    }
    return text;
}

// The ASSERT macros need a function returning void, and a failure leaves only this helper, not the
// test that called it.
void make_fifo(const char* name) { ASSERT_EQ(mkfifo(name, 0644), 0); }

// Binding is what creates the entry in the folder, and closing the descriptor does not remove it,
// so a socket with nobody behind it stays for the load to find. The name is relative to the
// current folder, which keeps it within the short `sun_path` however long the temporary folder's
// path is.
void make_socket(const char* name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

// The temporary stream is closed at the end of its statement, so `start` is on file before
// `truncate` extends it. The added part reads as zero bytes and takes no disk blocks where the
// file system supports sparse files.
void make_huge(const char* name, const std::string& start, off_t size) {
    std::ofstream(name, std::ios::binary) << start;
    ASSERT_EQ(truncate(name, size), 0);
}

// The operand is widened before the shift: 2 << 30 is 2147483648, one more than a 32-bit int
// holds.
constexpr off_t kTwoGigabytes = off_t{2} << 30;

}  // namespace

using SettingsFileKindsTest = TempFolderTest;

TEST_F(SettingsFileKindsTest, LoadTakesOnlyRegularFilesAndStopsSoonOnHugeOnes) {
    const std::string canonical = canonical_file();
    std::string twenty_zeros;
    // The doubled backslash makes this the four visible characters \x00, the way the report spells
    // a zero byte; the report is expected to quote twenty of them and then "...".
    for (int i = 0; i < 20; ++i) twenty_zeros += "\\x00";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string outcome;  // "loaded", or the report's first line
    };
    const Case cases[] = {
        {"a regular file", [&] { write_file(canonical); }, "loaded"},
        {"a link to a regular file", [&] {
             // A relative link target is resolved from the folder holding the link, so this one
             // leads into "dot" below the test folder.
             fs::create_directory("dot");
             write_file(canonical, "dot/strandor.cfg");
             fs::create_symlink("dot/strandor.cfg", kSettingsFileName);
         }, "loaded"},
        {"no file", [] {}, "File not found"},
        {"a link to nothing", [] { fs::create_symlink("gone.cfg", kSettingsFileName); },
         "Broken link: STRANDOR.CFG"},
        {"a link to itself", [] { fs::create_symlink(kSettingsFileName, kSettingsFileName); },
         "Too many levels of symbolic links: STRANDOR.CFG"},
        {"a pipe", [] { make_fifo(kSettingsFileName); }, "Not a regular file: STRANDOR.CFG"},
        {"a link to an endless device", [] { fs::create_symlink("/dev/zero", kSettingsFileName); },
         "Not a regular file: STRANDOR.CFG"},
        {"a socket", [] { make_socket(kSettingsFileName); }, "Not a regular file: STRANDOR.CFG"},
        {"a directory", [] { fs::create_directory(kSettingsFileName); }, "Is a directory: STRANDOR.CFG"},
        {"2 GB of zero bytes", [] { make_huge(kSettingsFileName, "", kTwoGigabytes); },
         "Bad number \"" + twenty_zeros + "...\" in line 1 of STRANDOR.CFG"},
        {"the numbers, then 2 GB more", [&] { make_huge(kSettingsFileName, canonical, kTwoGigabytes); }, "loaded"},
        {"more blanks than are ever read", [&] { write_file(std::string(3 << 20, ' ') + canonical); },
         "File too large: STRANDOR.CFG"},
        {"more line ends than are ever read", [&] { write_file(std::string(3 << 20, '\n') + canonical); },
         "File too large: STRANDOR.CFG"},
        {"a number of a million digits", [&] { write_file(std::string(1'000'000, '1') + "," + canonical); },
         "Overflow"},
        // Judged at once: the digits run on past all that is ever read.
        {"a number longer than what is read", [&] { write_file(std::string(3 << 20, '1') + "," + canonical); },
         "Overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        // Entering the folder again is needed for every case: the one just removed was the current
        // folder, and the relative names used by `prepare` would have nowhere to go.
        fs::current_path(folder_);
        c.prepare();
        const Folder before = snapshot(folder_);
        // The child inherits the current folder and hands back a string; the settings it loads
        // stay in its own copy of `game`.
        const std::string outcome = in_child(false, [] {
            std::string error = report_of([] { load_settings(); });
            if (!error.empty()) return error;
            // The first and last of the 47 numbers stand for the rest: a number lost or read twice
            // on the way would shift what reaches `track_enabled[12]`.
            return std::string(game.settings.cycle_mode[1] == 1 && game.settings.track_enabled[12] == 47
                                   ? "loaded" : "loaded the wrong numbers");
        });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(snapshot(folder_), before) << "reading changed the folder";
    }
}

TEST_F(SettingsFileKindsTest, SaveReplacesOnlyWhatItMayAndLeavesNothingBehind) {
    const std::string canonical = canonical_file();
    // With a fixed mask, a newly created file can be expected to have mode 0644 whatever mask the
    // tests were started with. Children inherit it, and the last line of the test puts the old one
    // back.
    const mode_t mask = umask(022);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string saved_to;   // the file that must get the new bytes, "" for none
        std::string outcome;    // "" or the report's first line
        bool unprivileged = false;
        bool file_size_limit = false;
        bool links_at_pid_names = false;  // made by the saving process, at names of its process id
    };
    // Mode 0640 differs from the 0644 of a new file, so a save that forgets to carry the mode over
    // is noticed.
    const auto old_settings = [](const char* name = kSettingsFileName) {
        write_file("1,2,3\r\n", name);
        fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    };
    const auto dot = [&](const char* name) {
        fs::create_directory("dot");
        old_settings(name);
    };
    const Case cases[] = {
        {"a plain file", [&] { old_settings(); }, kSettingsFileName, ""},
        {"no file yet", [] {}, kSettingsFileName, ""},
        {"a link to a file kept elsewhere", [&] {
             dot("dot/strandor.cfg");
             fs::create_symlink("dot/strandor.cfg", kSettingsFileName);
         }, "dot/strandor.cfg", ""},
        {"a link to a link, by full path", [&] {
             // The chain runs from the settings name by absolute path to dot/link.cfg, and from
             // there by the relative target "strandor.cfg" to dot/strandor.cfg. That last step
             // must be resolved from "dot", not from the current folder, and both links must
             // survive the save.
             dot("dot/strandor.cfg");
             fs::create_symlink("strandor.cfg", "dot/link.cfg");
             fs::create_symlink(folder_ / "dot/link.cfg", kSettingsFileName);
         }, "dot/strandor.cfg", ""},
        {"a link to a file not made yet", [] {
             // Loading through a broken link is an error, but saving through one creates its
             // target and keeps the link.
             fs::create_directory("dot");
             fs::create_symlink("dot/new.cfg", kSettingsFileName);
         }, "dot/new.cfg", ""},
        {"leftovers at temporary-looking names", [&] {
             old_settings();
             write_file("left over", "STRANDOR.CFG.new");
             write_file("left over", "STRANDOR.CFG.a1B2c3");
         }, kSettingsFileName, ""},
        {"a link at a temporary-looking name", [&] {
             old_settings();
             write_file("not the settings", "victim.txt");
             fs::create_symlink("victim.txt", "STRANDOR.CFG.new");
         }, kSettingsFileName, ""},
        // A temporary file named after the process must still be made
        // exclusively: the names are easy to guess.
        {"links at names of the process id", [&] {
             old_settings();
             write_file("not the settings", "victim.txt");
         }, kSettingsFileName, "", false, false, true},
        {"a pipe at a temporary-looking name", [&] {
             // Opening this pipe for writing would block, since nobody reads it; the child's alarm
             // would then end the case.
             old_settings();
             make_fifo("STRANDOR.CFG.new");
         }, kSettingsFileName, ""},
        {"a read-only file", [&] {
             old_settings();
             fs::permissions(kSettingsFileName, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             fs::permissions(".", fs::perms::all);  // the folder alone would let a rename replace it
         }, "", "Permission denied: STRANDOR.CFG", true},
        {"a read-only folder", [&] {
             // The reverse of the case before: anyone may write the file, but the folder takes no
             // new entries. The save is expected to refuse and leave the old bytes, not to fall
             // back on writing in place.
             old_settings();
             fs::permissions(kSettingsFileName, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                    fs::perms::group_write | fs::perms::others_read |
                                                    fs::perms::others_write);
             fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         }, "", "Permission denied: STRANDOR.CFG", true},
        // As on a full disk: the write fails part way, here at `ulimit -f`.
        // Only the save's own temporary file goes, not one that merely looks like it.
        {"a write past the file size limit", [&] {
             old_settings();
             write_file("left over", "STRANDOR.CFG.new");
         }, "", "File size limit exceeded", false, true},
        {"a directory", [] { fs::create_directory(kSettingsFileName); }, "", "Is a directory: STRANDOR.CFG"},
        {"a pipe", [] { make_fifo(kSettingsFileName); }, "", "Not a regular file: STRANDOR.CFG"},
        {"a link to a device", [] { fs::create_symlink("/dev/full", kSettingsFileName); }, "",
         "Not a regular file: STRANDOR.CFG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::permissions(folder_, fs::perms::owner_all);
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        fs::current_path(folder_);
        c.prepare();
        // Taken after `prepare` and altered only at `saved_to`, so a forgotten temporary file, a
        // replaced link or a changed bystander makes the final comparison fail. When `saved_to` is
        // empty, nothing at all may change.
        Folder expected = snapshot(folder_);
        if (!c.saved_to.empty()) {
            // The mode of the file replaced is kept.
            struct stat old{};
            // The mode has to be read before the save replaces the file; 0644 applies where there
            // is none yet.
            const unsigned mode = stat(c.saved_to.c_str(), &old) == 0 ? old.st_mode : 0644;
            expected[c.saved_to] = "file " + octal(mode) + " " + canonical;
        }
        const bool limit = c.file_size_limit, pid_links = c.links_at_pid_names;
        const std::string outcome = in_child(c.unprivileged, [limit, pid_links] {
            int n = 1;
            GameSettings& s = game.settings;
            // The fields are filled in the order in which the file lists them, so that the save
            // must produce `canonical`: these eleven get 1 to 11, the first two lines.
            for (i16* f : {&s.cycle_mode[1], &s.cycle_mode[2], &s.cycle_mode[3], &s.cycle_mode[4], &s.speed_delay,
                           &s.round_count, &s.sound_on, &s.walls_on, &s.self_hit_on, &s.marker_on, &s.grid_on})
                *f = static_cast<i16>(n++);
            // Each slot takes three numbers in a row, one line of the file: slot 1 gets 12, 13, 14
            // and slot 8 gets 33, 34, 35. The tracks then take 36 to 47.
            for (int k = 1; k <= 8; ++k)
                for (i16* f : {&s.slot_red[k], &s.slot_green[k], &s.slot_blue[k]}) *f = static_cast<i16>(n++);
            for (int t = 1; t <= 12; ++t) s.track_enabled[t] = static_cast<i16>(n++);
            if (limit) {
                // By default this signal would kill the child at the limit; ignored, it lets the
                // write fail with an error that the save can report. The full text is 144 bytes,
                // so 16 bytes cut it off part way.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit tiny{16, 16};
                setrlimit(RLIMIT_FSIZE, &tiny);
            }
            std::vector<std::string> links;
            // The links are made here because only the child knows its process id; for process
            // 1234, ".tmp%d" gives STRANDOR.CFG.tmp1234.
            for (const char* form : {".%d", "%d", ".tmp%d", ".tmp.%d", ".%d.tmp", ".new.%d"}) {
                if (!pid_links) break;
                char suffix[32];
                std::snprintf(suffix, sizeof suffix, form, static_cast<int>(getpid()));
                links.push_back(kSettingsFileName + std::string(suffix));
                fs::create_symlink("victim.txt", links.back());
            }
            std::string report = report_of([] { save_settings(); });
            for (const std::string& link : links) {
                std::error_code not_a_link;
                // On a missing entry or one that is no longer a link, this overload returns an
                // empty path instead of throwing, so either change is added to the report and
                // fails the case.
                if (fs::read_symlink(link, not_a_link) != "victim.txt") report += "; the link " + link + " went";
                // Removes the link itself, not its target, because the parent's expected snapshot
                // knows nothing of these names; victim.txt stays and is compared there.
                fs::remove(link, not_a_link);
            }
            return report;
        });
        EXPECT_EQ(outcome, c.outcome);
        // A case may have left the folder read-only; it is opened up again for the snapshot and
        // for the removal that starts the next case.
        fs::permissions(folder_, fs::perms::owner_all);
        EXPECT_EQ(snapshot(folder_), expected);
    }
    umask(mask);
}

/*
 * Builds candidate paths, one from a program's location and one from the build-time data folder,
 * and lets a path out only once index.html is found in it as a regular file.
 */
#include "platform/files/site_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/machine/build_info.h"

namespace fs = std::filesystem;

namespace {

// A folder counts only with the page in it: a half-removed install serves nothing.
std::string if_page_in(const fs::path& folder) {
    std::error_code error;
    return fs::is_regular_file(folder / "index.html", error) ? folder.string() : "";
}

}  // namespace

std::string site_folder_beside(const std::string& program) {
    return if_page_in((fs::path(program).parent_path() / kDataFromProgram / "web").lexically_normal());
}

std::string installed_site_folder() {
    std::error_code error;
    // When the link cannot be read, only the build-time folder is tried.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::string beside = site_folder_beside(program.string());
        if (!beside.empty()) return beside;
    }
    return if_page_in(fs::path(kDataFolder) / "web");
}

/*
 * Decides how the window gets its picture from the driver name the user gave and, when there is
 * none, from whether GPU device nodes exist. gpu_device_present only reads folder entries and
 * opens no device.
 */
#include "platform/present/present_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

bool has_entry_starting(const std::filesystem::path& folder, std::string_view prefix) {
    std::error_code error;
    // A folder that cannot be opened gives an empty range instead of throwing, and so counts as no
    // device.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // A digit must follow the prefix: nvidia0 counts, nvidiactl does not.
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            std::isdigit(static_cast<unsigned char>(name[prefix.size()])))
            return true;
    }
    return false;
}

// The four-iterator equal also compares lengths, so a mere prefix does not match.
bool same_word(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

bool gpu_device_present(const std::string& dev) {
    const std::filesystem::path root(dev);
    return has_entry_starting(root / "dri", "renderD") || has_entry_starting(root / "dri", "card") ||
           has_entry_starting(root, "nvidia");
}

PresentPath choose_present_path(std::string_view render_driver, bool gpu_device) {
    if (same_word(render_driver, "software")) return PresentPath::WindowSurface;
    if (!render_driver.empty()) return PresentPath::Renderer;
    return gpu_device ? PresentPath::RendererOnGpu : PresentPath::WindowSurface;
}

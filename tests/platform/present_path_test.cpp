/*
 * Checks two decisions: whether a device folder shows a GPU, and which present path follows from
 * the user's request and that answer. The first test builds a throwaway folder for each case and
 * passes its path to gpu_device_present. The second gives choose_present_path plain values, so it
 * needs no folder.
 */
#include "platform/present/present_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A stand-in for /dev holding empty files of the given names.
struct Folder {
    std::filesystem::path root;
    explicit Folder(const std::vector<std::string>& files) {
        std::string pattern = (std::filesystem::temp_directory_path() / "strandor-dev-XXXXXX").string();
        // mkdtemp fills in the six X's in place, so pattern must be writable and holds the real
        // path only after this call.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const std::string& f : files) {
            // An ofstream creates no directories, so the parent of a name like "dri/card0" has to
            // exist first. For a plain name the parent is root, which is already there.
            std::filesystem::create_directories((root / f).parent_path());
            std::ofstream{root / f};
        }
    }
    ~Folder() { std::filesystem::remove_all(root); }
};

}  // namespace

TEST(PresentPathTest, GpuDevicesAreTheirNodes) {
    struct Case {
        std::vector<std::string> files;
        bool gpu;
    };
    const Case cases[] = {
        {{}, false},
        {{"null", "tty0", "fb0"}, false},
        {{"dri/renderD128"}, true},
        {{"dri/card0"}, true},
        {{"dri/by-path/pci-0000:00:02.0-card"}, false},
        {{"nvidia0", "nvidiactl"}, true},
        {{"nvidiactl", "nvidia-modeset"}, false},  // the driver loaded, no card
    };
    for (const Case& c : cases) {
        const Folder dev(c.files);
        EXPECT_EQ(gpu_device_present(dev.root.string()), c.gpu) << (c.files.empty() ? "nothing" : c.files[0]);
    }
    // A folder that does not exist counts as no GPU and must not end in an exception.
    EXPECT_FALSE(gpu_device_present("/no/such/folder"));
}

TEST(PresentPathTest, TheSurfaceUnlessAGpuOrTheUserSaysOtherwise) {
    struct Case {
        const char* asked;
        bool gpu;
        PresentPath path;
    };
    const Case cases[] = {
        {"", false, PresentPath::WindowSurface},
        {"", true, PresentPath::RendererOnGpu},
        {"software", false, PresentPath::WindowSurface},
        {"software", true, PresentPath::WindowSurface},
        {"Software", true, PresentPath::WindowSurface},
        {"opengl", false, PresentPath::Renderer},
        {"opengles2", true, PresentPath::Renderer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_present_path(c.asked, c.gpu), c.path) << '"' << c.asked << "\" gpu " << c.gpu;
}

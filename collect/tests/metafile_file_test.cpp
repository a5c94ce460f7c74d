#include "collect/metafile_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "collect/platform/common/module_identity.h"
#include "collect/platform/sim/sim_desktop.h"

namespace gathra {
namespace {

struct PathCase {
    const char* library_path;
    const char* metafile_path;
};

constexpr std::array<PathCase, 7> path_cases{{
    // The usual name: the directory that holds the library file.
    {"/usr/lib/libgathra.so.1", "/usr/lib/TEMP01.MET"},
    // The module name in the path: cut at its first occurrence.
    {"/opt/GATHRA.DLL", "/opt/TEMP01.MET"},
    {"/opt/GATHRA/lib/GATHRA.DLL", "/opt/TEMP01.MET"},
    {"C:\\OS2\\DLL\\GATHRA.DLL", "C:\\OS2\\DLL\\TEMP01.MET"},
    // Only the exact letter case cuts.
    {"/opt/Gathra.dll", "/opt/TEMP01.MET"},
    {"/srv/gathra/libgathra.so.1.0.0", "/srv/gathra/TEMP01.MET"},
    // A bare file name: the current directory.
    {"libgathra.so.1", "TEMP01.MET"},
}};

TEST(MetafileFile, PathFromTheLibraryPath) {
    for (const PathCase& c : path_cases)
        EXPECT_EQ(metafile_path_for(c.library_path), c.metafile_path) << c.library_path;
}

TEST(MetafileFile, LocatedThroughTheModule) {
    SimDesktop desktop;
    desktop.set_library_path("/data/GATHRA.DLL");
    EXPECT_EQ(locate_metafile(desktop), std::optional<std::string>("/data/TEMP01.MET"));
    desktop.set_module_loadable(false);
    EXPECT_EQ(locate_metafile(desktop), std::nullopt);
}

// GATHRA_METAFILE_DIR, when set and not empty, names the directory.
TEST(MetafileFile, DirectoryFromTheEnvironment) {
    struct Case {
        const char* directory;
        const char* metafile;
    };
    constexpr Case cases[] = {
        {"/var/tmp", "/var/tmp/TEMP01.MET"},
        {"/var/tmp/", "/var/tmp/TEMP01.MET"},
        {"relative/dir", "relative/dir/TEMP01.MET"},
        {"", "/data/TEMP01.MET"},
    };
    for (const Case& c : cases) {
        SimDesktop desktop;
        desktop.set_library_path("/data/GATHRA.DLL");
        desktop.set_environment("GATHRA_METAFILE_DIR", c.directory);
        EXPECT_EQ(locate_metafile(desktop), std::optional<std::string>(c.metafile)) << c.directory;
    }
}

TEST(MetafileFile, PathBeyondTheLimitTouchesNoFile) {
    SimDesktop desktop;
    desktop.set_library_path("/" + std::string(module_path_size, 'x') + "/libgathra.so.1");
    EXPECT_EQ(locate_metafile(desktop), std::optional<std::string>(""));
}

// Linked into this program, the library's code lies in the program's file.
TEST(MetafileFile, OwnModuleIsTheFileHoldingTheCode) {
    EXPECT_EQ(own_module_path(), std::filesystem::canonical("/proc/self/exe").string());
    SimDesktop desktop;
    EXPECT_EQ(desktop.library_path(), own_module_path());
}

}  // namespace
}  // namespace gathra

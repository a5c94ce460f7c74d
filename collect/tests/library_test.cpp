// The shared library as a host process loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "fake_x_server.h"

namespace {

using ShowCcDialog = std::uint32_t (*)(std::uint32_t, const char*, std::uint32_t);

class LibraryTest : public ::testing::Test {
protected:
    // The simulated desktop keeps its library-wide flags to itself.
    static void SetUpTestSuite() {
        setenv("GATHRA_PLATFORM", "sim", 1);
        handle_ = dlopen(GATHRA_LIBRARY_SONAME_FILE, RTLD_NOW | RTLD_LOCAL);
    }
    static void TearDownTestSuite() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    static void* handle_;
};

void* LibraryTest::handle_ = nullptr;

TEST_F(LibraryTest, LoadsByItsSoname) { ASSERT_NE(handle_, nullptr) << dlerror(); }

TEST_F(LibraryTest, ExportsOnlyTheEntryPoint) {
    ASSERT_NE(handle_, nullptr);
    EXPECT_NE(dlsym(handle_, "SHOWCCDIALOG"), nullptr);
    for (const char* hidden :
         {"_ZN6gathra11SharedFlags4readENS_2pm11LibraryFlagE", "_ZN6gathra16install_platformEPNS_2pm8PlatformE",
          "_ZN6gathra17parse_bitmap_fileESt4spanIKhLm18446744073709551615EE"})
        EXPECT_EQ(dlsym(handle_, hidden), nullptr) << hidden;
}

// Without a desktop the user closes the dialog at once: Done, which deletes
// the metafile beside the library file the loader reports.
TEST_F(LibraryTest, DoneDeletesTheMetafileBesideTheLibraryFile) {
    ASSERT_NE(handle_, nullptr);
    const auto show = reinterpret_cast<ShowCcDialog>(dlsym(handle_, "SHOWCCDIALOG"));
    ASSERT_NE(show, nullptr);
    const std::filesystem::path metafile = std::filesystem::canonical(GATHRA_LIBRARY_FILE).parent_path() / "TEMP01.MET";
    std::ofstream(metafile) << "OLD";
    ASSERT_TRUE(std::filesystem::exists(metafile));
    EXPECT_EQ(show(2, "no such window", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(metafile));
    EXPECT_EQ(show(3, "no such window", 0), 0u);
}

// Without a display the call says so on standard error in one line,
// shows nothing, touches no file and returns 0, within a few seconds: an X
// server that never answers is given up after 3 seconds. The simulated
// desktop is used only when asked for.
struct NoDisplayCase {
    const char* name;
    const char* platform;  // GATHRA_PLATFORM, nullptr unset
    const char* display;   // DISPLAY, nullptr unset; "SILENT" a server that never answers
    const char* report;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

const NoDisplayCase no_display_cases[] = {
    {"DisplayNotSet", nullptr, nullptr, "gathra: cannot open display: DISPLAY is not set\n"},
    {"DeadDisplay", nullptr, ":977", "gathra: cannot open display \":977\"\n"},
    {"X11AskedForOnADeadDisplay", "x11", ":977.0", "gathra: cannot open display \":977.0\"\n"},
    {"ServerThatNeverAnswers", nullptr, "SILENT", "gathra: cannot open display \":SILENT\"\n"},
    {"UnknownPlatform", "wayland", ":977", "gathra: unknown platform \"wayland\" in GATHRA_PLATFORM (sim or x11)\n"},
};

class NoDisplayTest : public LibraryTest, public ::testing::WithParamInterface<NoDisplayCase> {};

TEST_P(NoDisplayTest, ReportsAndReturnsZeroTouchingNoFile) {
    ASSERT_NE(handle_, nullptr);
    const NoDisplayCase& c = GetParam();
    const auto show = reinterpret_cast<ShowCcDialog>(dlsym(handle_, "SHOWCCDIALOG"));
    // Where the library would put TEMP01.MET: a directory of this test's own.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("gathra-library-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    setenv("GATHRA_METAFILE_DIR", directory.c_str(), 1);
    const std::filesystem::path metafile = directory / "TEMP01.MET";
    std::ofstream(metafile) << "OLD";

    const int silent_display = 4500 + static_cast<int>(getpid() % 400);
    std::optional<gathra::test::FakeServer> silent;
    std::string display = c.display == nullptr ? "" : c.display;
    std::string report = c.report;
    if (!GATHRA_LIBRARY_HAS_X11 && std::string(c.name) != "UnknownPlatform")
        report =
            "gathra: this library was built without the X11 desktop; GATHRA_PLATFORM=sim chooses the simulated "
            "one\n";
    if (display == "SILENT") {
        silent.emplace(silent_display, false);
        ASSERT_TRUE(silent->bound());
        display = ":" + std::to_string(silent_display);
        if (GATHRA_LIBRARY_HAS_X11) report.replace(report.find(":SILENT"), 7, display);
    }
    if (c.platform != nullptr)
        setenv("GATHRA_PLATFORM", c.platform, 1);
    else
        unsetenv("GATHRA_PLATFORM");
    if (c.display != nullptr)
        setenv("DISPLAY", display.c_str(), 1);
    else
        unsetenv("DISPLAY");

    const auto start = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStderr();
    const std::uint32_t result = show(2, "Pictor - TALK.PRE", 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    const auto took = std::chrono::steady_clock::now() - start;
    setenv("GATHRA_PLATFORM", "sim", 1);

    EXPECT_EQ(result, 0u);
    EXPECT_EQ(said, report);
    EXPECT_LT(took, std::chrono::seconds(4));
    std::ifstream in(metafile);
    const std::string left((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(left, "OLD") << "the call touched TEMP01.MET";
    unsetenv("GATHRA_METAFILE_DIR");
    std::filesystem::remove_all(directory);
}

// GATHRA_METAFILE_DIR names the directory of TEMP01.MET, for a library
// whose own directory nobody may write.
TEST_F(LibraryTest, MetafileDirectoryFromTheEnvironment) {
    ASSERT_NE(handle_, nullptr);
    const auto show = reinterpret_cast<ShowCcDialog>(dlsym(handle_, "SHOWCCDIALOG"));
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("gathra-metafile-dir-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "TEMP01.MET") << "OLD";
    setenv("GATHRA_METAFILE_DIR", directory.c_str(), 1);
    EXPECT_EQ(show(2, "no such window", 0), 0u);  // Done
    unsetenv("GATHRA_METAFILE_DIR");
    EXPECT_FALSE(std::filesystem::exists(directory / "TEMP01.MET"));
    std::filesystem::remove_all(directory);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoDisplayTest, ::testing::ValuesIn(no_display_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

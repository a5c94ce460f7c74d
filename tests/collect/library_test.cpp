// The shared library as a host process loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace

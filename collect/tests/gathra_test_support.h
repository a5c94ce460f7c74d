// What GATHRA's tests share: a scratch directory that plays the library's
// directory, and a simulated desktop (with library-wide flags of its own)
// installed as the platform of SHOWCCDIALOG.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "collect/platform/sim/sim_host.h"

namespace gathra::test {

inline std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

inline std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A simulated desktop with the library in a scratch directory, installed
// for SHOWCCDIALOG while the fixture lives.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        directory_ = std::filesystem::temp_directory_path() / ("gathra-test-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        desktop_.set_library_path((directory_ / "libgathra.so.1").string());
        previous_ = install_platform(&desktop_);
    }
    void TearDown() override {
        install_platform(previous_);
        std::filesystem::remove_all(directory_);
    }

public:
    std::string directory_name() const { return directory_.string(); }
    std::filesystem::path metafile() const { return directory_ / "TEMP01.MET"; }

    SimDesktop desktop_;
    std::filesystem::path directory_;

private:
    pm::Platform* previous_ = nullptr;
};

}  // namespace gathra::test

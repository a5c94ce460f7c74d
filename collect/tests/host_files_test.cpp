#include "collect/platform/common/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "gathra_test_support.h"

namespace gathra {
namespace {

using test::bytes_of;
using test::read_file;
namespace fs = std::filesystem;

class CreateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = fs::temp_directory_path() / ("gathra-create-file-" + std::to_string(getpid()));
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override {
        umask(saved_umask_);
        fs::remove_all(directory_);
    }

    // The mode of the file at `path` itself (never of what a link names).
    static std::optional<mode_t> own_mode(const fs::path& path) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) return std::nullopt;
        return st.st_mode;
    }

    HostFiles files_;
    fs::path directory_;
    const mode_t saved_umask_ = umask(022);
};

// The picture may be private: whatever the umask lets through, the file is
// readable and writable by the user alone.
TEST_F(CreateFileTest, TheFileIsTheUsersAloneWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0277}}) {
        umask(mask);
        const fs::path file = directory_ / ("TEMP01-" + std::to_string(mask) + ".MET");
        ASSERT_EQ(files_.create_file(file.c_str(), bytes_of("PICTURE")), pm::NO_ERROR) << std::oct << mask;
        const std::optional<mode_t> mode = own_mode(file);
        ASSERT_TRUE(mode) << std::oct << mask;
        EXPECT_TRUE(S_ISREG(*mode)) << std::oct << mask;
        EXPECT_EQ(*mode & 07777, 0600u) << std::oct << mask;
        EXPECT_EQ(read_file(file), std::optional<std::string>("PICTURE"));
    }
}

// A name that exists is never opened: not a file, and not a symbolic link
// another user planted there (to a file of the user's, or to a name not yet
// taken, where the picture would land for the planter to read).
TEST_F(CreateFileTest, ANameThatExistsIsNeverWrittenNorFollowed) {
    const fs::path file = directory_ / "TEMP01.MET";
    const fs::path victim = directory_ / "victim";
    const fs::path elsewhere = directory_ / "elsewhere";
    test::write_file(victim, "THE USER'S OWN");

    test::write_file(file, "OLD");
    EXPECT_EQ(files_.create_file(file.c_str(), bytes_of("NEW")), pm::ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_file(file), std::optional<std::string>("OLD"));
    EXPECT_EQ(files_.last_error_text(), "File exists");

    for (const fs::path& target : {victim, elsewhere}) {
        fs::remove(file);
        fs::create_symlink(target, file);
        EXPECT_EQ(files_.create_file(file.c_str(), bytes_of("NEW")), pm::ERROR_ACCESS_DENIED) << target;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file))) << target;
    }
    EXPECT_EQ(read_file(victim), std::optional<std::string>("THE USER'S OWN"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere)));
}

}  // namespace
}  // namespace gathra

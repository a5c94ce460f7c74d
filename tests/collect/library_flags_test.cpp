#include "collect/platform/common/shared_flags.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "collect/platform/common/process_flags.h"

namespace gathra {
namespace {

using pm::LibraryFlag;

// A process started afresh by SeenFromAProcessStartedAfresh: it writes the
// layout choice into the block it is told of and ends before any test runs.
[[maybe_unused]] const bool fresh_writer = [] {
    if (const char* name = std::getenv("GATHRA_TEST_FLAGS_WRITER")) {
        SharedFlags flags(name);
        flags.write(LibraryFlag::layout_choice, 3);
        _exit(flags.shared() ? 0 : 1);
    }
    return false;
}();

// Each test gets a block of its own, removed afterwards: the library never
// removes one.
class SharedFlagsTest : public ::testing::Test {
protected:
    SharedFlagsTest()
        : name_("/gathra-test-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()),
          flags_(name_) {}
    ~SharedFlagsTest() override { shm_unlink(name_.c_str()); }

    std::string name_;
    SharedFlags flags_;
};

TEST_F(SharedFlagsTest, NamedAndShared) {
    EXPECT_EQ(flags_.name(), name_);
    EXPECT_TRUE(flags_.shared());
}

TEST_F(SharedFlagsTest, TakeReadsAndResets) {
    flags_.write(LibraryFlag::layout_choice, 3);
    EXPECT_EQ(flags_.read(LibraryFlag::layout_choice), 3u);
    EXPECT_EQ(flags_.take(LibraryFlag::layout_choice), 3u);
    EXPECT_EQ(flags_.read(LibraryFlag::layout_choice), 0u);
}

TEST_F(SharedFlagsTest, FlagsAreSeparate) {
    flags_.write(LibraryFlag::rich_text, 1);
    EXPECT_EQ(flags_.read(LibraryFlag::copy_disabled), 0u);
    EXPECT_EQ(flags_.read(LibraryFlag::layout_choice), 0u);
    EXPECT_EQ(flags_.take(LibraryFlag::rich_text), 1u);
}

// A second process sees the first one's flags and the first sees the
// second's: the child writes copy-disabled and checks the parent's layout.
TEST_F(SharedFlagsTest, SeenFromASecondProcess) {
    flags_.write(LibraryFlag::layout_choice, 2);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool saw_parent = flags_.read(LibraryFlag::layout_choice) == 2;
        flags_.write(LibraryFlag::copy_disabled, 1);
        flags_.write(LibraryFlag::rich_text, 7);
        _exit(saw_parent ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not see the parent's layout choice";
    EXPECT_EQ(flags_.take(LibraryFlag::copy_disabled), 1u);
    EXPECT_EQ(flags_.take(LibraryFlag::rich_text), 7u);
}

// A process started afresh (not a copy of this one) opens the same block by
// its name.
TEST_F(SharedFlagsTest, SeenFromAProcessStartedAfresh) {
    flags_.write(LibraryFlag::layout_choice, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("GATHRA_TEST_FLAGS_WRITER", name_.c_str(), 1);
        execl("/proc/self/exe", "gathra_test", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(flags_.take(LibraryFlag::layout_choice), 3u);
}

TEST(ProcessFlags, KeepsEachFlagAndTakesIt) {
    ProcessFlags flags;
    flags.write(LibraryFlag::rich_text, 1);
    flags.write(LibraryFlag::layout_choice, 3);
    EXPECT_EQ(flags.read(LibraryFlag::copy_disabled), 0u);
    EXPECT_EQ(flags.take(LibraryFlag::layout_choice), 3u);
    EXPECT_EQ(flags.read(LibraryFlag::layout_choice), 0u);
    EXPECT_EQ(flags.read(LibraryFlag::rich_text), 1u);
}

}  // namespace
}  // namespace gathra

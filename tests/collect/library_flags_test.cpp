#include "collect/library_flags.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gathra_test_support.h"

namespace gathra {
namespace {

// One flags block per test process (see gathra_test_support.h).
[[maybe_unused]] ::testing::Environment* const shared_flags =
    ::testing::AddGlobalTestEnvironment(new test::SharedFlagsEnvironment);

TEST(LibraryFlags, NamedFromTheEnvironmentAndShared) {
    EXPECT_EQ(shared_flags_name(), std::getenv("GATHRA_SHM_NAME"));
    EXPECT_EQ(shared_flags_name().rfind("/gathra-test-", 0), 0u);
    EXPECT_TRUE(flags_are_shared());
}

TEST(LibraryFlags, TakeReadsAndResets) {
    write_flag(LibraryFlag::layout_choice, 3);
    EXPECT_EQ(read_flag(LibraryFlag::layout_choice), 3u);
    EXPECT_EQ(take_flag(LibraryFlag::layout_choice), 3u);
    EXPECT_EQ(read_flag(LibraryFlag::layout_choice), 0u);
}

TEST(LibraryFlags, FlagsAreSeparate) {
    write_flag(LibraryFlag::rich_text, 1);
    EXPECT_EQ(read_flag(LibraryFlag::copy_disabled), 0u);
    EXPECT_EQ(read_flag(LibraryFlag::layout_choice), 0u);
    take_flag(LibraryFlag::rich_text);
}

// A second process sees the first one's flags and the first sees the
// second's: the child writes copy-disabled and checks the parent's layout.
TEST(LibraryFlags, SeenFromASecondProcess) {
    write_flag(LibraryFlag::layout_choice, 2);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool saw_parent = read_flag(LibraryFlag::layout_choice) == 2;
        write_flag(LibraryFlag::copy_disabled, 1);
        write_flag(LibraryFlag::rich_text, 7);
        _exit(saw_parent ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not see the parent's layout choice";
    EXPECT_EQ(take_flag(LibraryFlag::copy_disabled), 1u);
    EXPECT_EQ(take_flag(LibraryFlag::rich_text), 7u);
    take_flag(LibraryFlag::layout_choice);
}

// A process started afresh (not a copy of this one) maps the same block by name.
TEST(LibraryFlags, SeenFromAProcessStartedAfresh) {
    write_flag(LibraryFlag::layout_choice, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Re-run this test program for just the writer below, with the same block name.
        execl("/proc/self/exe", "gathra_test", "--gtest_filter=LibraryFlagsWriter.*", "--gtest_also_run_disabled_tests",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(take_flag(LibraryFlag::layout_choice), 3u);
}

TEST(LibraryFlagsWriter, DISABLED_WritesLayoutThree) {
    // Run only by SeenFromAProcessStartedAfresh, in a fresh process that keeps
    // the parent's GATHRA_SHM_NAME.
    write_flag(LibraryFlag::layout_choice, 3);
}

}  // namespace
}  // namespace gathra

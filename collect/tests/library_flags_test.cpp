#include "collect/platform/common/shared_flags.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

// A block name of this test's own; the name the library gives it carries
// the user id.
std::string test_prefix() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return "/gathra-test-" + std::to_string(getpid()) + "-" + name;
}

std::string user_name(const std::string& prefix) { return prefix + "-" + std::to_string(geteuid()); }

// The block as a file: POSIX shared-memory objects live in /dev/shm, where
// the tests make and look at them as another program would.
std::string block_file(const std::string& name) { return "/dev/shm" + name; }

// Each test gets a block of its own, removed afterwards: the library never
// removes one.
class SharedFlagsTest : public ::testing::Test {
protected:
    SharedFlagsTest() : prefix_(test_prefix()), flags_(prefix_) {}
    ~SharedFlagsTest() override { unlink(block_file(flags_.name()).c_str()); }

    std::string prefix_;
    SharedFlags flags_;
};

TEST_F(SharedFlagsTest, NamedForTheUserAndShared) {
    EXPECT_EQ(flags_.name(), user_name(prefix_));
    EXPECT_TRUE(flags_.shared());
    // Made for the user alone, with the block's size.
    const int fd = open(block_file(flags_.name()).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_size, 16);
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
        setenv("GATHRA_TEST_FLAGS_WRITER", prefix_.c_str(), 1);
        execl("/proc/self/exe", "gathra_test", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(flags_.take(LibraryFlag::layout_choice), 3u);
}

// A block truncated behind the library's back reads as zeros and takes
// writes again: it never ends the process.
TEST_F(SharedFlagsTest, TruncatedBlockReadsAsZeros) {
    flags_.write(LibraryFlag::layout_choice, 2);
    const int fd = open(block_file(flags_.name()).c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 0), 0);
    close(fd);
    EXPECT_EQ(flags_.read(LibraryFlag::layout_choice), 0u);
    EXPECT_EQ(flags_.take(LibraryFlag::copy_disabled), 0u);
    flags_.write(LibraryFlag::rich_text, 1);
    EXPECT_EQ(flags_.take(LibraryFlag::rich_text), 1u);
}

// Every take sees each write exactly once, whatever the threads: a write
// waits until the last one was taken; the takers together count the
// writes.
void expect_takes_count_writes(pm::LibraryFlags& flags) {
    constexpr int writes = 500;
    std::atomic<int> taken{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> takers;
    for (int t = 0; t < 3; ++t) {
        takers.emplace_back([&] {
            while (!done.load())
                if (flags.take(LibraryFlag::copy_disabled) == 1) taken.fetch_add(1);
        });
    }
    for (int i = 0; i < writes; ++i) {
        while (flags.read(LibraryFlag::copy_disabled) != 0) std::this_thread::yield();
        flags.write(LibraryFlag::copy_disabled, 1);
    }
    while (flags.read(LibraryFlag::copy_disabled) != 0) std::this_thread::yield();
    done.store(true);
    for (std::thread& t : takers) t.join();
    EXPECT_EQ(taken.load(), writes);
}

TEST_F(SharedFlagsTest, TakesFromSeveralThreadsAreAtomic) { expect_takes_count_writes(flags_); }

TEST(ProcessFlags, TakesFromSeveralThreadsAreAtomic) {
    ProcessFlags flags;
    expect_takes_count_writes(flags);
}

// A block that exists already is used only when it is the user's own,
// writable by nobody else and of the block's size. Otherwise the process
// keeps its flags to itself, leaves the block as it is and says why.
struct ForeignBlockCase {
    const char* name;
    mode_t mode;
    off_t size;
    bool other_owner;     // needs root to arrange
    const char* warning;  // part of the warning; nullptr: the block is used
};

void PrintTo(const ForeignBlockCase& c, std::ostream* os) { *os << c.name; }

const ForeignBlockCase foreign_block_cases[] = {
    {"OwnBlock", 0600, 16, false, nullptr},
    {"OwnBlockNotSizedYet", 0600, 0, false, nullptr},
    {"WritableByOthers", 0666, 16, false, "can be written by others (mode 0666)"},
    {"WritableByTheGroup", 0620, 16, false, "can be written by others (mode 0620)"},
    {"TooSmall", 0600, 8, false, "has 8 bytes, not 16"},
    {"TooLarge", 0600, 4096, false, "has 4096 bytes, not 16"},
    {"AnotherUsers", 0600, 16, true, "belongs to user 65534"},
};

class ForeignBlockTest : public ::testing::TestWithParam<ForeignBlockCase> {};

TEST_P(ForeignBlockTest, UsedOnlyWhenItIsTheUsersOwn) {
    const ForeignBlockCase& c = GetParam();
    if (c.other_owner && geteuid() != 0) {
        GTEST_SKIP() << "giving the block to another user needs root";
    }
    const std::string prefix = test_prefix();
    const std::string name = user_name(prefix);
    const int fd = open(block_file(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, c.mode), 0);
    ASSERT_EQ(ftruncate(fd, c.size), 0);
    if (c.size >= 16) {
        const std::uint32_t planted[3] = {1, 1, 2};  // what another user would plant
        ASSERT_EQ(pwrite(fd, planted, sizeof planted, 0), static_cast<ssize_t>(sizeof planted));
    }
    if (c.other_owner) {
        ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    }

    ::testing::internal::CaptureStderr();
    {
        SharedFlags flags(prefix);
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(flags.shared(), c.warning == nullptr);
        if (c.warning == nullptr) {
            EXPECT_EQ(warning, "");
            flags.write(LibraryFlag::layout_choice, 3);
        } else {
            EXPECT_NE(warning.find("gathra: the library-wide flags block " + name + " " + c.warning), std::string::npos)
                << warning;
            // The planted values decide nothing, and the block stays as it was.
            EXPECT_EQ(flags.take(LibraryFlag::copy_disabled), 0u);
            EXPECT_EQ(flags.read(LibraryFlag::layout_choice), 0u);
            flags.write(LibraryFlag::layout_choice, 3);
            EXPECT_EQ(flags.read(LibraryFlag::layout_choice), 3u);
        }
    }
    std::uint32_t layout = 0;
    const ssize_t n = pread(fd, &layout, sizeof layout, 8);
    if (c.warning == nullptr) {
        EXPECT_EQ(layout, 3u);
    } else if (n == static_cast<ssize_t>(sizeof layout)) {
        EXPECT_EQ(layout, 2u) << "the library wrote into a block that is not the user's";
    }
    close(fd);
    unlink(block_file(name).c_str());
}

INSTANTIATE_TEST_SUITE_P(Blocks, ForeignBlockTest, ::testing::ValuesIn(foreign_block_cases),
                         [](const auto& info) { return std::string(info.param.name); });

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

#include "collect/platform/common/shared_flags.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gathra {

using pm::LibraryFlag;

namespace {

// The block: one 32-bit field per flag at these offsets, and room for one
// more. Only ever grows at the end.
constexpr off_t block_size = 16;

off_t offset_of(LibraryFlag flag) { return static_cast<off_t>(flag) * 4; }

constexpr char default_prefix[] = "/gathra";

std::string name_for_user(const std::string& prefix) {
    const std::string slashed = !prefix.empty() && prefix[0] == '/' ? prefix : "/" + prefix;
    return slashed + "-" + std::to_string(geteuid());
}

void warn(const std::string& name, const std::string& why) {
    std::fprintf(stderr, "gathra: the library-wide flags block %s %s; this process keeps its flags to itself\n",
                 name.c_str(), why.c_str());
}

// Why an existing block is no block of this user's; empty when it is one.
std::string unfit(const struct stat& st) {
    char why[160];
    if (!S_ISREG(st.st_mode)) return "is no regular object";
    if (st.st_uid != geteuid()) {
        std::snprintf(why, sizeof why, "belongs to user %u", static_cast<unsigned>(st.st_uid));
        return why;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        std::snprintf(why, sizeof why, "can be written by others (mode %04o)",
                      static_cast<unsigned>(st.st_mode & 07777));
        return why;
    }
    if (st.st_size != block_size && st.st_size != 0) {
        std::snprintf(why, sizeof why, "has %lld bytes, not %lld", static_cast<long long>(st.st_size),
                      static_cast<long long>(block_size));
        return why;
    }
    return {};
}

// Opens the block: created anew (mode 0600, zero-filled), or an existing
// one that fits. -1, after a warning, when neither can be had.
int open_block(const std::string& name) {
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        // The creator's umask may have taken bits away.
        if (fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ftruncate(fd, block_size) != 0) {
            warn(name, std::string("cannot be made: ") + std::strerror(errno));
            close(fd);
            return -1;
        }
        return fd;
    }
    if (errno == EEXIST) fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        warn(name, std::string("cannot be opened: ") + std::strerror(errno));
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        warn(name, std::string("cannot be examined: ") + std::strerror(errno));
        close(fd);
        return -1;
    }
    if (const std::string why = unfit(st); !why.empty()) {
        warn(name, why);
        close(fd);
        return -1;
    }
    // Another process of the user created it an instant ago and has not
    // sized it yet: sizing it twice is harmless.
    if (st.st_size == 0 && ftruncate(fd, block_size) != 0) {
        warn(name, std::string("cannot be sized: ") + std::strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The block locked against the user's other processes and this process's
// other threads.
class SharedFlags::Lock {
public:
    explicit Lock(SharedFlags& flags) : flags_(flags), guard_(flags.mutex_) { set(F_WRLCK); }
    ~Lock() { set(F_UNLCK); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    void set(short type) {
        struct flock range {};
        range.l_type = type;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = block_size;
        while (fcntl(flags_.fd_, F_SETLKW, &range) != 0 && errno == EINTR) {
        }
    }

    SharedFlags& flags_;
    std::lock_guard<std::mutex> guard_;
};

SharedFlags::SharedFlags(const std::string& prefix) : name_(name_for_user(prefix)), fd_(open_block(name_)) {}

SharedFlags::~SharedFlags() {
    if (fd_ >= 0) close(fd_);
}

SharedFlags& SharedFlags::of_this_process() {
    static SharedFlags flags([] {
        const char* prefix = std::getenv("GATHRA_SHM_NAME");
        return std::string(prefix == nullptr || prefix[0] == '\0' ? default_prefix : prefix);
    }());
    return flags;
}

namespace {

// A field of a block that was cut short reads as 0.
std::uint32_t read_field(int fd, LibraryFlag flag) {
    std::uint32_t value = 0;
    const ssize_t n = pread(fd, &value, sizeof value, offset_of(flag));
    return n == static_cast<ssize_t>(sizeof value) ? value : 0;
}

void write_field(int fd, LibraryFlag flag, std::uint32_t value) {
    while (pwrite(fd, &value, sizeof value, offset_of(flag)) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::uint32_t SharedFlags::read(LibraryFlag flag) {
    if (fd_ < 0) return own_.read(flag);
    Lock lock(*this);
    return read_field(fd_, flag);
}

void SharedFlags::write(LibraryFlag flag, std::uint32_t value) {
    if (fd_ < 0) return own_.write(flag, value);
    Lock lock(*this);
    write_field(fd_, flag, value);
}

std::uint32_t SharedFlags::take(LibraryFlag flag) {
    if (fd_ < 0) return own_.take(flag);
    Lock lock(*this);
    const std::uint32_t value = read_field(fd_, flag);
    if (value != 0) write_field(fd_, flag, 0);
    return value;
}

}  // namespace gathra

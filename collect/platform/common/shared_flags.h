// The library-wide flags shared by every process of one user that uses the
// library.
//
// The block is the POSIX shared-memory object "/gathra-UID" (UID the
// effective user id; GATHRA_SHM_NAME, read when the block is first used,
// gives another name before "-UID", a leading '/' added when missing),
// created by the first process that needs it with mode 0600, zero-filled,
// and never removed by the library. A block that exists already is used
// only when it is a regular object of the user, writable by nobody else,
// of the block's size; otherwise, and when it cannot be opened at all, this
// process keeps its flags to itself and says so once on standard error.
//
// The block is never mapped: each value is read and written with pread and
// pwrite under a lock on the block (fcntl, between processes) and a mutex
// (between the threads of this process), so each read, write and take is
// atomic, and a block truncated behind the library's back reads as zeros
// rather than ending the process.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "collect/platform/common/process_flags.h"
#include "collect/platform/library_flags.h"

namespace gathra {

class SharedFlags : public pm::LibraryFlags {
public:
    // The block of this user under `prefix` ("/gathra" gives "/gathra-UID").
    explicit SharedFlags(const std::string& prefix);
    // The block under GATHRA_SHM_NAME, else "/gathra", for this process.
    static SharedFlags& of_this_process();

    ~SharedFlags() override;
    SharedFlags(const SharedFlags&) = delete;
    SharedFlags& operator=(const SharedFlags&) = delete;

    std::uint32_t read(pm::LibraryFlag flag) override;
    void write(pm::LibraryFlag flag, std::uint32_t value) override;
    std::uint32_t take(pm::LibraryFlag flag) override;

    // The shared-memory name, and whether the block is really shared (false
    // when the flags fell back to this process).
    const std::string& name() const { return name_; }
    bool shared() const { return fd_ >= 0; }

private:
    class Lock;

    std::string name_;
    int fd_ = -1;
    std::mutex mutex_;
    ProcessFlags own_;  // when the block cannot be used
};

}  // namespace gathra

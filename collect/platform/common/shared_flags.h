// The library-wide flags shared by every process that uses the library.
//
// The block is the POSIX shared-memory object "/gathra" (or the name in the
// environment variable GATHRA_SHM_NAME, read when the block is first used;
// a leading '/' is added when missing), created zero-filled by the first
// process that needs it and never removed by the library. When it cannot be
// opened or mapped, the flags live in this process instead and the library
// works on.
#pragma once

#include <cstdint>
#include <string>

#include "collect/platform/library_flags.h"

namespace gathra {

class SharedFlags : public pm::LibraryFlags {
public:
    // The block named `name` (a leading '/' is added when missing).
    explicit SharedFlags(std::string name);
    // The block named by GATHRA_SHM_NAME, else "/gathra".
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
    bool shared() const { return shared_; }

private:
    struct Block;
    std::uint32_t& field(pm::LibraryFlag flag);

    std::string name_;
    Block* block_ = nullptr;
    bool shared_ = false;
};

}  // namespace gathra

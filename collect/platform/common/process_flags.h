// Library-wide flags that live in this process only: what a simulated
// desktop keeps, so a rehearsal or a test never meets a real dialog's
// flags, and what a real desktop falls back to when the shared block
// cannot be used.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "collect/platform/library_flags.h"

namespace gathra {

class ProcessFlags : public pm::LibraryFlags {
public:
    std::uint32_t read(pm::LibraryFlag flag) override;
    void write(pm::LibraryFlag flag, std::uint32_t value) override;
    std::uint32_t take(pm::LibraryFlag flag) override;

private:
    std::array<std::atomic<std::uint32_t>, 3> values_{};
};

}  // namespace gathra

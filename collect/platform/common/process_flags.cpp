/*
 * Keeps each flag in an atomic slot picked by its enum value, so threads may call these methods
 * without a lock.
 */
#include "collect/platform/common/process_flags.h"

namespace gathra {

std::uint32_t ProcessFlags::read(pm::LibraryFlag flag) { return values_[static_cast<std::size_t>(flag)].load(); }

void ProcessFlags::write(pm::LibraryFlag flag, std::uint32_t value) {
    values_[static_cast<std::size_t>(flag)].store(value);
}

// The exchange reads and clears in one step, so two threads taking the same flag cannot both get
// its value.
std::uint32_t ProcessFlags::take(pm::LibraryFlag flag) { return values_[static_cast<std::size_t>(flag)].exchange(0); }

}  // namespace gathra

// The library-wide flags: three 32-bit values in one block shared by every
// process that uses the library.
//
// The block is the POSIX shared-memory object "/gathra" (or the name in the
// environment variable GATHRA_SHM_NAME, read when the block is first used;
// a leading '/' is added when missing), created zero-filled by the first
// process that needs it and never removed by the library. When it cannot be
// opened or mapped, the library keeps the flags in a block of its own
// process instead and works on.
#pragma once

#include <cstdint>
#include <string>

namespace gathra {

enum class LibraryFlag : std::uint8_t {
    rich_text,      // the copy found "Rich Text Format" on the clipboard
    copy_disabled,  // the spreadsheet's copy item was disabled
    layout_choice,  // the handouts dialog's layout, 0 to 3
};

std::uint32_t read_flag(LibraryFlag flag);
void write_flag(LibraryFlag flag, std::uint32_t value);
// Reads the flag and resets it to 0 in one step.
std::uint32_t take_flag(LibraryFlag flag);

// The shared-memory name in use, and whether the block is really shared
// (false when the library fell back to a block of its own process).
std::string shared_flags_name();
bool flags_are_shared();

}  // namespace gathra

// The library-wide flags, a part of GATHRA's platform: three 32-bit values
// that the dialogs set and the entry point reads and resets after its
// dialog ends. On a real desktop they are shared by every process of the
// user that uses the library (common/shared_flags.h); a simulated desktop
// keeps its own (common/process_flags.h).
//
// Every implementation reads and writes each value atomically, and take
// reads and resets one in a single step, from any thread.
#pragma once

#include <cstdint>

namespace gathra::pm {

enum class LibraryFlag : std::uint8_t {
    rich_text,      // the copy found "Rich Text Format" on the clipboard
    copy_disabled,  // the spreadsheet's copy item was disabled
    layout_choice,  // the handouts dialog's layout, 0 to 3
};

class LibraryFlags {
public:
    virtual ~LibraryFlags() = default;

    virtual std::uint32_t read(LibraryFlag flag) = 0;
    virtual void write(LibraryFlag flag, std::uint32_t value) = 0;
    // Reads the flag and resets it to 0 in one step.
    virtual std::uint32_t take(LibraryFlag flag) = 0;
};

}  // namespace gathra::pm

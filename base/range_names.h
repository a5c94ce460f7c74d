// An instance's range names: words a formula may write in place of a cell
// or range address. The table lives outside the data block (an instance
// holds as many names as its host defines) and the compiler state names it
// by a pointer, null in the initial data block, so a new instance starts
// without names; compiler/range_names.h defines it.
#pragma once

#include "base/compiler_state.h"

namespace kalven {

// The longest name, in characters.
inline constexpr int longest_range_name = 15;

// One name, upper-cased and zero-terminated, and the reference it stands
// for: both corners' words absolute (a single cell has equal corners).
struct RangeName {
    char text[longest_range_name + 1];
    ReferenceRecord reference;
};

}  // namespace kalven

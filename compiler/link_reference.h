// Link references: "<<file>>" followed by a cell address or a range name of
// another worksheet file.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

// Reads the link reference at the compiler's text position (on "<<").
// Returns the length of its code or compile_failed. Raises internal error 13
// for a colon in second place after a character that is not a letter, and 40
// for a file name of 127 characters or more with its default extension.
// This engine has no file access: once the name has been read, opening the
// file fails and so does the compilation.
std::uint16_t compile_link_reference(Instance& in);

}  // namespace kalven

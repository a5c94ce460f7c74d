// The definition of upper-casing eight bytes at a time.
#pragma once

#include <cstdint>

namespace kalven::reference {

// upper_case_in_place: a byte at a time through the page's table (a to z
// alone for a page that is none of the supported ones).
void upper_case_in_place(char* text, std::uint16_t code_page);

}  // namespace kalven::reference

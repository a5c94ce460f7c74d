// The definition of upper-casing eight bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kalven::reference {

// upper_case_in_place: a byte at a time through the page's table (a to z
// alone for a page that is none of the supported ones).
void upper_case_in_place(char* text, std::uint16_t code_page);

// upper_case_and_copy: upper_case_in_place of the text, then a copy of it
// with its terminator.
void upper_case_and_copy(char* text, std::size_t length, char* copy, std::uint16_t code_page);

}  // namespace kalven::reference

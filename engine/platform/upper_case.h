// Upper-casing of a text in place by code page.
#pragma once

#include <cstdint>

namespace kalven::platform {

// The code pages with letters beyond a to z; any other number upper-cases
// a to z only.
inline constexpr std::uint16_t code_page_latin1 = 1004;  // the default
inline constexpr std::uint16_t code_page_pc_multilingual = 850;
inline constexpr std::uint16_t code_page_pc_us = 437;

void upper_case_in_place(char* text, std::uint16_t code_page);

// a to z only, whatever the code page.
inline char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace kalven::platform

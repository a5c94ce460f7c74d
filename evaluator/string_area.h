// The string area: one growable memory block that holds the texts of string
// values, shared by every instance of the library.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

struct StringArea {
    std::uint16_t handle;  // 0 while there is none
    std::uint16_t fill;    // bytes in use
    std::uint16_t size;    // bytes allocated
};

inline constexpr std::uint16_t string_area_initial_size = 1024;

// The library's one string area (library-wide data).
StringArea& string_area();

// Creates the area (1024 bytes) if there is none, else empties it.
// Error 68 when it cannot be created.
void make_string_area_ready(Instance& in);

// Appends n bytes (terminator included) and returns their offset; grows the
// area in whole kilobytes. Error 68 past 65535 bytes or when growth fails.
std::uint16_t append_to_string_area(Instance& in, const char* text, std::uint16_t n);

}  // namespace kalven

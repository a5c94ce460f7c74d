// String resources: the library's string table, loaded by id.
#pragma once

#include <cstdint>

namespace kalven::platform {

// Copies string `id` of the module's string table into `buffer`, at most
// max - 1 characters and a terminator. Returns the number of characters
// copied; 0 when the string does not exist (or max is 0).
std::uint16_t load_string(std::uint16_t module, std::uint16_t id, char* buffer, std::uint16_t max);

}  // namespace kalven::platform

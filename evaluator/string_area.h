// The string area: the growable memory block of an instance that holds the
// texts of its string values. A string value is a far reference (the
// block's handle, an offset) into it; the area is emptied at the start of
// every evaluation and keeps its size.
#pragma once

#include <cstdint>

#include "base/evaluation_state.h"

namespace kalven {

struct Instance;

// Gives a new instance its area (1024 bytes). False, with nothing raised or
// allocated, when every handle is in use (then no instance can be had);
// error 68 when its memory cannot be had.
bool create_string_area(Instance& in);

// Creates the instance's area (1024 bytes) if it has none, else empties it.
// Error 68 when it cannot be created.
void make_string_area_ready(Instance& in);

// Appends n bytes (terminator included) and returns their offset; grows the
// area in whole kilobytes. Error 68 past 65535 bytes or when growth fails.
std::uint16_t append_to_string_area(Instance& in, const char* text, std::uint16_t n);

// The text at a far reference into the instance's own area; nullptr for a
// reference to any other block or past the bytes in use.
const char* string_area_text(const Instance& in, std::uint16_t handle, std::uint16_t offset);

// Releases the instance's area; it has none afterwards.
void release_string_area(Instance& in);

}  // namespace kalven

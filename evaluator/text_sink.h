// The text sink: all text output goes through it. Characters beyond its
// capacity are dropped; with no sink attached they are discarded.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

inline constexpr std::uint16_t no_limit = 0xFFFF;

// Makes the work buffer the sink: count 0, capacity 242.
void attach_work_buffer(Instance& in);
void detach_sink(Instance& in);
void put_character(Instance& in, char c);
// The characters of `text` up to its terminator, at most n of them (any
// number for no_limit), each as put_character puts it: the characters that
// fit are written at once.
void put_at_most(Instance& in, const char* text, std::uint16_t n);
void put_blanks(Instance& in, std::uint16_t n);
// Characters written so far.
std::uint16_t sink_count(const Instance& in);

}  // namespace kalven

// The code emitter: every byte of bytecode is written here, at the write
// position, which must stay inside the 2048-byte bytecode buffer.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

// Writes one byte and advances; internal error 1 when the buffer is full.
void emit_byte(Instance& in, std::uint8_t b);
// Low byte first, each byte through the same check.
void emit_word(Instance& in, std::uint16_t w);
// A packed double, eight bytes, lowest first.
void emit_packed(Instance& in, std::uint64_t packed);

}  // namespace kalven

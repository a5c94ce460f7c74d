// Operand access for handlers: inline operands are read at the operand
// pointer, which then moves past them. A read that would go past the end of
// the bytecode buffer is an undefined bytecode (error 21).
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

std::uint8_t read_operand_byte(Instance& in);
// A little-endian 16-bit word.
std::uint16_t read_operand_word(Instance& in);
// The next n bytes; the pointer moves past them.
const std::uint8_t* read_operand_bytes(Instance& in, std::uint16_t n);
// A zero-terminated text; the pointer moves past its terminator.
const char* read_operand_text(Instance& in);

// Error 21 unless the stack holds at least n entries: a bytecode that takes
// more operands than it pushed was not written by the compiler.
void require_operands(Instance& in, int n);

}  // namespace kalven

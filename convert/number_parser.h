// The number parser: decimal text (digits, the national decimal character, a
// percent sign, an exponent) becomes a value on the evaluation stack, computed
// with the engine's software arithmetic.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

// Why a number could not be read.
enum class NumberFault : std::uint8_t { none, no_digit, exponent_out_of_range };

// Reads a number from `position`: blanks, a currency symbol written before
// numbers, one sign, the digits with at most one decimal character, an
// optional "%", then an optional exponent "E" (or "e") of -99..99 or a
// currency symbol written after numbers. Pushes the value in every case and
// leaves `position` on the first character not consumed. Returns false when
// no digit was read or the exponent is malformed; the caller then discards
// the value it pushed. `fault` says why it failed (none on success). The
// digits are gathered in 64 bits while that is exact and the powers of ten
// 10^0 to 10^22 come from a table (the grammar: convert/number_grammar.h).
bool parse_number_with_fault(Instance& in, const char*& position, NumberFault& fault);

inline bool parse_number(Instance& in, const char*& position) {
    NumberFault fault;
    return parse_number_with_fault(in, position, fault);
}

}  // namespace kalven

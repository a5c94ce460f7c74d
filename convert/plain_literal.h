// Number literals of a formula read at once: the scanner's fast form of the
// number parser (convert/number_parser.h) for the literals most formulas are
// made of, digits with at most one decimal character. It gives what the
// number parser, the small-integer test and packing give, without building
// the value on the evaluation stack.
#pragma once

#include <cstdint>

#include "base/instance.h"

namespace kalven {

struct PlainLiteral {
    std::uint16_t length;   // characters read
    bool is_small_integer;  // an exact integer of -32767..32767 ...
    std::int16_t integer;   // ... with this value
    std::uint64_t packed;   // otherwise the value packed
};

// 19 digits stay below 10^19 < 2^64, where the number parser's digit
// accumulator is exact.
inline constexpr int most_plain_digits = 19;

// The value of `digits` digits with `places` of them after the decimal
// character, gathered in `value`: as the number parser builds it, tested
// and packed as the scanner does. Leaves the numeric scratch as the number
// parser's power of ten leaves it.
void finish_plain_literal(Instance& in, std::uint64_t value, int places, PlainLiteral& literal);

// Reads the literal at `text` when it is at most 19 digits with at most one
// decimal character (a second one ends it, as it ends the number parser's
// literal), begins and ends with no currency symbol and is followed by
// neither "%" nor an exponent, and the decimal character is no digit; false
// (nothing read, nothing changed) for any other text, which the number
// parser reads.
inline bool read_plain_literal(Instance& in, const char* text, PlainLiteral& literal) {
    const char decimal = in.national.decimal;
    const char* p = text;
    std::uint64_t value = 0;
    for (unsigned d; (d = static_cast<unsigned char>(*p - '0')) < 10; ++p) value = value * 10 + d;
    auto digits = static_cast<unsigned>(p - text);
    int places = 0;
    if (*p == decimal && decimal != '\0') {
        const char* const fraction = ++p;
        for (unsigned d; (d = static_cast<unsigned char>(*p - '0')) < 10; ++p) value = value * 10 + d;
        places = static_cast<int>(p - fraction);
        digits += static_cast<unsigned>(places);
    }
    if (digits - 1 >= most_plain_digits) return false;  // none, or too many
    const char next = *p;
    if (next == '%' || next == 'E' || next == 'e') return false;
    // The number parser skips a currency symbol of one character before the
    // number and after it, and reads a decimal character that is a digit as
    // the decimal character.
    const char* currency = in.national.currency;
    if (currency[0] != '\0' && currency[1] == '\0' && (next == currency[0] || text[0] == currency[0])) return false;
    if (static_cast<unsigned char>(decimal - '0') < 10) return false;
    literal.length = static_cast<std::uint16_t>(p - text);
    // A whole number below 2^15 is its own small integer.
    if (places == 0 && value <= 0x7FFF) {
        literal.is_small_integer = true;
        literal.integer = static_cast<std::int16_t>(value);
        literal.packed = 0;
        return true;
    }
    finish_plain_literal(in, value, places, literal);
    return true;
}

}  // namespace kalven

// Number literals of a formula read at once: the scanner's fast form of the
// number parser (convert/number_parser.h) for the literals most formulas are
// made of, digits with at most one decimal character and perhaps a short
// exponent. It gives what the number parser, the small-integer test and
// packing give, without building the value on the evaluation stack.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/instance.h"
#include "numeric/arithmetic.h"
#include "numeric/integer_conversion.h"
#include "numeric/powers_of_ten.h"
#include "numeric/value.h"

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

namespace plain_literal {

// The digit accumulator leaves zero, or the integer normalised.
constexpr StackValue gathered(std::uint64_t value) {
    if (value == 0) return constants::zero;
    const int shift = std::countl_zero(value);
    return StackValue{kind_positive, static_cast<std::uint16_t>(exponent_bias + 63 - shift), value << shift};
}

inline void take(const StackValue& v, PlainLiteral& literal) {
    literal.is_small_integer = soft::to_small_integer(v, literal.integer);
    literal.packed = literal.is_small_integer ? 0 : pack(v);
}

}  // namespace plain_literal

// The value of digits gathered in `value` with `places` of them after the
// decimal character: as the number parser builds it, tested and packed as
// the scanner does. Leaves the numeric scratch as the number parser's power
// of ten leaves it. The value is divided by the power of ten of its places,
// which the integer power leaves in the scratch; the division of a mantissa
// by the power's is a multiplication by the power's reciprocal.
inline void finish_plain_literal(Instance& in, std::uint64_t value, int places, PlainLiteral& literal) {
    if (places == 0) {
        plain_literal::take(plain_literal::gathered(value), literal);
        return;
    }
    // soft::divide_by_reciprocal(gathered(value), powers_of_ten[places], ...)
    // with the dividend's parts known: zero, or positive and normalised
    // with the exponent 1023 + 63 less the value's leading zeros.
    const PowerOfTenDivisor& power = power_of_ten_divisors[static_cast<std::size_t>(places)];
    in.numeric.elementary = power.packed;
    if (value == 0) {
        plain_literal::take(constants::zero, literal);
        return;
    }
    const int shift = std::countl_zero(value);
    const std::uint64_t mantissa = value << shift;
    const unsigned halved = (power.mantissa >> 48) <= (mantissa >> 48);
    const auto exponent =
        static_cast<std::uint16_t>(exponent_bias + 63 - shift - power.exponent - 1 + static_cast<int>(halved));
    const std::uint64_t quotient = soft::quotient_by_reciprocal(mantissa >> halved, power.mantissa, power.reciprocal);
    plain_literal::take(soft::normalise_and_check(StackValue{kind_positive, exponent, quotient}), literal);
}

// The same for digits followed by an exponent, which the number parser
// multiplies by 10^scale (the exponent less the places, -22 to 22), or by
// 1 / 10^-scale, as it makes them: the integer power leaves 10^|scale| in
// the scratch, and nothing there for a scale of 0.
inline void finish_scaled_literal(Instance& in, std::uint64_t value, int scale, PlainLiteral& literal) {
    const auto k = static_cast<std::size_t>(scale < 0 ? -scale : scale);
    if (scale != 0) in.numeric.elementary = packed_powers_of_ten[k];
    const StackValue power = scale < 0 ? reciprocal_powers_of_ten[k] : powers_of_ten[k];
    plain_literal::take(soft::multiply(plain_literal::gathered(value), power), literal);
}

// What the national settings say about plain literals, taken once for the
// literals of a compilation: the decimal character, whether it is a digit
// (then the number parser reads every literal), and the currency symbol when
// it is one character (the number parser skips it before and after a
// number), else a value no character has.
struct LiteralSettings {
    char decimal;
    bool decimal_is_digit;
    int currency;
};

inline LiteralSettings literal_settings(const Instance& in) {
    const char* currency = in.national.currency;
    return LiteralSettings{
        in.national.decimal, static_cast<unsigned char>(in.national.decimal - '0') < 10,
        currency[0] != '\0' && currency[1] == '\0' ? static_cast<unsigned char>(currency[0]) : 0x100};
}

// The exponents whose power of ten the number parser takes from its table.
inline constexpr int largest_plain_scale = 22;

// The digits at `p`, up to the first character that is none, eight at a
// time: `value` becomes value * 10^n + the number the n digits write (in 64
// bits, as digit after digit would make it), and `p` moves past them;
// returns n. It reads the eight bytes at `p` whatever they hold, and the
// bytes from the first that is no digit on do not count, so a text in the
// work buffer may end anywhere (the bytecode buffer follows it in the data
// block).
inline unsigned read_digits(const char*& p, std::uint64_t& value) {
    static constexpr std::uint64_t powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    constexpr std::uint64_t high_nibbles = 0xF0F0'F0F0'F0F0'F0F0ULL;
    constexpr std::uint64_t zeros = 0x3030'3030'3030'3030ULL;  // "00000000"
    constexpr std::uint64_t low_bits = 0x7F7F'7F7F'7F7F'7F7FULL;
    unsigned total = 0;
    for (;;) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        // A byte is a digit when its high nibble is 3, before and after 6
        // is added (a carry out of a byte comes only from one that is no
        // digit, and reaches only later bytes); `other` has a zero byte for
        // each digit, and `first` the top bit of every byte that is none.
        const std::uint64_t other =
            ((w & high_nibbles) ^ zeros) | (((w + 0x0606'0606'0606'0606ULL) & high_nibbles) ^ zeros);
        const std::uint64_t first = (((other & low_bits) + low_bits) | other) & ~low_bits;
        const unsigned n = first == 0 ? 8 : static_cast<unsigned>(std::countr_zero(first)) / 8;
        if (n == 0) return total;
        // The n digits, the first in the lowest byte, moved to the top with
        // zeros before them, then joined two, four and eight at a time.
        std::uint64_t d = (w - zeros) << (8 * (8 - n));
        d = ((d * (10 * 256 + 1)) >> 8) & 0x00FF'00FF'00FF'00FFULL;
        d = ((d * (100 * 65536 + 1)) >> 16) & 0x0000'FFFF'0000'FFFFULL;
        d = (d * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
        value = value * powers[n] + d;
        p += n;
        total += n;
        if (n < 8) return total;
    }
}

// Which of the eight bytes of `w` are no digit: the top bit of each such
// byte. Each byte is tested on its own (its high nibble 3, its low nibble
// below 10, found by adding 6 to the low nibble alone), so no carry passes
// from one byte to the next and every byte is told right.
constexpr std::uint64_t other_than_digits(std::uint64_t w) {
    constexpr std::uint64_t high_nibbles = 0xF0F0'F0F0'F0F0'F0F0ULL;
    constexpr std::uint64_t low_nibbles = 0x0F0F'0F0F'0F0F'0F0FULL;
    constexpr std::uint64_t zeros = 0x3030'3030'3030'3030ULL;  // "00000000"
    constexpr std::uint64_t low_bits = 0x7F7F'7F7F'7F7F'7F7FULL;
    const std::uint64_t other =
        ((w & high_nibbles) ^ zeros) | (((w & low_nibbles) + 0x0606'0606'0606'0606ULL) & high_nibbles);
    return (((other & low_bits) + low_bits) | other) & ~low_bits;
}

// The number the n digits (0 to 8) in the low bytes of `w` write, the
// first in the lowest byte: moved to the top with zeros before them, then
// joined two, four and eight at a time.
constexpr std::uint64_t digits_value(std::uint64_t w, unsigned n) {
    if (n == 0) return 0;
    constexpr std::uint64_t zeros = 0x3030'3030'3030'3030ULL;
    std::uint64_t d = (w - zeros) << (8 * (8 - n));
    d = ((d * (10 * 256 + 1)) >> 8) & 0x00FF'00FF'00FF'00FFULL;
    d = ((d * (100 * 65536 + 1)) >> 16) & 0x0000'FFFF'0000'FFFFULL;
    return (d * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
}

// The digits of a literal and where they end: `value` the number all its
// digits write, `places` of them after the decimal character, `end` the
// offset of the first character after them.
struct LiteralDigits {
    std::uint64_t value;
    unsigned digits;
    unsigned places;
    unsigned end;
};

// The digits at `text`, a decimal character and the digits after it, as
// read_digits reads them one part after the other: at once when they end
// inside the eight bytes at `text` (most literals), else part by part.
inline LiteralDigits read_literal_digits(const char* text, char decimal) {
    std::uint64_t w;
    std::memcpy(&w, text, sizeof w);
    const std::uint64_t others = other_than_digits(w);
    if (others != 0) {
        const auto n = static_cast<unsigned>(std::countr_zero(others)) / 8;
        if (static_cast<char>(w >> (8 * n)) != decimal || decimal == '\0') {
            return LiteralDigits{digits_value(w, n), n, 0, n};
        }
        const std::uint64_t after = others & (others - 1);
        if (after != 0) {
            // The decimal character taken out: the digits after it move
            // down one byte.
            const auto m = static_cast<unsigned>(std::countr_zero(after)) / 8;
            const std::uint64_t below = (std::uint64_t{1} << (8 * n)) - 1;
            const std::uint64_t joined = (w & below) | ((w >> 8) & ~below);
            return LiteralDigits{digits_value(joined, m - 1), m - 1, m - 1 - n, m};
        }
    }
    const char* p = text;
    LiteralDigits d{0, 0, 0, 0};
    d.digits = read_digits(p, d.value);
    if (*p == decimal && decimal != '\0') {
        ++p;
        d.places = read_digits(p, d.value);
        d.digits += d.places;
    }
    d.end = static_cast<unsigned>(p - text);
    return d;
}

// Reads the literal at `text` when it is at most 19 digits with at most one
// decimal character (a second one ends it, as it ends the number parser's
// literal), then perhaps an exponent "E" (or "e") of one or two digits after
// an optional sign that leaves a scale of -22 to 22, begins and ends with no
// currency symbol and is followed by no "%", and the decimal character is no
// digit; false (nothing read, nothing changed) for any other text, which the
// number parser reads. `text` lies in the data block's work buffer.
[[gnu::always_inline]] inline bool read_plain_literal(Instance& in, const char* text, PlainLiteral& literal,
                                                      const LiteralSettings& settings) {
    if (settings.decimal_is_digit) return false;
    const LiteralDigits read = read_literal_digits(text, settings.decimal);
    const std::uint64_t value = read.value;
    const unsigned places = read.places;
    if (read.digits - 1 >= most_plain_digits) return false;  // none, or too many
    const char* p = text + read.end;
    const char next = *p;
    if (next == '%') return false;
    if (static_cast<unsigned char>(next) == settings.currency ||
        static_cast<unsigned char>(text[0]) == settings.currency) {
        return false;
    }
    if (next == 'E' || next == 'e') {
        // Longer exponents, and "E" without a digit (exponent 0), are the
        // number parser's.
        const char* q = p + 1;
        const bool minus = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        unsigned exponent = static_cast<unsigned char>(*q - '0');
        if (exponent >= 10) return false;
        if (const unsigned d = static_cast<unsigned char>(*++q - '0'); d < 10) {
            exponent = exponent * 10 + d;
            if (static_cast<unsigned char>(*++q - '0') < 10) return false;
        }
        const int scale = (minus ? -static_cast<int>(exponent) : static_cast<int>(exponent)) - static_cast<int>(places);
        if (scale < -largest_plain_scale || scale > largest_plain_scale) return false;
        literal.length = static_cast<std::uint16_t>(q - text);
        finish_scaled_literal(in, value, scale, literal);
        return true;
    }
    literal.length = static_cast<std::uint16_t>(p - text);
    // A whole number below 2^15 is its own small integer.
    if (places == 0 && value <= 0x7FFF) {
        literal.is_small_integer = true;
        literal.integer = static_cast<std::int16_t>(value);
        literal.packed = 0;
        return true;
    }
    finish_plain_literal(in, value, static_cast<int>(places), literal);
    return true;
}

inline bool read_plain_literal(Instance& in, const char* text, PlainLiteral& literal) {
    return read_plain_literal(in, text, literal, literal_settings(in));
}

}  // namespace kalven

// The stack value: the 11-byte unpacked form in which every value lives on
// the evaluation stack, and the constants the engine pushes directly.
#pragma once

#include <cstdint>

namespace kalven {

// Kind byte. Numbers are sign and magnitude; with the exponent 0x7FF the kind
// tells the three values that are not numbers apart.
inline constexpr std::uint8_t kind_positive = 0x00;
inline constexpr std::uint8_t kind_negative = 0xFF;
inline constexpr std::uint8_t kind_string = 0x03;
inline constexpr std::uint8_t kind_err = 0x00;  // with exponent_special
inline constexpr std::uint8_t kind_na = 0xFF;   // with exponent_special

inline constexpr std::uint16_t exponent_bias = 0x3FF;
inline constexpr std::uint16_t exponent_special = 0x7FF;  // ERR, NA or a string
inline constexpr std::uint16_t exponent_largest = 0x7FE;  // of a finished number

inline constexpr std::uint64_t mantissa_leading_one = 0x8000'0000'0000'0000ULL;

// kind, then the biased exponent, then the 64-bit mantissa with its explicit
// leading one (value = mantissa / 2^63 * 2^(exponent - 1023)). The mantissa
// is held as one 64-bit integer; its most significant 16-bit word is
// "mantissa >> 48". A string holds the far reference of its text in the two
// most significant words: block handle, then offset.
struct [[gnu::packed]] StackValue {
    std::uint8_t kind;
    std::uint16_t exponent;
    std::uint64_t mantissa;

    constexpr std::uint16_t top_word() const { return static_cast<std::uint16_t>(mantissa >> 48); }
    constexpr bool is_special() const { return exponent == exponent_special; }
    constexpr bool is_string() const { return exponent == exponent_special && kind == kind_string; }
    constexpr bool is_na() const { return exponent == exponent_special && kind == kind_na; }
    constexpr bool is_err() const { return exponent == exponent_special && kind == kind_err; }
    // NA or ERR: decides the result of a numeric operation.
    constexpr bool is_na_or_err() const { return is_special() && kind != kind_string; }
    // A number is zero when its most significant mantissa word is zero.
    constexpr bool is_zero() const { return top_word() == 0; }

    friend constexpr bool operator==(const StackValue& a, const StackValue& b) {
        return a.kind == b.kind && a.exponent == b.exponent && a.mantissa == b.mantissa;
    }
};
static_assert(sizeof(StackValue) == 11, "a stack value is 11 bytes");

namespace constants {
inline constexpr StackValue zero{kind_positive, 0x000, 0};
inline constexpr StackValue one{kind_positive, 0x3FF, 0x8000'0000'0000'0000ULL};
inline constexpr StackValue half{kind_positive, 0x3FE, 0x8000'0000'0000'0000ULL};
inline constexpr StackValue ten{kind_positive, 0x402, 0xA000'0000'0000'0000ULL};
inline constexpr StackValue hundred{kind_positive, 0x405, 0xC800'0000'0000'0000ULL};
inline constexpr StackValue tenth{kind_positive, 0x3FB, 0xCCCC'CCCC'CCCC'CCCDULL};
inline constexpr StackValue pi{kind_positive, 0x400, 0xC90F'DAA2'2168'C235ULL};
inline constexpr StackValue largest{kind_positive, 0x7FD, 0xFFFF'FFFF'FFFF'FFFFULL};
inline constexpr StackValue most_negative{kind_negative, 0x7FD, 0xFFFF'FFFF'FFFF'FFFFULL};
inline constexpr StackValue err{kind_err, exponent_special, 0};
inline constexpr StackValue na{kind_na, exponent_special, 0};
}  // namespace constants

// A far reference to a byte of a memory block: (block handle, offset).
struct FarReference {
    std::uint16_t handle;
    std::uint16_t offset;
};

constexpr StackValue string_value(FarReference text) {
    return StackValue{kind_string, exponent_special,
                      (std::uint64_t{text.handle} << 48) | (std::uint64_t{text.offset} << 32)};
}

constexpr FarReference string_reference(const StackValue& v) {
    return FarReference{static_cast<std::uint16_t>(v.mantissa >> 48), static_cast<std::uint16_t>(v.mantissa >> 32)};
}

}  // namespace kalven

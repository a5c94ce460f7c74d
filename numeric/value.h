// The value the numeric library computes with: the 11-byte unpacked form in
// which every value also lives on the evaluation stack (the stack value), the
// 8-byte stored form it is packed to (the packed value, an IEEE double bit
// pattern), the rounding between the two and the order of two values.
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

// --- string values ----------------------------------------------------------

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

// --- rounding and order -------------------------------------------------------

namespace soft {

// Half a unit of the 53rd significant bit (2^10) is added to the mantissa; a
// carry out of bit 63 comes back in as the new leading one and raises the
// exponent. The low 11 bits stay: packing drops them, so a packed value is
// rounded to nearest with ties away from zero.
constexpr StackValue round_step(StackValue a) {
    const std::uint64_t mantissa = a.mantissa + 0x400;
    if (mantissa < a.mantissa) {
        a.mantissa = (mantissa >> 1) | mantissa_leading_one;
        a.exponent = static_cast<std::uint16_t>(a.exponent + 1);
    } else {
        a.mantissa = mantissa;
    }
    return a;
}

// Different kinds: the kind that is larger as a signed byte is the larger
// value (positive above negative). Equal kinds: the exponents, then the
// mantissas, as unsigned numbers; for any kind but positive the outcome is
// reversed.
constexpr int compare(const StackValue& a, const StackValue& b) {
    if (a.kind != b.kind) return static_cast<std::int8_t>(a.kind) > static_cast<std::int8_t>(b.kind) ? 1 : -1;
    int order = 0;
    if (a.exponent != b.exponent) {
        order = a.exponent > b.exponent ? 1 : -1;
    } else if (a.mantissa != b.mantissa) {
        order = a.mantissa > b.mantissa ? 1 : -1;
    }
    return a.kind == kind_positive ? order : -order;
}

}  // namespace soft

// --- packed values ------------------------------------------------------------

inline constexpr std::uint64_t packed_sign_bit = 0x8000'0000'0000'0000ULL;
inline constexpr std::uint64_t packed_fraction_mask = 0x000F'FFFF'FFFF'FFFFULL;
// What a string packs to: its reference is not kept.
inline constexpr std::uint64_t packed_string = 0x7FF0'0000'0000'0000ULL;

// Unpacks an IEEE double bit pattern (or a packed string reference).
constexpr StackValue unpack(std::uint64_t packed) {
    const auto w3 = static_cast<std::uint16_t>(packed >> 48);
    const std::uint64_t low48 = packed & 0x0000'FFFF'FFFF'FFFFULL;
    if (w3 == 0x7FF0 && low48 != 0) {
        // A string reference: the text stays where it is.
        return string_value(FarReference{static_cast<std::uint16_t>(packed), static_cast<std::uint16_t>(packed >> 16)});
    }
    const std::uint8_t kind = (w3 & 0x8000) ? kind_negative : kind_positive;
    const auto exponent = static_cast<std::uint16_t>((w3 >> 4) & 0x7FF);
    if (exponent == exponent_special) return StackValue{kind, exponent_special, 0};  // ERR or NA
    std::uint64_t mantissa = (packed & packed_fraction_mask) << 11;
    if (exponent != 0) {
        mantissa |= mantissa_leading_one;
    } else {
        // The most significant word is cleared: the leading bits of a
        // subnormal are not kept, and a packed zero gives a zero.
        mantissa &= 0x0000'FFFF'FFFF'FFFFULL;
    }
    return StackValue{kind, exponent, mantissa};
}

// The rounding step, then the sign, the low 11 exponent bits and the 52
// fraction bits below the leading one.
constexpr std::uint64_t pack(StackValue v) {
    if (v.is_string()) return packed_string;
    const StackValue r = soft::round_step(v);
    const std::uint64_t sign = r.kind != kind_positive ? packed_sign_bit : 0;
    return sign | (std::uint64_t{r.exponent & 0x7FFu} << 52) | ((r.mantissa >> 11) & packed_fraction_mask);
}

}  // namespace kalven

// The exact powers of ten 10^0 to 10^22 as stack values: the number parser
// scales by them and fixed-decimal text multiplies by them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "numeric/arithmetic.h"
#include "numeric/value.h"

namespace kalven {

// 10^22 is the largest power of ten that a double holds exactly: 5^22 needs
// 52 bits. Up to there the integer power, whose accumulator is a packed
// double, gives the power without a rounding, and so exactly these values.
inline constexpr int largest_exact_power_of_ten = 22;

// 10^k = 5^k * 2^k: 5^k (below 2^64 for k <= 27) normalised to a leading
// one in bit 63, with 2^k added to the exponent.
constexpr StackValue exact_power_of_ten(int k) {
    std::uint64_t five_to_k = 1;
    for (int i = 0; i < k; ++i) five_to_k *= 5;
    const int shift = std::countl_zero(five_to_k);
    return StackValue{kind_positive, static_cast<std::uint16_t>(exponent_bias + 63 - shift + k), five_to_k << shift};
}

inline constexpr std::array<StackValue, largest_exact_power_of_ten + 1> powers_of_ten = [] {
    std::array<StackValue, largest_exact_power_of_ten + 1> table{};
    for (int k = 0; k <= largest_exact_power_of_ten; ++k) table[static_cast<std::size_t>(k)] = exact_power_of_ten(k);
    return table;
}();
static_assert(powers_of_ten[0] == constants::one && powers_of_ten[1] == constants::ten &&
              powers_of_ten[2] == constants::hundred);

// The powers packed, as the integer power's accumulator holds them.
inline constexpr std::array<std::uint64_t, largest_exact_power_of_ten + 1> packed_powers_of_ten = [] {
    std::array<std::uint64_t, largest_exact_power_of_ten + 1> table{};
    for (std::size_t k = 0; k < table.size(); ++k) table[k] = pack(powers_of_ten[k]);
    return table;
}();

// The reciprocals of the powers' mantissas (soft::reciprocal_of), for the
// divisions by them.
inline constexpr std::array<std::uint64_t, largest_exact_power_of_ten + 1> power_of_ten_reciprocals = [] {
    std::array<std::uint64_t, largest_exact_power_of_ten + 1> table{};
    for (std::size_t k = 0; k < table.size(); ++k) table[k] = soft::reciprocal_of(powers_of_ten[k].mantissa);
    return table;
}();

// What a division by 10^k takes of the power, in words of their own: its
// mantissa and that mantissa's reciprocal, its exponent less the bias, and
// the power packed, as the integer power's accumulator leaves it.
struct PowerOfTenDivisor {
    std::uint64_t mantissa;
    std::uint64_t reciprocal;
    std::uint64_t packed;
    std::int32_t exponent;
};

inline constexpr std::array<PowerOfTenDivisor, largest_exact_power_of_ten + 1> power_of_ten_divisors = [] {
    std::array<PowerOfTenDivisor, largest_exact_power_of_ten + 1> table{};
    for (std::size_t k = 0; k < table.size(); ++k) {
        table[k] = PowerOfTenDivisor{powers_of_ten[k].mantissa, power_of_ten_reciprocals[k], packed_powers_of_ten[k],
                                     powers_of_ten[k].exponent - exponent_bias};
    }
    return table;
}();

// 1 / 10^k as the division on the stack gives it, for k from 1 to 22 (the
// number parser's 10^-k); 1 for k = 0.
inline constexpr std::array<StackValue, largest_exact_power_of_ten + 1> reciprocal_powers_of_ten = [] {
    std::array<StackValue, largest_exact_power_of_ten + 1> table{};
    table[0] = constants::one;
    for (std::size_t k = 1; k < table.size(); ++k) {
        table[k] = soft::divide_by_reciprocal(constants::one, powers_of_ten[k], power_of_ten_reciprocals[k]);
    }
    return table;
}();

}  // namespace kalven

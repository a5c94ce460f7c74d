// The definitions of the inline arithmetic of numeric/arithmetic.h, as the
// 16-bit words do it: the aligned mantissa shifted by whole words, a byte,
// then bit by bit; the products of the words one at a time; the long
// division one 16-bit digit at a time with its corrected estimates;
// normalising one bit at a time.
//
// Operands are numbers as the stack holds them: zero, a mantissa with its
// leading one, or (from a subnormal double) exponent 0 with the top word
// clear. The division's divisor, when its top word is not zero, has its
// leading one.
#pragma once

#include <cstdint>

#include "numeric/value.h"

namespace kalven::reference {

// soft::normalise_and_check: one bit a shift, the exponent falling by one
// per shift in 16 bits; an exponent of 2047 or more is ERR.
StackValue normalise_and_check(StackValue a);

// soft::add: the aligned mantissa moves right by whole 16-bit words, then a
// byte, then bit by bit; a carry comes back in from the left; the result is
// normalised one bit at a time.
StackValue add(StackValue a, StackValue b);

// soft::multiply: E = E_A + E_B - 1022 in 16 bits, the sign the exclusive
// or of the kinds, the upper 64 bits of the sum of the 16-bit partial
// products a_i * b_j (a_0, b_0 most significant) with i + j <= 3, each formed
// and added on its own (a zero word forms no product), normalised bit by
// bit.
StackValue multiply(StackValue a, StackValue b);

// soft::divide: E = E_A - (E_B - 1023) - 1 in 16 bits, the sign the
// exclusive or of the kinds. A divisor whose top word is 0 gives ERR. When
// the divisor's top word is not above the dividend's, the dividend loses its
// lowest bit to a shift right and E grows by one; the long division's
// quotient is normalised bit by bit.
StackValue divide(StackValue a, StackValue b);

// soft::truncated_quotient: floor(dividend * 2^64 / divisor) in 128 bits,
// its low 64 bits.
std::uint64_t truncated_quotient(std::uint64_t dividend, std::uint64_t divisor);

// soft::quotient_by_reciprocal: the same division, the reciprocal unused.
std::uint64_t quotient_by_reciprocal(std::uint64_t dividend, std::uint64_t divisor, std::uint64_t reciprocal);

}  // namespace kalven::reference

// Addition and subtraction of stack values.
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"

namespace kalven {

namespace soft {

// The mantissa shifted right by `count` bits, all of it gone from 64 on.
// No guard bits: bits shifted out are lost.
static std::uint64_t shift_right_truncating(std::uint64_t mantissa, unsigned count) {
    return count >= 64 ? 0 : mantissa >> count;
}

// The operand with the smaller exponent (A when they are equal) is aligned
// to the other's exponent; bits shifted out of it are lost, and a carry out
// of the sum is shifted back in losing the lowest bit. The difference of two
// magnitudes takes the sign of the larger. An exponent outside 0..2046
// after normalising (overflow, or underflow wrapped below 0) gives ERR.
StackValue add(StackValue a, StackValue b) {
    const bool a_is_aligned = a.exponent <= b.exponent;
    const StackValue s = a_is_aligned ? a : b;
    const StackValue l = a_is_aligned ? b : a;
    auto exponent = l.exponent;
    const std::uint64_t sig_s = shift_right_truncating(s.mantissa, l.exponent - s.exponent);
    const std::uint64_t sig_l = l.mantissa;

    std::uint8_t kind = s.kind;
    std::uint64_t mantissa;
    if (s.kind == l.kind) {
        mantissa = sig_s + sig_l;
        if (mantissa < sig_s) {
            mantissa = (mantissa >> 1) | mantissa_leading_one;
            ++exponent;
        }
    } else if (sig_s >= sig_l) {
        mantissa = sig_s - sig_l;
    } else {
        mantissa = sig_l - sig_s;
        kind = l.kind;
    }
    if (mantissa == 0) return constants::zero;
    while ((mantissa & mantissa_leading_one) == 0) {
        mantissa <<= 1;
        --exponent;
    }
    if (exponent > exponent_largest) return constants::err;
    return StackValue{kind, exponent, mantissa};
}

// A + (-B); a zero B stays positive.
StackValue subtract(StackValue a, StackValue b) { return add(a, negate(b)); }

}  // namespace soft

void add(Instance& in) {
    if (!prepare_two(in)) return;
    replace_top(in, 2, soft::add(second(in), top(in)));
}

void subtract(Instance& in) {
    if (!prepare_two(in)) return;
    replace_top(in, 2, soft::subtract(second(in), top(in)));
}

}  // namespace kalven

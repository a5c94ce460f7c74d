// Division of stack values.
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"

namespace kalven {

namespace soft {

// Long division of the dividend by the divisor in four 16-bit quotient
// digits; the last remainder is dropped, so the quotient is truncated. The
// dividend is below the divisor, so the quotient fits 64 bits: it is
// floor(dividend * 2^64 / divisor), which is what the digit-by-digit
// division with its corrected estimates yields.
static std::uint64_t truncated_quotient(std::uint64_t dividend, std::uint64_t divisor) {
    using Wide = unsigned __int128;
    return static_cast<std::uint64_t>((Wide{dividend} << 64) / divisor);
}

// E = E_A - (E_B - 1023) - 1, the sign the exclusive or of the kinds. A zero
// divisor (most significant word 0) gives ERR, 0/0 included. When the
// divisor's top word is not above the dividend's, the dividend is shifted
// right one bit (that bit is lost) and E grows by one, so the quotient of
// the mantissas stays below 2^64.
StackValue divide(StackValue a, StackValue b) {
    if (b.is_zero()) return constants::err;
    auto exponent = static_cast<std::uint16_t>(a.exponent - (b.exponent - 0x3FF) - 1);
    const auto kind = static_cast<std::uint8_t>(a.kind ^ b.kind);
    std::uint64_t dividend = a.mantissa;
    if (b.top_word() <= a.top_word()) {
        dividend >>= 1;
        ++exponent;
    }
    return normalise_and_check(StackValue{kind, exponent, truncated_quotient(dividend, b.mantissa)});
}

}  // namespace soft

void divide(Instance& in) {
    if (!prepare_two(in)) return;
    replace_top(in, 2, soft::divide(second(in), top(in)));
}

}  // namespace kalven

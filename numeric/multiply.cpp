// Multiplication of stack values.
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"

namespace kalven {

namespace soft {

// The upper 64 bits of the sum of the partial products of the 16-bit words
// a_i * b_j (a_0, b_0 most significant) with i + j <= 3: the low words of
// the column i + j = 3 still carry into the result, while the products
// below it are never formed. The product is thus truncated, and may fall a
// few units of its last bit short of the exact truncated product.
static std::uint64_t truncated_product(std::uint64_t a, std::uint64_t b) {
    using Wide = unsigned __int128;
    Wide sum = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const std::uint64_t a_i = (a >> (48 - 16 * i)) & 0xFFFF;
        // b_0 .. b_(3-i), aligned so that each product keeps its column.
        sum += Wide{a_i} * (b >> (16 * i));
    }
    return static_cast<std::uint64_t>(sum >> 16);
}

// E = E_A + E_B - 1022 in 16 bits, the sign the exclusive or of the kinds;
// the truncated product is normalised and checked (a zero operand gives 0,
// overflow and underflow give ERR).
StackValue multiply(StackValue a, StackValue b) {
    const auto exponent = static_cast<std::uint16_t>(a.exponent + b.exponent - 0x3FE);
    const auto kind = static_cast<std::uint8_t>(a.kind ^ b.kind);
    return normalise_and_check(StackValue{kind, exponent, truncated_product(a.mantissa, b.mantissa)});
}

}  // namespace soft

void multiply(Instance& in) {
    if (!prepare_two(in)) return;
    replace_top(in, 2, soft::multiply(second(in), top(in)));
}

}  // namespace kalven

#include "convert/plain_literal.h"

#include <bit>

#include "numeric/arithmetic.h"
#include "numeric/integer_conversion.h"
#include "numeric/powers_of_ten.h"

namespace kalven {

void finish_plain_literal(Instance& in, std::uint64_t value, int places, PlainLiteral& literal) {
    // The digit accumulator leaves zero, or the integer normalised; the
    // value is then divided by the power of ten of its places, which the
    // integer power leaves in the scratch.
    StackValue v = constants::zero;
    if (value != 0) {
        const int shift = std::countl_zero(value);
        v = StackValue{kind_positive, static_cast<std::uint16_t>(exponent_bias + 63 - shift), value << shift};
    }
    if (places != 0) {
        const StackValue power = powers_of_ten[static_cast<std::size_t>(places)];
        in.numeric.elementary = pack(power);
        v = soft::divide(v, power);
    }
    literal.is_small_integer = soft::to_small_integer(v, literal.integer);
    literal.packed = literal.is_small_integer ? 0 : pack(v);
}

}  // namespace kalven

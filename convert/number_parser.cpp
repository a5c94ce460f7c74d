#include "convert/number_parser.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "base/instance.h"
#include "convert/number_grammar.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"
#include "numeric/powers_of_ten.h"

namespace kalven {
namespace {

// The literal's two open steps, done without the stack wherever that gives
// the stack's bits.
class DigitsIn64Bits {
public:
    // Each digit makes the value value * 10 + digit through the stack: a
    // push of 10, a multiplication, a push of the digit and an addition.
    // While the result stays below 2^64 those steps are exact (10 has one
    // non-zero mantissa word, so the truncated product forms every non-zero
    // partial product, and the addition of two integers whose sum is below
    // 2^64 loses no bit), so the digits are gathered in a 64-bit integer and
    // the value is written once, normalised. From the first digit that would
    // reach 2^64 on, the stack steps run.
    void add_digit(Instance& in, char digit) {
        const auto d = static_cast<std::uint64_t>(digit - '0');
        if (!on_stack_) {
            // The stack steps would push two values above the one being built.
            if (in.evaluation.stack_top >= stack_capacity - 1) fail_request(in, error::stack_full);
            if (value_ <= (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
                value_ = value_ * 10 + d;
                return;
            }
            finish(in);
        }
        push(in, constants::ten);
        multiply(in);
        push_integer16(in, static_cast<std::int16_t>(d));
        add(in);
    }

    // Leaves the value on the top of the stack, in place of the zero pushed first.
    void finish(Instance& in) {
        if (on_stack_) return;
        on_stack_ = true;
        if (value_ == 0) return;
        const int shift = std::countl_zero(value_);
        top(in) = StackValue{kind_positive, static_cast<std::uint16_t>(exponent_bias + 63 - shift), value_ << shift};
    }

    // Up to 10^22 the integer power is exact, so the table gives its result;
    // its accumulator is left in the scratch location as the integer power
    // leaves it.
    static void push_power_of_ten(Instance& in, std::int16_t n) {
        push(in, constants::ten);
        const int magnitude = n < 0 ? -n : n;
        if (n == 0 || magnitude > largest_exact_power_of_ten) {
            integer_power(in, n);
            return;
        }
        const StackValue power = powers_of_ten[static_cast<std::size_t>(magnitude)];
        in.numeric.elementary = packed_powers_of_ten[static_cast<std::size_t>(magnitude)];
        top(in) = n < 0 ? soft::divide(constants::one, power) : power;
    }

private:
    std::uint64_t value_ = 0;
    bool on_stack_ = false;
};

}  // namespace

bool parse_number_with_fault(Instance& in, const char*& position, NumberFault& fault) {
    return number_grammar::parse_number<DigitsIn64Bits>(in, position, fault);
}

}  // namespace kalven

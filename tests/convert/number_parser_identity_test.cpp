// The number parser against its definition, the parser with every step on
// the stack (reference::parse_number_with_fault: value * 10 + digit by a push of 10,
// a multiplication, a push of the digit and an addition; every power of ten
// by the integer power): the same value to the last mantissa bit, the same
// end, the same failure flag and the same scratch, and the whole data block
// (differential::check_number_parser), on the digit runs around 2^64 and at
// the stack's limit; the row number_parser of fast_path_checks.h takes
// generated texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/instance.h"
#include "convert/national_settings_reader.h"
#include "convert/number_parser.h"
#include "differential.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"
#include "number_parser_support.h"
#include "numeric/arithmetic.h"
#include "numeric/elementary.h"
#include "numeric/powers_of_ten.h"

namespace kalven {
namespace {

using testing::parser_instance;

// The definition, every step as the stack operations do it.
bool stepwise_parse_number(Instance& in, const char*& position) {
    NumberFault fault;
    return reference::parse_number_with_fault(in, position, fault);
}

struct Outcome {
    bool parsed = false;
    long consumed = 0;
    int depth = 0;
    StackValue value{};
    std::uint64_t scratch = 0;
    bool failed_request = false;
};

template <typename Parse>
Outcome run(Parse parse, const std::string& text, char decimal, int depth_before = 0) {
    Instance& in = parser_instance(decimal);
    in.numeric.elementary = 0x0123'4567'89AB'CDEFULL;
    for (int i = 0; i < depth_before; ++i) push(in, constants::one);
    Outcome o;
    const char* p = text.c_str();
    try {
        o.parsed = parse(in, p);
    } catch (const FatalError& e) {
        EXPECT_EQ(e.number, error::stack_full);
        o.failed_request = true;
    }
    o.consumed = p - text.c_str();
    o.depth = stack_depth(in);
    o.value = top(in);
    o.scratch = in.numeric.elementary;
    return o;
}

void expect_same(const std::string& text, char decimal, int depth_before = 0) {
    const Outcome fast = run(parse_number, text, decimal, depth_before);
    const Outcome step = run(stepwise_parse_number, text, decimal, depth_before);
    SCOPED_TRACE("text \"" + text + "\" decimal " + decimal + " depth " + std::to_string(depth_before));
    ASSERT_EQ(fast.failed_request, step.failed_request);
    EXPECT_EQ(fast.depth, step.depth);
    if (fast.failed_request) return;
    EXPECT_EQ(fast.parsed, step.parsed);
    EXPECT_EQ(fast.consumed, step.consumed);
    EXPECT_EQ(fast.value.kind, step.value.kind);
    EXPECT_EQ(fast.value.exponent, step.value.exponent);
    EXPECT_EQ(fast.value.mantissa, step.value.mantissa)
        << std::hex << fast.value.mantissa << " " << step.value.mantissa;
    EXPECT_EQ(fast.scratch, step.scratch);
}

// The same through differential::check_number_parser: also the fault and
// the whole data block.
void expect_same_data_block(const std::string& text, char decimal, int depth_before = 0) {
    Instance& in = parser_instance(decimal);
    in.numeric.elementary = 0x0123'4567'89AB'CDEFULL;
    for (int i = 0; i < depth_before; ++i) push(in, constants::one);
    EXPECT_EQ(differential::check_number_parser(in, text.c_str(), depth_before), "")
        << "text \"" << text << "\" decimal " << decimal << " depth " << depth_before;
}

TEST(NumberParserIdentity, DigitRunsAroundTwoToThe64) {
    const char* texts[] = {
        "18446744073709551615",
        "18446744073709551616",
        "18446744073709551619",
        "18446744073709551620",
        "1844674407370955161",
        "1844674407370955162",
        "184467440737095516159",
        "99999999999999999999",
        "9999999999999999999",
        "10000000000000000000",
        "00000000000000000000000000001",
        "1.8446744073709551615",
        "0.18446744073709551616",
        "123456789012345678901234567890",
        "98765432109876543210",
        "0",
        "000",
        "0.000",
    };
    for (const char* t : texts) {
        expect_same(t, '.');
        expect_same_data_block(t, '.');
    }
}

// The stepwise parser pushes two values above the one it builds: with one
// free entry left it fails, with two it does not.
TEST(NumberParserIdentity, StackLimit) {
    for (const char* t : {"7", "12.5", "1E5", ".", "-3%", "18446744073709551616"}) {
        for (int depth = stack_capacity - 3; depth < stack_capacity; ++depth) {
            expect_same(t, '.', depth);
            expect_same_data_block(t, '.', depth);
        }
    }
}

// The table holds what the integer power gives for every power in it, and
// what the integer power leaves in its scratch location.
TEST(PowersOfTen, AreTheIntegerPowers) {
    for (int k = 0; k <= largest_exact_power_of_ten; ++k) {
        Instance& in = parser_instance('.');
        push(in, constants::ten);
        integer_power(in, static_cast<std::int16_t>(k));
        const StackValue power = powers_of_ten[static_cast<std::size_t>(k)];
        EXPECT_EQ(top(in), power) << "10^" << k;
        if (k > 0) {
            EXPECT_EQ(in.numeric.elementary, pack(power)) << "10^" << k;
        }
    }
}

// The reciprocals of the powers, 10^-k as the number parser makes it: the
// division of 1 by the power on the stack.
TEST(PowersOfTen, ReciprocalsAreTheDivisions) {
    for (int k = 1; k <= largest_exact_power_of_ten; ++k) {
        const auto i = static_cast<std::size_t>(k);
        EXPECT_EQ(reciprocal_powers_of_ten[i], soft::divide(constants::one, powers_of_ten[i])) << "10^-" << k;
        EXPECT_EQ(power_of_ten_reciprocals[i], soft::reciprocal_of(powers_of_ten[i].mantissa)) << "10^" << k;
    }
}

}  // namespace
}  // namespace kalven

/*
 * Checks how a 64-bit mantissa is rounded to the 53 bits of a double, and the integer part,
 * halving and normalisation of the same values. Constant tables feed loops that compare whole
 * stack values or packed bits, so a wrong kind or exponent fails as a wrong mantissa does. The
 * packing test rebuilds a double by hand from the rounding step and holds it against the same
 * expected bits as pack. Tests that use the stack begin with a fresh instance, so they do not
 * depend on their order.
 */
#include <gtest/gtest.h>

#include "numeric/arithmetic.h"
#include "numeric_support.h"

namespace kalven {
namespace {

using testing::value;

struct UnaryCase {
    const char* name;
    StackValue a;
    StackValue result;
};

// A double keeps the top 53 of the 64 bits, so 2^10 is half of the last kept unit, 2^11. When the
// sum passes 2^64 it moves right by one and the carry becomes the top bit: all ones plus 0x400
// leaves 0x3FF and a carry, hence 0x1FF below the leading one.
constexpr UnaryCase rounding_steps[] = {
    {"adds 2^10", value(0x00, 0x3FF, 0x8000'0000'0000'0000), value(0x00, 0x3FF, 0x8000'0000'0000'0400)},
    {"keeps the low bits", value(0xFF, 0x3FF, 0x8000'0000'0000'03FF), value(0xFF, 0x3FF, 0x8000'0000'0000'07FF)},
    {"a carry out raises the exponent", value(0x00, 0x3FF, 0xFFFF'FFFF'FFFF'FC00),
     value(0x00, 0x400, 0x8000'0000'0000'0000)},
    {"a carry out brings the one in on top", value(0x00, 0x3FF, 0xFFFF'FFFF'FFFF'FFFF),
     value(0x00, 0x400, 0x8000'0000'0000'01FF)},
};

TEST(RoundingStep, Cases) {
    for (const UnaryCase& c : rounding_steps) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(soft::round_step(c.a), c.result);
    }
}

// The rounding step on the top, in place; NA, ERR and strings are left as
// they are.
void round_step(Instance& in) {
    if (!top(in).is_special()) top(in) = soft::round_step(top(in));
}

TEST(RoundingStep, OnTheStackLeavesNotNumbersAlone) {
    Instance& in = testing::fresh_instance();
    push(in, constants::na);
    round_step(in);
    EXPECT_EQ(top(in), constants::na);
    push(in, value(0x00, 0x3FF, 0x8000'0000'0000'0000));
    round_step(in);
    EXPECT_EQ(top(in), value(0x00, 0x3FF, 0x8000'0000'0000'0400));
}

// Packing is the rounding step followed by dropping the low 11 bits.
struct PackCase {
    const char* name;
    StackValue value;
    std::uint64_t packed;
};

// In a tie the low bits are 0x400; adding 0x400 gives 0x800, the last bit kept, so the magnitude
// grows whatever the sign.
constexpr PackCase packings[] = {
    {"the constant 0.1", constants::tenth, 0x3FB9'9999'9999'999A},
    {"the constant pi", constants::pi, 0x4009'21FB'5444'2D18},
    {"1 + 2^-53 ties away from zero", value(0x00, 0x3FF, 0x8000'0000'0000'0400), 0x3FF0'0000'0000'0001},
    {"-(1 + 2^-53) ties away from zero", value(0xFF, 0x3FF, 0x8000'0000'0000'0400), 0xBFF0'0000'0000'0001},
    {"1 + 2^-64 is 1", value(0x00, 0x3FF, 0x8000'0000'0000'0001), 0x3FF0'0000'0000'0000},
    {"all ones become the next power of two", value(0x00, 0x3FF, 0xFFFF'FFFF'FFFF'FFFF), 0x4000'0000'0000'0000},
};

TEST(RoundingStep, IsThePackingRounding) {
    for (const PackCase& c : packings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pack(c.value), c.packed);
        const StackValue r = soft::round_step(c.value);
        const std::uint64_t sign = r.kind == kind_negative ? 1ULL << 63 : 0;
        // The shift drops the 11 rounded bits, and the mask drops the leading one, which a double
        // implies but does not store.
        const std::uint64_t fields =
            sign | (std::uint64_t{r.exponent} << 52) | ((r.mantissa >> 11) & ((1ULL << 52) - 1));
        EXPECT_EQ(fields, c.packed);
    }
    EXPECT_EQ(pack(unpack(0x3FB9'9999'9999'999A)), 0x3FB9'9999'9999'999AULL) << "the double 0.1 survives";
    EXPECT_EQ(pack(unpack(0x4009'21FB'5444'2D18)), 0x4009'21FB'5444'2D18ULL) << "the double pi survives";
}

TEST(TruncationNudge, AddsOneUnitOfTheDouble) {
    // The nudge works on the magnitude, so a negative number moves away from zero; in the second
    // case the carry runs through all the fraction bits, from just under 3 to 3.
    EXPECT_EQ(pack(soft::truncation_nudge(unpack(0x3FF0'0000'0000'0000))), 0x3FF0'0000'0000'0001ULL);
    EXPECT_EQ(pack(soft::truncation_nudge(unpack(0xC007'FFFF'FFFF'FFFF))), 0xC008'0000'0000'0000ULL);
}

struct IntegerPartCase {
    const char* name;
    std::uint64_t a;       // packed
    std::uint64_t result;  // packed
};

// The nudge comes before the truncation, which is why a double one unit below 3 gives 3 and not 2.
// From exponent 0x433 (2^52) on, one unit is 1 or more, so a nudge would change a whole number:
// 2^52 + 1 would become 2^52 + 2. Results are compared as bits, which tells the zero of -0.5 from
// a negative zero.
constexpr IntegerPartCase integer_parts[] = {
    {"2.9999999999999996 is 3", 0x4007'FFFF'FFFF'FFFF, 0x4008'0000'0000'0000},
    {"-2.9999999999999996 is -3", 0xC007'FFFF'FFFF'FFFF, 0xC008'0000'0000'0000},
    {"-0.5 is the positive zero", 0xBFE0'0000'0000'0000, 0},
    {"-7.9 is -7", 0xC01F'9999'9999'999A, 0xC01C'0000'0000'0000},
    {"2.5 is 2", 0x4004'0000'0000'0000, 0x4000'0000'0000'0000},
    {"1 is 1", 0x3FF0'0000'0000'0000, 0x3FF0'0000'0000'0000},
    {"zero", 0, 0},
    {"2^52 - 0.5 is nudged to 2^52", 0x432F'FFFF'FFFF'FFFF, 0x4330'0000'0000'0000},
    {"2^52 + 1 stays: no nudge where a double is whole", 0x4330'0000'0000'0001, 0x4330'0000'0000'0001},
    {"2^53 stays", 0x4340'0000'0000'0000, 0x4340'0000'0000'0000},
    {"2^62 stays", 0x43D0'0000'0000'0000, 0x43D0'0000'0000'0000},
    {"1E300 stays", 0x7E37'E43C'8800'759C, 0x7E37'E43C'8800'759C},
};

TEST(IntegerPart, Cases) {
    for (const IntegerPartCase& c : integer_parts) {
        SCOPED_TRACE(c.name);
        Instance& in = testing::fresh_instance();
        push_packed(in, c.a);
        integer_part(in);
        ASSERT_EQ(stack_depth(in), 1);
        EXPECT_EQ(testing::hex(pop_packed(in)), testing::hex(c.result));
    }
}

TEST(IntegerPart, ClearsTheFractionOfTheFullMantissa) {
    // 2^60 + 0.5: the fraction below a double's last bit goes too.
    EXPECT_EQ(soft::integer_part(value(0x00, 0x3FF + 60, 0x8000'0000'0000'0004)),
              value(0x00, 0x3FF + 60, 0x8000'0000'0000'0000));
    // 2^40 + 0.75 as a stack value: 64 bits hold the fraction bits too.
    const StackValue v = value(0x00, 0x3FF + 40, 0x8000'0000'0000'0000 | (0x3ULL << 21));
    // At 2^40 the lowest mantissa bit is worth 2^-23, so bits 22 and 21 are 0.5 and 0.25. A
    // double's unit here is 2^-12, too little to carry 0.75 up to 1.
    EXPECT_EQ(soft::integer_part(v), value(0x00, 0x3FF + 40, 0x8000'0000'0000'0000));
}

constexpr UnaryCase halvings[] = {
    {"1 is 0.5", constants::one, constants::half},
    {"-10 is -5", value(0xFF, 0x402, 0xA000'0000'0000'0000), value(0xFF, 0x401, 0xA000'0000'0000'0000)},
    {"zero stays zero", constants::zero, constants::zero},
    {"the smallest exponent underflows to ERR", value(0x00, 0x000, 0x8000'0000'0000'0000), constants::err},
};

TEST(Halving, Cases) {
    for (const UnaryCase& c : halvings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(soft::halve(c.a), c.result);
    }
}

// Each shift to the left costs one from the exponent. The mantissa 0x2000'0000'0000'0000 needs two
// shifts, which takes exponent 1 to -1 and so to ERR. A zero mantissa has no leading one to find
// and loses its kind and exponent too.
constexpr UnaryCase normalisations[] = {
    {"shifts the leading one up", value(0x00, 0x3FF, 0x0000'0000'0000'0001),
     value(0x00, 0x3FF - 63, 0x8000'0000'0000'0000)},
    {"a zero mantissa is the zero value", value(0xFF, 0x123, 0), constants::zero},
    {"below exponent 0 is ERR", value(0x00, 0x001, 0x4000'0000'0000'0000 >> 1), constants::err},
    {"exponent 2047 is ERR", value(0x00, 0x7FF, 0x8000'0000'0000'0000), constants::err},
    {"exponent 2046 stays", value(0xFF, 0x7FE, 0x8000'0000'0000'0000), value(0xFF, 0x7FE, 0x8000'0000'0000'0000)},
};

TEST(NormaliseAndCheck, Cases) {
    for (const UnaryCase& c : normalisations) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(soft::normalise_and_check(c.a), c.result);
    }
}

}  // namespace
}  // namespace kalven

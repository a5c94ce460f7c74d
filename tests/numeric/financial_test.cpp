/*
 * Checks the loan, annuity, growth and depreciation functions that take three or four operands
 * from an Instance's stack. Tables of numeric cases compare packed results bit for bit, split into
 * exactly stated and recorded ones. The remaining tests push mixtures of numbers, strings, NA and
 * ERR, in the order the arguments are written, to fix which operand decides the result. They use
 * one function of each operand count to state the rule.
 */
#include <gtest/gtest.h>

#include "numeric/financial.h"
#include "numeric_support.h"

namespace kalven {
namespace {

using testing::err_bits;
using testing::FunctionCase;

// At a zero rate @PMT is simply 1000 / 10, while @PV and @FV give ERR. The @SYD rows divide by 1 +
// ... + 9 = 45: period 1 gives 900 * 9 / 45 = 180 and period 9 gives 900 * 1 / 45 = 20. In the
// @DDB rows with salvage 500 the first period takes 2/5 of 1000, leaving 600. The second would
// take 240, but only 100 remains above the salvage, so the third takes nothing.
constexpr FunctionCase exact_cases[] = {
    {"@PMT(1000, 0, 10) is 100", payment, 3, {1000, 0, 10}, 0x4059'0000'0000'0000},
    {"@PMT(1000, 0, 0) is ERR", payment, 3, {1000, 0, 0}, err_bits},
    {"@PV(100, 0, 10) is ERR", present_value, 3, {100, 0, 10}, err_bits},
    {"@FV(100, 0, 10) is ERR", future_value, 3, {100, 0, 10}, err_bits},
    {"@RATE(100, 0, 2) is ERR", rate, 3, {100, 0, 2}, err_bits},
    {"@RATE(121, 100, 0) is ERR", rate, 3, {121, 100, 0}, err_bits},
    {"@TERM(100, 0, 210) is ERR", term, 3, {100, 0, 210}, err_bits},
    {"@TERM(0, 0.1, 210) is ERR", term, 3, {0, 0.1, 210}, err_bits},
    {"@CTERM(0, 121, 100) is ERR", compounding_term, 3, {0, 121, 100}, err_bits},
    {"@CTERM(0.1, -121, 100) is ERR", compounding_term, 3, {0.1, -121, 100}, err_bits},
    {"@SLN(1000, 100, 9) is 100", straight_line_depreciation, 3, {1000, 100, 9}, 0x4059'0000'0000'0000},
    {"@SLN(1000, 100, 0) is ERR", straight_line_depreciation, 3, {1000, 100, 0}, err_bits},
    {"@SYD(1000, 100, 9, 1) is 180", sum_of_years_digits_depreciation, 4, {1000, 100, 9, 1}, 0x4066'8000'0000'0000},
    {"@SYD(1000, 100, 9, 9) is 20", sum_of_years_digits_depreciation, 4, {1000, 100, 9, 9}, 0x4034'0000'0000'0000},
    {"@SYD(1000, 100, 9, 10) is ERR", sum_of_years_digits_depreciation, 4, {1000, 100, 9, 10}, err_bits},
    {"@SYD(1000, 100, 9, 0.5) is ERR", sum_of_years_digits_depreciation, 4, {1000, 100, 9, 0.5}, err_bits},
    {"@DDB(1000, 100, 10, 11) is ERR", double_declining_balance_depreciation, 4, {1000, 100, 10, 11}, err_bits},
    {"@DDB(1000, 100, 10, 0.5) is ERR", double_declining_balance_depreciation, 4, {1000, 100, 10, 0.5}, err_bits},
    {"@DDB(100, 200, 5, 1) is ERR: cost below salvage",
     double_declining_balance_depreciation,
     4,
     {100, 200, 5, 1},
     err_bits},
    {"@DDB(-100, -200, 5, 1) is ERR: a negative cost",
     double_declining_balance_depreciation,
     4,
     {-100, -200, 5, 1},
     err_bits},
    {"@DDB(1000, 500, 5, 2) brings the book value down to the salvage",
     double_declining_balance_depreciation,
     4,
     {1000, 500, 5, 2},
     0x4059'0000'0000'0000},
    {"@DDB(1000, 500, 5, 3) is 0: the book value is at the salvage",
     double_declining_balance_depreciation,
     4,
     {1000, 500, 5, 3},
     0},
    // f = 1 - 2/2 = 0, and f ^ 0 is 0 ^ 0.
    {"@DDB(1000, 100, 2, 1) is ERR", double_declining_balance_depreciation, 4, {1000, 100, 2, 1}, err_bits},
};

// Some ERR rows sit just past a limit, such as period 10 of a life of 9 or period 0.5, so they
// mark where the accepted range ends.
TEST(FinancialFunctions, ExactResults) {
    for (const FunctionCase& c : exact_cases) testing::expect_case(c);
}

// Recorded once checked against the true values: within about two units in
// the last place.
constexpr FunctionCase golden_cases[] = {
    {"@PMT(1000, 0.1, 2) is about 576.19", payment, 3, {1000, 0.1, 2}, 0x4082'0186'1861'8619},
    {"@PV(576.19, 0.1, 2) is about 1000", present_value, 3, {576.19, 0.1, 2}, 0x408F'3FFE'4EB4'4202},
    {"@FV(100, 0.1, 2) is 210 within the last bits", future_value, 3, {100, 0.1, 2}, 0x406A'3FFF'FFFF'FFFE},
    {"@RATE(121, 100, 2) is 0.1", rate, 3, {121, 100, 2}, 0x3FB9'9999'9999'999A},
    {"@TERM(100, 0.1, 210) is 2", term, 3, {100, 0.1, 210}, 0x4000'0000'0000'0000},
    {"@CTERM(0.1, 121, 100) is 2", compounding_term, 3, {0.1, 121, 100}, 0x4000'0000'0000'0000},
    {"@DDB(1000, 100, 10, 1) is 200 within the last bits",
     double_declining_balance_depreciation,
     4,
     {1000, 100, 10, 1},
     0x4068'FFFF'FFFF'FFFE},
    {"@DDB(1000, 100, 10, 10)", double_declining_balance_depreciation, 4, {1000, 100, 10, 10}, 0x403A'D7F2'9ABC'AF4A},
};

// Several rows invert one another, which helps when judging a changed result: 100 paid twice at
// 0.1 grows to 210, and @TERM gets the 2 back from 210. Likewise 100 * 1.1^2 = 121 links @RATE and
// @CTERM. The @FV result and the first @DDB result are recorded two units below 210 and 200, so a
// more accurate power would change them.
TEST(FinancialFunctions, GoldenResults) {
    for (const FunctionCase& c : golden_cases) testing::expect_case(c);
}

using Operation = void (*)(Instance&);

// Pushes cost, salvage, life and period, with the one at `string_at` a string.
std::uint64_t depreciation_with_string(Operation operation, int string_at) {
    // With numbers throughout, the sum-of-years'-digits result would be 180, so the strings'
    // effect shows against that.
    constexpr double arguments[4] = {1000, 100, 9, 1};
    Instance& in = testing::fresh_instance();
    // The cost goes first and ends up deepest, the period last and on top.
    for (int i = 0; i < 4; ++i) {
        if (i == string_at) {
            push_string(in, "text");
        } else {
            push_packed(in, testing::bits_of(arguments[i]));
        }
    }
    operation(in);
    // ASSERT_EQ returns without a value, so it cannot be used in a function that returns one;
    // EXPECT_EQ records the failure and goes on.
    EXPECT_EQ(stack_depth(in), 1);
    return pop_packed(in);
}

// If the cost counted as 0 like the other strings, the sum-of-years'-digits formula would give (0
// - 100) * 9 / 45 = -20. Expecting ERR pins down a separate rule for the first operand.
TEST(FinancialFunctions, AStringAsTheCostIsErr) {
    EXPECT_EQ(depreciation_with_string(sum_of_years_digits_depreciation, 0), err_bits);
    EXPECT_EQ(depreciation_with_string(double_declining_balance_depreciation, 0), err_bits);
}

TEST(FinancialFunctions, AStringAsAnotherArgumentCountsAsZero) {
    // @SYD(1000, "", 9, 1) = 1000 * 9 / 45.
    EXPECT_EQ(depreciation_with_string(sum_of_years_digits_depreciation, 1), 0x4069'0000'0000'0000ULL);
    // @SYD(1000, 100, 9, "") is ERR: the period 0 is below 1.
    EXPECT_EQ(depreciation_with_string(sum_of_years_digits_depreciation, 3), err_bits);
}

// An operand of the tables below: a value, or a string when `is_string`.
struct Operand {
    StackValue value;
    // The default lets a plain value be written with one initialiser, as in the constants for NA
    // and ERR below.
    bool is_string = false;
};

void push_operand(Instance& in, const Operand& op) {
    if (op.is_string) {
        push_string(in, "text");
    } else {
        push(in, op.value);
    }
}

// The zero only fills the field: push_operand does not look at the value when the flag is set.
const Operand a_string{constants::zero, true};
const Operand na{constants::na};
const Operand err{constants::err};
// Unpacks the double's bits into a stack value, so numbers, NA and ERR can share one table and one
// push.
Operand number(double d) { return Operand{unpack(testing::bits_of(d))}; }

// Varies the cost and the period and keeps the salvage at 100 and the life at 9. ERR or a string
// as the cost gives ERR even when the period is NA, so the deepest operand takes precedence. NA as
// the period counts once the cost is an ordinary number.
TEST(FinancialFunctions, FourOperandRule) {
    struct Case {
        const char* name;
        Operand cost;
        Operand period;
        StackValue result;
    };
    const Case cases[] = {
        {"NA as the cost", na, number(1), constants::na},
        {"ERR as the cost", err, number(1), constants::err},
        {"a string as the cost", a_string, number(1), constants::err},
        {"NA as the period", number(1000), na, constants::na},
        {"NA as the cost and the period", na, na, constants::na},
        {"ERR as the cost and NA as the period", err, na, constants::err},
        {"a string as the cost and NA as the period", a_string, na, constants::err},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance& in = testing::fresh_instance();
        push_operand(in, c.cost);
        push_operand(in, number(100));
        push_operand(in, number(9));
        push_operand(in, c.period);
        sum_of_years_digits_depreciation(in);
        ASSERT_EQ(stack_depth(in), 1);
        // Compared unpacked with the constants themselves, and read without removing the result.
        EXPECT_EQ(top(in), c.result);
    }
}

// Where special operands are mixed, the one pushed earlier decides. (1, NA, a string) gives NA,
// but with the last two exchanged the string comes first and the result is ERR. In the same way
// ERR in second place outranks NA in third. The row with -5 shows that the sign of a later number
// does not disturb an NA below it.
TEST(FinancialFunctions, ThreeOperandRule) {
    struct Case {
        const char* name;
        Operand first;
        Operand second;
        Operand third;
        StackValue result;
    };
    const Case cases[] = {
        {"NA, 5, 6", na, number(5), number(6), constants::na},
        {"NA, -5, 6", na, number(-5), number(6), constants::na},
        {"1, NA, a string", number(1), na, a_string, constants::na},
        {"1, a string, NA", number(1), a_string, na, constants::err},
        {"ERR, 5, 6", err, number(5), number(6), constants::err},
        {"1, ERR, NA", number(1), err, na, constants::err},
        {"1, 5, ERR", number(1), number(5), err, constants::err},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance& in = testing::fresh_instance();
        push_operand(in, c.first);
        push_operand(in, c.second);
        push_operand(in, c.third);
        straight_line_depreciation(in);
        ASSERT_EQ(stack_depth(in), 1);
        EXPECT_EQ(top(in), c.result);
    }
}

}  // namespace
}  // namespace kalven

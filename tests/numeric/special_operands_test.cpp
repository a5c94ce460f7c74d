/*
 * Checks what arithmetic, sign and comparison do when operands are strings, NA or ERR as well as
 * numbers. The binary operations share one table of outcomes, run through the stack; where a
 * number is due, the expected value comes from the matching function on plain values. So the table
 * tests the choice of outcome and the handling of the stack, not the arithmetic itself. The sign
 * and comparison tests carry their expected results as written numbers.
 */
#include <gtest/gtest.h>

#include "numeric/arithmetic.h"
#include "numeric_support.h"

namespace kalven {
namespace {

// One operand as a test writes it.
enum class Operand { number, string, na, err };

// The number is used for Operand::number alone; the other kinds push a fixed value and ignore it.
void push_operand(Instance& in, Operand op, std::uint64_t number) {
    switch (op) {
        case Operand::number:
            push_packed(in, number);
            break;
        case Operand::string:
            push_string(in, "text");
            break;
        case Operand::na:
            push(in, constants::na);
            break;
        case Operand::err:
            push(in, constants::err);
            break;
    }
}

// What a binary operation leaves: its result computed from the numbers (a
// string counting as 0), or NA, or ERR.
enum class Outcome { compute, na, err };

struct TwoOperandCase {
    Operand left;
    Operand right;
    Outcome outcome;
};

// ERR on either side gives ERR. NA and a string depend on the order: NA on the left gives NA, but
// a string on the left of NA gives ERR. Swapping the operands in an implementation would therefore
// fail here even for add and multiply.
constexpr TwoOperandCase two_operands[] = {
    {Operand::number, Operand::number, Outcome::compute},
    {Operand::number, Operand::string, Outcome::compute},
    {Operand::number, Operand::na, Outcome::na},
    {Operand::number, Operand::err, Outcome::err},
    {Operand::string, Operand::number, Outcome::compute},
    {Operand::string, Operand::string, Outcome::compute},
    {Operand::string, Operand::na, Outcome::err},
    {Operand::string, Operand::err, Outcome::err},
    {Operand::na, Operand::number, Outcome::na},
    {Operand::na, Operand::string, Outcome::na},
    {Operand::na, Operand::na, Outcome::na},
    {Operand::na, Operand::err, Outcome::err},
    {Operand::err, Operand::number, Outcome::err},
    {Operand::err, Operand::string, Outcome::err},
    {Operand::err, Operand::na, Outcome::err},
    {Operand::err, Operand::err, Outcome::err},
};

struct BinaryOperation {
    const char* name;
    void (*operation)(Instance&);
    StackValue (*on_values)(StackValue, StackValue);
};

constexpr BinaryOperation binary_operations[] = {
    {"add", add, soft::add},
    {"subtract", subtract, soft::subtract},
    {"multiply", multiply, soft::multiply},
    {"divide", divide, soft::divide},
};

TEST(SpecialOperands, TwoOperandTable) {
    constexpr std::uint64_t left_number = 0x4014'0000'0000'0000;   // 5
    constexpr std::uint64_t right_number = 0x4000'0000'0000'0000;  // 2
    for (const BinaryOperation& op : binary_operations) {
        for (const TwoOperandCase& c : two_operands) {
            // The leading colons are needed because plain testing means kalven::testing here.
            // Operands print as their place in the enum, so "divide 1 2" is a string divided by
            // NA.
            SCOPED_TRACE(::testing::Message() << op.name << " " << int(c.left) << " " << int(c.right));
            Instance& in = testing::fresh_instance();
            push_packed(in, 0x3FF0'0000'0000'0000);  // below the operands, untouched
            push_operand(in, c.left, left_number);
            push_operand(in, c.right, right_number);
            op.operation(in);
            ASSERT_EQ(stack_depth(in), 2);
            StackValue expected = constants::err;
            if (c.outcome == Outcome::na) expected = constants::na;
            if (c.outcome == Outcome::compute) {
                const StackValue a = c.left == Operand::string ? constants::zero : unpack(left_number);
                const StackValue b = c.right == Operand::string ? constants::zero : unpack(right_number);
                // With a string on the right the divisor is zero, and whatever soft::divide
                // returns for 5 and 0 is what the stack operation must leave.
                expected = op.on_values(a, b);
            }
            EXPECT_EQ(top(in), expected);
            pop(in);
            EXPECT_EQ(pop_packed(in), 0x3FF0'0000'0000'0000ULL);
        }
    }
}

// Here the result is a written number, so this case does not lean on soft::add as the table does.
TEST(SpecialOperands, AStringPlusOneIsOne) {
    Instance& in = testing::fresh_instance();
    push_string(in, "abc");
    push_packed(in, 0x3FF0'0000'0000'0000);
    add(in);
    EXPECT_EQ(pop_packed(in), 0x3FF0'0000'0000'0000ULL);
}

struct UnaryOperation {
    const char* name;
    void (*operation)(Instance&);
};

constexpr UnaryOperation unary_operations[] = {
    {"negate", negate},
    {"absolute value", absolute_value},
    {"integer part", integer_part},
    {"halve", halve},
};

TEST(SpecialOperands, UnaryOperationsOfAStringNaAndErr) {
    for (const UnaryOperation& op : unary_operations) {
        SCOPED_TRACE(op.name);
        // The three operands pile up on one instance. The depth of 3 at the end shows that the
        // operations replaced the top without adding or removing a value.
        Instance& in = testing::fresh_instance();
        push_string(in, "x");
        op.operation(in);
        EXPECT_EQ(top(in), constants::zero) << "a string is 0";
        push(in, constants::na);
        op.operation(in);
        EXPECT_EQ(top(in), constants::na);
        push(in, constants::err);
        op.operation(in);
        EXPECT_EQ(top(in), constants::err);
        EXPECT_EQ(stack_depth(in), 3);
    }
}

// -1, 0 or +1 for the top; NA, ERR and strings give +1.
int sign_test(const Instance& in) { return soft::sign(top(in)); }

struct SignCase {
    const char* name;
    std::uint64_t packed;
    // Kept apart from sign because it is not always its opposite: NA and ERR give 1 both before
    // and after negation.
    int negated_sign;  // sign of the negated value
    int sign;
};

constexpr SignCase signs[] = {
    {"1", 0x3FF0'0000'0000'0000, -1, 1},       {"-2", 0xC000'0000'0000'0000, 1, -1},
    {"zero stays zero and positive", 0, 0, 0}, {"NA", 0xFFF0'0000'0000'0000, 1, 1},
    {"ERR", 0x7FF0'0000'0000'0000, 1, 1},
};

TEST(Sign, NegationAbsoluteValueAndSignTest) {
    for (const SignCase& c : signs) {
        SCOPED_TRACE(c.name);
        Instance& in = testing::fresh_instance();
        push_packed(in, c.packed);
        // The sign test reads the top without popping it, so one value passes through all three
        // steps: -2 gives -1, then 1 once negated, and 1 again as an absolute value.
        EXPECT_EQ(sign_test(in), c.sign);
        negate(in);
        EXPECT_EQ(sign_test(in), c.negated_sign);
        absolute_value(in);
        EXPECT_EQ(sign_test(in), c.sign == 0 ? 0 : 1);
        EXPECT_EQ(stack_depth(in), 1);
    }
    Instance& in = testing::fresh_instance();
    push(in, constants::zero);
    negate(in);
    // Compares the whole value, kind included, where the loop above saw only the sign.
    EXPECT_EQ(top(in), constants::zero) << "-(0) is the positive zero";
}

// Arithmetic counts a string as 0, but the sign test looks at the value as it lies on the stack,
// so the answer is 1 and not 0.
TEST(Sign, StringsArePositiveToTheSignTest) {
    Instance& in = testing::fresh_instance();
    push_string(in, "");
    EXPECT_EQ(sign_test(in), 1);
}

struct CompareCase {
    std::uint64_t a;
    std::uint64_t b;
    int order;
};

constexpr CompareCase comparisons[] = {
    {0xBFF0'0000'0000'0000, 0x3FF0'0000'0000'0000, -1},  // -1 against 1
    {0x4000'0000'0000'0000, 0x3FF0'0000'0000'0000, 1},   // 2 against 1
    {0xC000'0000'0000'0000, 0xBFF0'0000'0000'0000, -1},  // -2 against -1
    {0x3FF0'0000'0000'0001, 0x3FF0'0000'0000'0000, 1},   // the mantissa decides
    {0x4014'0000'0000'0000, 0x4014'0000'0000'0000, 0},  {0, 0xBFF0'0000'0000'0000, 1},
};

TEST(Compare, Cases) {
    for (const CompareCase& c : comparisons) {
        SCOPED_TRACE(testing::hex(c.a) + " against " + testing::hex(c.b));
        EXPECT_EQ(soft::compare(unpack(c.a), unpack(c.b)), c.order);
        // Swapping the operands must turn the order round; equal values give 0 both ways.
        EXPECT_EQ(soft::compare(unpack(c.b), unpack(c.a)), -c.order);
    }
}

}  // namespace
}  // namespace kalven

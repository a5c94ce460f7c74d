/*
 * Pins the table that gives the numeric library's operations their fixed slot numbers. An entry
 * holds its slot, a name and a variant that is either empty or a function pointer of one of
 * several signatures. The tests check the numbering, compare the table with a full list written
 * out here, and then use the lookups that fetch a function by slot and signature. A change to the
 * table therefore needs the same change in that list and, for an empty slot, in EmptySlots.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string_view>

#include "evaluator/numeric_entry_table.h"
#include "support.h"

namespace kalven {
namespace {

// The slot stored in an entry equals its index, which is what lets a slot number be used directly
// as a subscript. Entries without an operation still carry a name.
TEST(NumericEntryTable, HoldsFortySevenSlotsInOrder) {
    EXPECT_EQ(numeric_entry_table.size(), 47u);
    for (std::size_t i = 0; i < numeric_entry_table.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(numeric_entry_table[i].slot), i);
        EXPECT_FALSE(numeric_entry_table[i].name.empty());
    }
}

// The numbers of the slots are fixed, not only the order of the table: each
// number with the name and the operation it holds.
TEST(NumericEntryTable, EverySlotAtItsNumberWithItsOperation) {
    struct Slot {
        std::size_t number;
        std::string_view name;
        NumericOperation operation;
    };
    // Each function is wrapped in its signature type, which selects the variant's alternative. Two
    // operations are equal when both the alternative and the pointer match, so a function filed
    // under another kind would fail. A plain nullptr selects the empty alternative.
    const Slot slots[] = {
        {0, "add", StackOperation{add}},
        {1, "subtract", StackOperation{subtract}},
        {2, "negate", StackOperation{negate}},
        {3, "multiply", StackOperation{multiply}},
        {4, "divide", StackOperation{divide}},
        {5, "square root", StackOperation{square_root}},
        {6, "absolute value", StackOperation{absolute_value}},
        {7, "exponential", StackOperation{exponential}},
        {8, "remainder", StackOperation{remainder}},
        {9, "integer part", StackOperation{integer_part}},
        {10, "integer power", IntegerArgumentOperation{integer_power}},
        {11, "power", StackOperation{power}},
        {12, "natural logarithm", StackOperation{natural_logarithm}},
        {13, "common logarithm", StackOperation{common_logarithm}},
        {14, "sine", StackOperation{sine}},
        {15, "cosine", StackOperation{cosine}},
        {16, "tangent", StackOperation{tangent}},
        {17, "arc sine", StackOperation{arc_sine}},
        {18, "arc cosine", StackOperation{arc_cosine}},
        {19, "arc tangent", StackOperation{arc_tangent}},
        {20, "two-argument arc tangent", StackOperation{two_argument_arc_tangent}},
        {21, "held for a time-of-day conversion", nullptr},
        {22, "held for a time-of-day conversion", nullptr},
        {23, "16-bit integer to text", nullptr},
        {24, "fixed-decimal text", nullptr},
        {25, "scientific text", nullptr},
        {26, "present value", StackOperation{present_value}},
        {27, "future value", StackOperation{future_value}},
        {28, "held for a net present value", nullptr},
        {29, "payment", StackOperation{payment}},
        {30, "held for an internal rate", nullptr},
        {31, "16-bit decimal integer from own text", nullptr},
        {32, "16-bit decimal integer from text", nullptr},
        {33, "number from text", nullptr},
        {34, "push a 16-bit signed integer", IntegerArgumentOperation{push_integer16}},
        {35, "push a 32-bit signed integer", Integer32ArgumentOperation{push_integer32}},
        {36, "pop as a 16-bit signed integer", PopIntegerOperation{pop_integer16}},
        {37, "held for a 32-bit pop", nullptr},
        {38, "normalise and check", StackOperation{normalise_and_check}},
        {39, "halve", StackOperation{halve}},
        {40, "round to a number of places", StackOperation{round_to_places}},
        {41, "compounding term", StackOperation{compounding_term}},
        {42, "double-declining-balance depreciation", StackOperation{double_declining_balance_depreciation}},
        {43, "rate", StackOperation{rate}},
        {44, "straight-line depreciation", StackOperation{straight_line_depreciation}},
        {45, "sum-of-the-years'-digits depreciation", StackOperation{sum_of_years_digits_depreciation}},
        {46, "term", StackOperation{term}},
    };
    // With equal sizes no table entry goes unchecked and no subscript below runs past the end, so
    // the test stops here if they differ.
    ASSERT_EQ(std::size(slots), numeric_entry_table.size());
    for (const Slot& s : slots) {
        SCOPED_TRACE(s.number);
        EXPECT_EQ(numeric_entry_table[s.number].name, s.name);
        EXPECT_TRUE(numeric_entry_table[s.number].operation == s.operation);
    }
}

// These 11 slots leave 36 of the 47 with an operation. Empty means that the variant holds
// nullptr_t itself, not a null pointer of one of the function types.
TEST(NumericEntryTable, EmptySlots) {
    // Held slots, and those of the number text conversions.
    constexpr int empty[] = {21, 22, 23, 24, 25, 28, 30, 31, 32, 33, 37};
    for (int slot : empty) {
        EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(numeric_entry_table[slot].operation)) << slot;
    }
}

TEST(NumericEntryTable, StackOperationsBindByLookup) {
    static_assert(stack_operation(NumericSlot::add) == &add);
    static_assert(stack_operation(NumericSlot::double_declining_balance_depreciation) ==
                  &double_declining_balance_depreciation);
    // A lookup under the wrong signature yields nullptr and no error. integer_power takes an
    // integer besides the instance, so stack_operation cannot return it and the caller has to name
    // IntegerArgumentOperation, as in the next line. Being static_asserts, these checks fail the
    // build and not the run.
    static_assert(stack_operation(NumericSlot::integer_power) == nullptr);
    static_assert(numeric_operation<IntegerArgumentOperation>(NumericSlot::integer_power) == &integer_power);
    static_assert(numeric_operation<PopIntegerOperation>(NumericSlot::pop_integer16) == &pop_integer16);

    Instance& in = testing::fresh_instance();
    push_packed(in, testing::bits_of(7));
    push_packed(in, testing::bits_of(5));
    // The operation works on the instance's stack: the top value 5 is subtracted from the 7 below
    // it, and the 2 is left for pop_packed. Pushing in the other order would give -2.
    stack_operation(NumericSlot::subtract)(in);
    EXPECT_EQ(pop_packed(in), testing::bits_of(2));
}

}  // namespace
}  // namespace kalven

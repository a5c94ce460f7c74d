#include <gtest/gtest.h>

#include "evaluator/numeric_entry_table.h"
#include "support.h"

namespace kalven {
namespace {

TEST(NumericEntryTable, HoldsFortySevenSlotsInOrder) {
    EXPECT_EQ(numeric_entry_table.size(), 47u);
    for (std::size_t i = 0; i < numeric_entry_table.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(numeric_entry_table[i].slot), i);
        EXPECT_FALSE(numeric_entry_table[i].name.empty());
    }
}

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
    static_assert(stack_operation(NumericSlot::integer_power) == nullptr);
    static_assert(numeric_operation<IntegerArgumentOperation>(NumericSlot::integer_power) == &integer_power);
    static_assert(numeric_operation<PopIntegerOperation>(NumericSlot::pop_integer16) == &pop_integer16);

    Instance& in = testing::fresh_instance();
    push_packed(in, testing::bits_of(7));
    push_packed(in, testing::bits_of(5));
    stack_operation(NumericSlot::subtract)(in);
    EXPECT_EQ(pop_packed(in), testing::bits_of(2));
}

}  // namespace
}  // namespace kalven

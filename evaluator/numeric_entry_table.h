// The numeric entry table: the 47 entry points through which the interpreter
// and the evaluator's functions reach the numeric library's operations on the
// stack. (The compiler and the number conversions call the library
// directly.)
//
// Each entry holds its operation's name and a typed reference to it. Most
// operations work on the stack alone (StackOperation); the handler table
// takes them with numeric_handler(slot). Held entries, and entries whose
// operation lives in the number text conversions, are empty (nullptr).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "base/numeric_slot.h"
#include "evaluator/numeric_operations.h"

namespace kalven {

struct Instance;

// The shapes of the operations in the table.
using StackOperation = void (*)(Instance&);                          // operands and result on the stack
using IntegerArgumentOperation = void (*)(Instance&, std::int16_t);  // integer power, push 16-bit integer
using Integer32ArgumentOperation = void (*)(Instance&, std::int32_t);
using PopIntegerOperation = bool (*)(Instance&, std::int16_t&);

using NumericOperation = std::variant<std::nullptr_t, StackOperation, IntegerArgumentOperation,
                                      Integer32ArgumentOperation, PopIntegerOperation>;

struct NumericEntry {
    NumericSlot slot;
    std::string_view name;
    NumericOperation operation;
};

inline constexpr std::array<NumericEntry, numeric_slot_count> numeric_entry_table{{
    {NumericSlot::add, "add", StackOperation{add}},
    {NumericSlot::subtract, "subtract", StackOperation{subtract}},
    {NumericSlot::negate, "negate", StackOperation{negate}},
    {NumericSlot::multiply, "multiply", StackOperation{multiply}},
    {NumericSlot::divide, "divide", StackOperation{divide}},
    {NumericSlot::square_root, "square root", StackOperation{square_root}},
    {NumericSlot::absolute_value, "absolute value", StackOperation{absolute_value}},
    {NumericSlot::exponential, "exponential", StackOperation{exponential}},
    {NumericSlot::remainder, "remainder", StackOperation{remainder}},
    {NumericSlot::integer_part, "integer part", StackOperation{integer_part}},
    {NumericSlot::integer_power, "integer power", IntegerArgumentOperation{integer_power}},
    {NumericSlot::power, "power", StackOperation{power}},
    {NumericSlot::natural_logarithm, "natural logarithm", StackOperation{natural_logarithm}},
    {NumericSlot::common_logarithm, "common logarithm", StackOperation{common_logarithm}},
    {NumericSlot::sine, "sine", StackOperation{sine}},
    {NumericSlot::cosine, "cosine", StackOperation{cosine}},
    {NumericSlot::tangent, "tangent", StackOperation{tangent}},
    {NumericSlot::arc_sine, "arc sine", StackOperation{arc_sine}},
    {NumericSlot::arc_cosine, "arc cosine", StackOperation{arc_cosine}},
    {NumericSlot::arc_tangent, "arc tangent", StackOperation{arc_tangent}},
    {NumericSlot::two_argument_arc_tangent, "two-argument arc tangent", StackOperation{two_argument_arc_tangent}},
    {NumericSlot::held_time_of_day, "held for a time-of-day conversion", nullptr},
    {NumericSlot::held_time_of_day_text, "held for a time-of-day conversion", nullptr},
    // 23 to 25: value formatting, in convert/, reached there directly.
    {NumericSlot::integer_text, "16-bit integer to text", nullptr},
    {NumericSlot::fixed_decimal_text, "fixed-decimal text", nullptr},
    {NumericSlot::scientific_text, "scientific text", nullptr},
    {NumericSlot::present_value, "present value", StackOperation{present_value}},
    {NumericSlot::future_value, "future value", StackOperation{future_value}},
    {NumericSlot::held_net_present_value, "held for a net present value", nullptr},
    {NumericSlot::payment, "payment", StackOperation{payment}},
    {NumericSlot::held_internal_rate, "held for an internal rate", nullptr},
    // 31 to 33: number parsing, in convert/, reached there directly.
    {NumericSlot::integer_from_own_text, "16-bit decimal integer from own text", nullptr},
    {NumericSlot::integer_from_text, "16-bit decimal integer from text", nullptr},
    {NumericSlot::number_from_text, "number from text", nullptr},
    {NumericSlot::push_integer16, "push a 16-bit signed integer", IntegerArgumentOperation{push_integer16}},
    {NumericSlot::push_integer32, "push a 32-bit signed integer", Integer32ArgumentOperation{push_integer32}},
    {NumericSlot::pop_integer16, "pop as a 16-bit signed integer", PopIntegerOperation{pop_integer16}},
    {NumericSlot::held_pop_integer32, "held for a 32-bit pop", nullptr},
    {NumericSlot::normalise_and_check, "normalise and check", StackOperation{normalise_and_check}},
    {NumericSlot::halve, "halve", StackOperation{halve}},
    {NumericSlot::round_to_places, "round to a number of places", StackOperation{round_to_places}},
    {NumericSlot::compounding_term, "compounding term", StackOperation{compounding_term}},
    {NumericSlot::double_declining_balance_depreciation, "double-declining-balance depreciation",
     StackOperation{double_declining_balance_depreciation}},
    {NumericSlot::rate, "rate", StackOperation{rate}},
    {NumericSlot::straight_line_depreciation, "straight-line depreciation", StackOperation{straight_line_depreciation}},
    {NumericSlot::sum_of_years_digits_depreciation, "sum-of-the-years'-digits depreciation",
     StackOperation{sum_of_years_digits_depreciation}},
    {NumericSlot::term, "term", StackOperation{term}},
}};

constexpr const NumericEntry& numeric_entry(NumericSlot slot) {
    return numeric_entry_table[static_cast<std::size_t>(slot)];
}

// The operation of a slot in the shape asked for; nullptr when the slot is
// empty or holds another shape.
template <typename Operation>
constexpr Operation numeric_operation(NumericSlot slot) {
    const NumericOperation& operation = numeric_entry(slot).operation;
    return std::holds_alternative<Operation>(operation) ? std::get<Operation>(operation) : nullptr;
}

// The operation of a slot that works on the stack alone, or nullptr.
constexpr StackOperation stack_operation(NumericSlot slot) { return numeric_operation<StackOperation>(slot); }

// The operation of a slot as a handler, for a table built at compile time: a
// slot without a stack operation does not compile.
consteval StackOperation numeric_handler(NumericSlot slot) {
    if (!std::holds_alternative<StackOperation>(numeric_entry(slot).operation)) {
        throw "the slot holds no operation on the stack alone";
    }
    return std::get<StackOperation>(numeric_entry(slot).operation);
}

// Every slot in its place.
constexpr bool numeric_entry_table_in_order() {
    for (std::size_t i = 0; i < numeric_entry_table.size(); ++i) {
        if (static_cast<std::size_t>(numeric_entry_table[i].slot) != i) return false;
    }
    return true;
}
static_assert(numeric_entry_table_in_order(), "the numeric entry table lists its slots in order");

}  // namespace kalven

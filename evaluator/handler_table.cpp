#include "evaluator/handler_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "base/bytecode.h"
#include "base/function_handlers.h"
#include "base/functions.h"
#include "evaluator/comparison.h"
#include "evaluator/concatenation.h"
#include "evaluator/logic.h"
#include "evaluator/numeric_entry_table.h"
#include "evaluator/operand_handlers.h"
#include "evaluator/placeholder_functions.h"

namespace kalven {
namespace {

// The most arguments a function of fixed count takes.
constexpr int most_fixed_arguments = [] {
    int most = 0;
    for (const FunctionDefinition& f : functions) {
        if (!f.takes_count_byte()) most = std::max(most, f.argument_count());
    }
    return most;
}();

// placeholder_function<n> for every fixed count n.
constexpr auto placeholders = []<std::size_t... N>(std::index_sequence<N...>) {
    return std::array<Handler, sizeof...(N)>{placeholder_function<static_cast<int>(N)>...};
}
(std::make_index_sequence<most_fixed_arguments + 1>{});

// The entry of a function in a mode: its handler, or the placeholder for
// its count when the mode does not compute it. The interpreter checks the
// operands of a fixed count; a function with a count byte checks its count
// itself.
constexpr HandlerEntry function_entry(const FunctionDefinition& f, Functions mode) {
    const auto operands = static_cast<std::uint8_t>(f.takes_count_byte() ? 0 : f.argument_count());
    const FunctionHandler handler = f.handler_in(mode);
    if (handler.numeric) return {stack_operation(handler.slot), operands};
    if (handler.computed) return {handler.function, operands};
    if (f.takes_count_byte()) return {counted_placeholder_function, operands};
    return {placeholders[static_cast<std::size_t>(f.argument_count())], operands};
}

// What the table holds until a code's entry is written; no entry may keep it.
void unassigned(Instance&) {}

// The table of a mode: the operands and operators alike in both, the
// function entries of the mode's column of the function list.
constexpr std::array<HandlerEntry, handler_count> table_of(Functions mode) {
    std::array<HandlerEntry, handler_count> t{};
    t.fill({unassigned, 0});
    t[opcode::number_constant] = {push_number_operand, 0};  // the 8-byte packed value
    t[opcode::cell_reference] = {push_cell_operand, 0};     // NA; 4 operand bytes
    t[opcode::range_reference] = {push_range_operand, 0};   // NA; 8 operand bytes
    t[opcode::end_of_formula] = {push_err_value, 0};        // never dispatched
    t[opcode::parenthesis_marker] = {no_operation, 0};
    t[opcode::integer_constant] = {push_integer_operand, 0};  // signed 16-bit
    t[opcode::string_constant] = {push_string_operand, 0};    // zero-terminated text
    t[opcode::link_reference] = {push_err_value, 0};          // a link only as the first code
    t[opcode::negation] = {numeric_handler(NumericSlot::negate), 1};
    t[opcode::addition] = {numeric_handler(NumericSlot::add), 2};
    t[opcode::subtraction] = {numeric_handler(NumericSlot::subtract), 2};
    t[opcode::multiplication] = {numeric_handler(NumericSlot::multiply), 2};
    t[opcode::division] = {numeric_handler(NumericSlot::divide), 2};
    t[opcode::power] = {numeric_handler(NumericSlot::power), 2};
    t[opcode::equal] = {equal_to, 2};
    t[opcode::not_equal] = {not_equal_to, 2};
    t[opcode::less_or_equal] = {less_or_equal, 2};
    t[opcode::greater_or_equal] = {greater_or_equal, 2};
    t[opcode::less] = {less_than, 2};
    t[opcode::greater] = {greater_than, 2};
    t[opcode::logical_and] = {logical_and, 2};
    t[opcode::logical_or] = {logical_or, 2};
    t[opcode::logical_not] = {logical_not, 1};
    t[opcode::unary_plus] = {no_operation, 0};
    t[opcode::concatenation] = {concatenate, 2};
    // No operation of the language.
    for (int code = opcode::first_reserved; code <= opcode::last_reserved; ++code) t[code] = {push_err_value, 0};
    for (const FunctionDefinition& f : functions) t[f.code] = function_entry(f, mode);
    return t;
}

constexpr std::array<std::array<HandlerEntry, handler_count>, function_mode_count> tables{
    table_of(Functions::faithful), table_of(Functions::complete)};

static_assert(std::all_of(tables.begin(), tables.end(),
                          [](const std::array<HandlerEntry, handler_count>& table) {
                              return std::all_of(table.begin(), table.end(),
                                                 [](const HandlerEntry& e) { return e.handler != unassigned; });
                          }),
              "every code below handler_count has a handler in each mode");
// (Told by the slots, not by comparing the handlers with null: a function's
// address is not compared with null at compile time in every build.)
static_assert(std::all_of(functions.begin(), functions.end(),
                          [](const FunctionDefinition& f) {
                              for (const Functions mode : {Functions::faithful, Functions::complete}) {
                                  const FunctionHandler h = f.handler_in(mode);
                                  if (h.numeric &&
                                      !std::holds_alternative<StackOperation>(numeric_entry(h.slot).operation)) {
                                      return false;
                                  }
                              }
                              return true;
                          }),
              "a function's numeric slot holds an operation on the stack alone");

}  // namespace

// Constant data: written by the compiler, never at run time.
constinit const std::array<HandlerEntry, handler_count> handler_tables[function_mode_count]{tables[0], tables[1]};

const HandlerEntry& handler_entry(std::uint8_t code) { return handler_tables[0][code]; }

}  // namespace kalven

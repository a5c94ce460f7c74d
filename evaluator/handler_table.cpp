#include "evaluator/handler_table.h"

#include <array>

#include "compiler/bytecode.h"
#include "compiler/function_table.h"
#include "engine/instance.h"
#include "evaluator/comparison.h"
#include "evaluator/concatenation.h"
#include "evaluator/constant_functions.h"
#include "evaluator/interpreter.h"
#include "evaluator/list_functions.h"
#include "evaluator/logic.h"
#include "evaluator/numeric_entry_table.h"
#include "evaluator/operand_handlers.h"
#include "evaluator/placeholder_functions.h"
#include "evaluator/random_numbers.h"
#include "evaluator/stack.h"

namespace kalven {
namespace {

// Stands in for a numeric routine that the numeric entry table does not
// offer: removes the n arguments and pushes ERR.
template <int N>
void numeric_unavailable(Instance& in) {
    pop_n(in, N);
    push(in, constants::err);
}

// An entry that bind_handler_table() fills from the numeric entry table.
template <int N>
constexpr HandlerEntry numeric() {
    return {numeric_unavailable<N>, N};
}
// A numeric @function: its count is that of its function-table entry.
template <std::uint8_t Code>
constexpr HandlerEntry numeric_function() {
    return numeric<expected_arguments(Code)>();
}

template <std::uint8_t Code>
constexpr HandlerEntry placeholder() {
    return {placeholder_function<Code>, expected_arguments(Code)};
}

constexpr HandlerEntry counted(Handler h) { return {h, 0}; }
constexpr HandlerEntry fixed(Handler h, std::uint8_t operands) { return {h, operands}; }

// The depreciation routine of @DDB, bound like the arithmetic entries.
Handler depreciation_routine = numeric_unavailable<4>;

// @DDB: the depreciation routine, then the reset of the floating-point unit
// when one was found at load. The arithmetic runs in software and keeps no
// unit state, so there is nothing to reset.
void depreciation_function(Instance& in) { depreciation_routine(in); }

// clang-format off
constinit std::array<HandlerEntry, handler_count> handler_table{{
    fixed(push_number_operand, 0),     // 0x00 number            8-byte packed value
    fixed(push_cell_operand, 0),       // 0x01 cell reference    NA; 4 operand bytes
    fixed(push_range_operand, 0),      // 0x02 range             NA; 8 operand bytes
    fixed(push_err_value, 0),          // 0x03 end               never dispatched
    fixed(no_operation, 0),            // 0x04 parentheses
    fixed(push_integer_operand, 0),    // 0x05 integer           signed 16-bit
    fixed(push_string_operand, 0),     // 0x06 string            zero-terminated text
    fixed(push_err_value, 0),          // 0x07 link marker       a link only as the first code
    numeric<1>(),                      // 0x08 negation
    numeric<2>(),                      // 0x09 +
    numeric<2>(),                      // 0x0A -
    numeric<2>(),                      // 0x0B *
    numeric<2>(),                      // 0x0C /
    numeric<2>(),                      // 0x0D ^
    fixed(equal_to, 2),                // 0x0E =
    fixed(not_equal_to, 2),            // 0x0F <>
    fixed(less_or_equal, 2),           // 0x10 <=
    fixed(greater_or_equal, 2),        // 0x11 >=
    fixed(less_than, 2),               // 0x12 <
    fixed(greater_than, 2),            // 0x13 >
    fixed(logical_and, 2),             // 0x14 #AND#
    fixed(logical_or, 2),              // 0x15 #OR#
    fixed(logical_not, 1),             // 0x16 #NOT#
    fixed(no_operation, 0),            // 0x17 unary plus
    fixed(concatenate, 2),             // 0x18 &
    fixed(push_err_value, 0),          // 0x19 no operation of the language
    fixed(push_err_value, 0),          // 0x1A
    fixed(push_err_value, 0),          // 0x1B
    fixed(push_err_value, 0),          // 0x1C
    fixed(push_err_value, 0),          // 0x1D
    fixed(push_err_value, 0),          // 0x1E
    fixed(push_na_value, 0),           // 0x1F @NA
    fixed(push_err_value, 0),          // 0x20 @ERR
    numeric_function<0x21>(),          // 0x21 @ABS(
    numeric_function<0x22>(),          // 0x22 @INT(
    numeric_function<0x23>(),          // 0x23 @SQRT(
    numeric_function<0x24>(),          // 0x24 @LOG(
    numeric_function<0x25>(),          // 0x25 @LN(
    fixed(push_pi_value, 0),           // 0x26 @PI
    numeric_function<0x27>(),          // 0x27 @SIN(
    numeric_function<0x28>(),          // 0x28 @COS(
    numeric_function<0x29>(),          // 0x29 @TAN(
    numeric_function<0x2A>(),          // 0x2A @ATAN2(
    numeric_function<0x2B>(),          // 0x2B @ATAN(
    numeric_function<0x2C>(),          // 0x2C @ASIN(
    numeric_function<0x2D>(),          // 0x2D @ACOS(
    numeric_function<0x2E>(),          // 0x2E @EXP(
    numeric_function<0x2F>(),          // 0x2F @MOD(
    counted(counted_placeholder_function),  // 0x30 @CHOOSE(   count byte
    placeholder<0x31>(),               // 0x31 @ISNA(
    placeholder<0x32>(),               // 0x32 @ISERR(
    fixed(push_false, 0),              // 0x33 @FALSE
    fixed(push_true, 0),               // 0x34 @TRUE
    fixed(random_function, 0),         // 0x35 @RAND
    placeholder<0x36>(),               // 0x36 @DATE(
    fixed(push_na_value, 0),           // 0x37 @NOW
    numeric_function<0x38>(),          // 0x38 @PMT(
    numeric_function<0x39>(),          // 0x39 @PV(
    numeric_function<0x3A>(),          // 0x3A @FV(
    fixed(if_function, 3),             // 0x3B @IF(
    placeholder<0x3C>(),               // 0x3C @DAY(
    placeholder<0x3D>(),               // 0x3D @MONTH(
    placeholder<0x3E>(),               // 0x3E @YEAR(
    numeric_function<0x3F>(),          // 0x3F @ROUND(
    placeholder<0x40>(),               // 0x40 @TIME(
    placeholder<0x41>(),               // 0x41 @HOUR(
    placeholder<0x42>(),               // 0x42 @MINUTE(
    placeholder<0x43>(),               // 0x43 @SECOND(
    placeholder<0x44>(),               // 0x44 @ISNUMBER(
    placeholder<0x45>(),               // 0x45 @ISSTRING(
    placeholder<0x46>(),               // 0x46 @LENGTH(
    placeholder<0x47>(),               // 0x47 @VALUE(
    placeholder<0x48>(),               // 0x48 @STRING(
    placeholder<0x49>(),               // 0x49 @MID(
    placeholder<0x4A>(),               // 0x4A @CHAR(
    placeholder<0x4B>(),               // 0x4B @CODE(
    placeholder<0x4C>(),               // 0x4C @FIND(
    placeholder<0x4D>(),               // 0x4D @DATEVALUE(
    placeholder<0x4E>(),               // 0x4E @TIMEVALUE(
    placeholder<0x4F>(),               // 0x4F @CELLPOINTER(
    counted(sum_function),             // 0x50 @SUM(       count byte
    counted(average_function),         // 0x51 @AVG(       count byte
    counted(count_function),           // 0x52 @COUNT(     count byte
    counted(minimum_function),         // 0x53 @MIN(       count byte
    counted(maximum_function),         // 0x54 @MAX(       count byte
    placeholder<0x55>(),               // 0x55 @VLOOKUP(
    placeholder<0x56>(),               // 0x56 @NPV(
    counted(variance_function),        // 0x57 @VAR(       count byte
    counted(standard_deviation_function),  // 0x58 @STD(   count byte
    placeholder<0x59>(),               // 0x59 @IRR(
    placeholder<0x5A>(),               // 0x5A @HLOOKUP(
    placeholder<0x5B>(),               // 0x5B @DSUM(
    placeholder<0x5C>(),               // 0x5C @DAVG(
    placeholder<0x5D>(),               // 0x5D @DCOUNT(
    placeholder<0x5E>(),               // 0x5E @DMIN(
    placeholder<0x5F>(),               // 0x5F @DMAX(
    placeholder<0x60>(),               // 0x60 @DVAR(
    placeholder<0x61>(),               // 0x61 @DSTD(
    placeholder<0x62>(),               // 0x62 @INDEX(
    placeholder<0x63>(),               // 0x63 @COLS(
    placeholder<0x64>(),               // 0x64 @ROWS(
    placeholder<0x65>(),               // 0x65 @REPEAT(
    placeholder<0x66>(),               // 0x66 @UPPER(
    placeholder<0x67>(),               // 0x67 @LOWER(
    placeholder<0x68>(),               // 0x68 @LEFT(
    placeholder<0x69>(),               // 0x69 @RIGHT(
    placeholder<0x6A>(),               // 0x6A @REPLACE(
    placeholder<0x6B>(),               // 0x6B @PROPER(
    placeholder<0x6C>(),               // 0x6C @CELL(
    placeholder<0x6D>(),               // 0x6D @TRIM(
    placeholder<0x6E>(),               // 0x6E @CLEAN(
    placeholder<0x6F>(),               // 0x6F @S(
    placeholder<0x70>(),               // 0x70 @N(
    placeholder<0x71>(),               // 0x71 @EXACT(
    counted(counted_placeholder_function),  // 0x72 no name   count byte
    placeholder<0x73>(),               // 0x73 @@(
    numeric_function<0x74>(),          // 0x74 @RATE(
    numeric_function<0x75>(),          // 0x75 @TERM(
    numeric_function<0x76>(),          // 0x76 @CTERM(
    numeric_function<0x77>(),          // 0x77 @SLN(
    numeric_function<0x78>(),          // 0x78 @SYD(
    fixed(depreciation_function, 4),   // 0x79 @DDB(
}};
// clang-format on

// The handler-table entries that are numeric routines, and their slots in
// the numeric entry table.
struct NumericBinding {
    std::uint8_t code;
    NumericSlot slot;
};

constexpr NumericBinding numeric_bindings[] = {
    {opcode::negation, NumericSlot::negate},
    {opcode::addition, NumericSlot::add},
    {opcode::subtraction, NumericSlot::subtract},
    {opcode::multiplication, NumericSlot::multiply},
    {opcode::division, NumericSlot::divide},
    {opcode::power, NumericSlot::power},
    {0x21, NumericSlot::absolute_value},
    {0x22, NumericSlot::integer_part},
    {0x23, NumericSlot::square_root},
    {0x24, NumericSlot::common_logarithm},
    {0x25, NumericSlot::natural_logarithm},
    {0x27, NumericSlot::sine},
    {0x28, NumericSlot::cosine},
    {0x29, NumericSlot::tangent},
    {0x2A, NumericSlot::two_argument_arc_tangent},
    {0x2B, NumericSlot::arc_tangent},
    {0x2C, NumericSlot::arc_sine},
    {0x2D, NumericSlot::arc_cosine},
    {0x2E, NumericSlot::exponential},
    {0x2F, NumericSlot::remainder},
    {0x38, NumericSlot::payment},
    {0x39, NumericSlot::present_value},
    {0x3A, NumericSlot::future_value},
    {0x3F, NumericSlot::round_to_places},
    {0x74, NumericSlot::rate},
    {0x75, NumericSlot::term},
    {0x76, NumericSlot::compounding_term},
    {0x77, NumericSlot::straight_line_depreciation},
    {0x78, NumericSlot::sum_of_years_digits_depreciation},
};

// An empty slot leaves the stand-in in place.
void bind(Handler& handler, NumericSlot slot) {
    if (const StackOperation routine = stack_operation(slot)) handler = routine;
}

}  // namespace

const HandlerEntry& handler_entry(std::uint8_t code) { return handler_table[code]; }

void bind_handler_table() {
    for (const NumericBinding& b : numeric_bindings) bind(handler_table[b.code].handler, b.slot);
    bind(depreciation_routine, NumericSlot::double_declining_balance_depreciation);
}

}  // namespace kalven

// The slots of the numeric entry table: the numbers by which the interpreter,
// the function list and the evaluator's functions name the numeric library's
// operations on the stack (the table itself is the evaluator's).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kalven {

enum class NumericSlot : std::uint8_t {
    add,                                    //  0  operator +
    subtract,                               //  1  operator -
    negate,                                 //  2  unary -
    multiply,                               //  3  operator *
    divide,                                 //  4  operator /
    square_root,                            //  5  @SQRT
    absolute_value,                         //  6  @ABS
    exponential,                            //  7  @EXP
    remainder,                              //  8  @MOD
    integer_part,                           //  9  @INT
    integer_power,                          // 10  power, @ROUND, number parsing
    power,                                  // 11  operator ^
    natural_logarithm,                      // 12  @LN
    common_logarithm,                       // 13  @LOG
    sine,                                   // 14  @SIN
    cosine,                                 // 15  @COS
    tangent,                                // 16  @TAN
    arc_sine,                               // 17  @ASIN
    arc_cosine,                             // 18  @ACOS
    arc_tangent,                            // 19  @ATAN
    two_argument_arc_tangent,               // 20  @ATAN2
    held_time_of_day,                       // 21  held, never called
    held_time_of_day_text,                  // 22  held, never called
    integer_text,                           // 23  16-bit integer to text
    fixed_decimal_text,                     // 24  fixed-decimal text
    scientific_text,                        // 25  scientific text
    present_value,                          // 26  @PV
    future_value,                           // 27  @FV
    held_net_present_value,                 // 28  held, never called
    payment,                                // 29  @PMT
    held_internal_rate,                     // 30  held, never called
    integer_from_own_text,                  // 31  16-bit integer from text in the instance
    integer_from_text,                      // 32  16-bit integer from text anywhere
    number_from_text,                       // 33  number literals
    push_integer16,                         // 34  push a 16-bit signed integer
    push_integer32,                         // 35  push a 32-bit signed integer
    pop_integer16,                          // 36  pop as a 16-bit signed integer
    held_pop_integer32,                     // 37  held, never called
    normalise_and_check,                    // 38  random numbers
    halve,                                  // 39  halving
    round_to_places,                        // 40  @ROUND
    compounding_term,                       // 41  @CTERM
    double_declining_balance_depreciation,  // 42  @DDB
    rate,                                   // 43  @RATE
    straight_line_depreciation,             // 44  @SLN
    sum_of_years_digits_depreciation,       // 45  @SYD
    term,                                   // 46  @TERM
};

inline constexpr std::size_t numeric_slot_count = 47;

}  // namespace kalven

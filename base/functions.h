// The @functions: one row per function code 0x1F..0x79, in code order, the
// one list every other table of functions is built from at compile time
// (the compiler's function table, the handler table's function entries, the
// function names of the string table, the argument positions that demand a
// range). A row holds:
//   - the code (fn::),
//   - the name as the string table holds it and a formula begins it, with
//     "(" when the function takes arguments,
//   - the argument pattern,
//   - the handler of the faithful function mode (the default), or
//     not_computed for a function the engine did not compute (it removes
//     its arguments, unexamined, and pushes NA),
//   - the handler of the complete function mode: same_handler for a
//     function computed alike in both, else its own handler (not_computed
//     only for code 0x72),
//   - the signature and a one-line description, for help texts.
// Adding a function: its fn:: name and the end of the function codes in
// bytecode.h, its row here, its handler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytecode.h"
#include "base/compiler_state.h"
#include "base/function_handlers.h"
#include "base/function_mode.h"
#include "base/numeric_slot.h"
#include "base/string_table.h"

namespace kalven {

// Argument descriptor, as the function table holds it: bits 0..6 the number
// of arguments (any_arguments: any number, at least one, written as a count
// byte after the opcode); bit 7 set when an argument may be a range.
inline constexpr std::uint8_t argument_count_mask = 0x7F;
// All seven count bits set, so it shares its value with the mask. A fixed count therefore has to
// stay at 126 or below, since 127 reads back as a list with a count byte.
inline constexpr std::uint8_t any_arguments = 0x7F;
// Lies outside argument_count_mask, so setting it leaves the count alone: 3 with the flag is 0x83,
// and 0x83 & 0x7F is 3 again.
inline constexpr std::uint8_t ranges_allowed_flag = 0x80;

// Negative because 0 is a real position, the first argument, which is also why the field that
// holds it is signed.
inline constexpr std::int8_t no_demanded_range = -1;

// The two fields depend on each other: a demanded range needs the range flag and a fixed count in
// the descriptor. The helpers below build matching pairs, and well_ranged checks each row at
// compile time.
struct ArgumentPattern {
    // Count and range flag packed in one byte: 0x00 for @NA, 0x03 for @IF, 0x83 for @VLOOKUP, 0x7F
    // for @CHOOSE and 0xFF for @SUM.
    std::uint8_t descriptor;
    // The argument (from 0) that becomes a range reference even when it
    // names a single cell, or no_demanded_range.
    std::int8_t demanded_range;
};

// The patterns the rows are written with.
namespace argument_patterns {
// A zero count also settles how the row is written: well_named then refuses a name that ends in
// "(", and well_signed wants the signature equal to the name.
inline constexpr ArgumentPattern no_arguments{0, no_demanded_range};
// The range flag stays clear, so none of the arguments may be a range. The count must be 0 to 126;
// fixed(3) gives descriptor 0x03.
constexpr ArgumentPattern fixed(int count) { return {static_cast<std::uint8_t>(count), no_demanded_range}; }
// The OR is computed as int, and braces refuse to narrow a non-constant int, hence the cast.
// fixed_with_ranges(3) gives 0x83. No argument is forced to be a range; a range is merely
// accepted.
constexpr ArgumentPattern fixed_with_ranges(int count) {
    return {static_cast<std::uint8_t>(count | ranges_allowed_flag), no_demanded_range};
}
// Argument `position` is always a range.
constexpr ArgumentPattern fixed_with_range_at(int count, int position) {
    // The position counts from 0 and must be below count. For @CELL, fixed_with_range_at(2, 1)
    // gives descriptor 0x82 and position 1: the attribute is an ordinary argument, while the
    // second becomes a range reference even when the formula names a single cell.
    return {static_cast<std::uint8_t>(count | ranges_allowed_flag), static_cast<std::int8_t>(position)};
}
// Any number of arguments, with a count byte.
inline constexpr ArgumentPattern counted{any_arguments, no_demanded_range};
// Gives descriptor 0xFF. Masking off the flag still leaves 0x7F, so takes_count_byte answers true
// here as it does for counted.
inline constexpr ArgumentPattern counted_with_ranges{any_arguments | ranges_allowed_flag, no_demanded_range};
// Code 0x72 alone: its name is in the string table but is never loaded into
// a name slot, so no formula text compiles to it.
inline constexpr bool no_name_slot = false;
}  // namespace argument_patterns

// The description of a function computed in neither mode begins so.
inline constexpr std::string_view not_computed_text = "Not computed by this engine: yields NA";
// The description of a function computed in the complete mode only begins
// so, in words that fit every host's way of choosing the mode.
inline constexpr std::string_view computed_when_complete_text =
    "Not computed by default (yields NA); computed in the complete function mode: ";

// The mark of a function this engine does not compute.
struct NotComputed {};
// Converts to FunctionHandler and to CompleteHandler alike, so a row may write the same word in
// either handler column.
inline constexpr NotComputed not_computed{};

// A row's handler, or the mark. (A mark of its own, not a null handler: the
// rows are checked at compile time, where a function's address is not
// compared with null in every build.)
// A handler of the evaluator's (base/function_handlers.h), or a slot of the
// numeric entry table, whose operation on the stack the handler table takes.
struct FunctionHandler {
    // Left implicit so that a row can name the bare function. The slot and numeric members keep
    // their defaults, which marks function as the member to use.
    constexpr FunctionHandler(Handler h) : function(h), computed(true) {}
    // Leaves function null although the row is computed, so code that takes a handler has to test
    // numeric before it uses function.
    constexpr FunctionHandler(NumericSlot s) : function(nullptr), slot(s), numeric(true), computed(true) {}
    // Here function is null and numeric is false, so neither function nor slot means anything;
    // computed has to be tested before the other members are used.
    constexpr FunctionHandler(NotComputed) : function(nullptr), computed(false) {}
    // Without this, nullptr would convert to Handler and make a row that claims to be computed but
    // has no function to call. Deleting the exact match turns that into a compile error.
    FunctionHandler(std::nullptr_t) = delete;  // say not_computed
    // Null both for a numeric slot and for a function that is not computed, so a null here does
    // not tell the two apart; numeric and computed do.
    Handler function;
    // The default only gives the member a value in the constructors that do not set it, and says
    // nothing about the row.
    NumericSlot slot = NumericSlot::add;  // read only when numeric
    // Tells which of function and slot holds the operation of a computed row; only the NumericSlot
    // constructor sets it.
    bool numeric = false;
    // Has no default: each constructor states it. The checks at the end of the file compare it
    // with the wording of the row's description.
    bool computed;
};

// The mark of a row whose complete-mode handler is its faithful one.
struct SameHandler {};
// Accepted in the complete column only. FunctionHandler has no constructor for it, so writing it
// in the faithful column does not compile.
inline constexpr SameHandler same_handler{};

// The complete mode's column: the faithful handler again, or one of its own.
struct CompleteHandler {
    // FunctionHandler has no default constructor, so the member needs some value, and not_computed
    // fills the place. It is not the row's answer: handler_in looks at same first and returns the
    // faithful handler.
    constexpr CompleteHandler(SameHandler) : handler(not_computed), same(true) {}
    // A complete-mode handler of its own is always a function on the stack; there is no
    // constructor here for a numeric slot, so such a row would need one added.
    constexpr CompleteHandler(Handler h) : handler(h) {}
    // Leaves same false, so handler_in returns this mark itself in the complete mode. The @APP row
    // is the one that uses it.
    constexpr CompleteHandler(NotComputed) : handler(not_computed) {}
    // Deleted for the same reason as in FunctionHandler: a null pointer would otherwise pass for a
    // computed handler.
    CompleteHandler(std::nullptr_t) = delete;  // say not_computed
    // Meaningful only while same is false; otherwise it holds the filler mark, and reading it
    // directly would report a computed function as not computed.
    FunctionHandler handler;
    // Set by the SameHandler constructor alone. Keeping a flag instead of a copy of the faithful
    // handler means the handler is written once per row and the two modes cannot drift apart.
    bool same = false;
};

// An aggregate, so the order of the members is the order of the columns in each row below. Moving
// or inserting a member means changing all the rows with it.
struct FunctionDefinition {
    // Repeats what the row's position already says, so that in_code_order can prove the two agree;
    // lookups go by position and do not search for this code.
    std::uint8_t code;
    // A view of a string literal, which lives as long as the program, so copies of the row may
    // keep it. The "(" is part of the name and counts toward its length.
    std::string_view name;
    ArgumentPattern arguments;
    // May be a numeric slot or the not_computed mark as well as a function; handler_in is the way
    // to pick between this and the complete column.
    FunctionHandler handler;  // the faithful mode's
    // Not to be used by itself, since for a same_handler row its inner handler is only filler.
    CompleteHandler complete;
    // Begins with the name, "(" included, then gives one role per argument separated by ", ". The
    // checks count those separators, so a role must not contain one.
    std::string_view signature;  // empty for the row without a name slot
    // Its opening words are checked against the handler columns, so changing a row from not
    // computed to computed means rewriting the description too, or the build stops.
    std::string_view description;
    // Last and with a default so that rows can leave it out; only the @APP row writes it.
    bool has_name_slot = true;

    // For a list function this returns 127, the any_arguments mark and not a number of arguments,
    // so ask takes_count_byte before using it as a count. For @VLOOKUP, 0x83 & 0x7F gives 3.
    constexpr int argument_count() const { return arguments.descriptor & argument_count_mask; }
    // Goes through argument_count so that the range flag is gone before the comparison: @CHOOSE
    // with 0x7F and @SUM with 0xFF both answer true.
    constexpr bool takes_count_byte() const { return argument_count() == any_arguments; }
    // The handler the interpreter runs for the code in a mode.
    constexpr FunctionHandler handler_in(Functions mode) const {
        // The complete column counts only in the complete mode and only when it is not
        // same_handler. @SUM gives sum_function in both modes; @DATE gives the not_computed mark
        // in the faithful mode and date_function in the complete one; @APP gives the mark in both.
        return mode == Functions::faithful || complete.same ? handler : complete.handler;
    }
    // Answers for one mode, not for the engine as a whole: @DATE is false in the faithful mode and
    // true in the complete one, while @APP is false in both.
    constexpr bool computed_in(Functions mode) const { return handler_in(mode).computed; }
};

// clang-format off
inline constexpr std::array<FunctionDefinition, function_count> functions = [] {
    using namespace argument_patterns;
    // The function called on the spot keeps the using directive local to the table. The outer
    // braces are for std::array and the inner ones for the array it holds. Too many rows do not
    // compile, and neither do too few, because a missing row would need a default FunctionHandler
    // and there is none.
    return std::array<FunctionDefinition, function_count>{{
        {fn::na, "@NA", no_arguments, push_na_value, same_handler,
         "@NA",
         "The value NA, not available."},
        {fn::err, "@ERR", no_arguments, push_err_value, same_handler,
         "@ERR",
         "The value ERR, an error."},
        {fn::abs, "@ABS(", fixed(1), NumericSlot::absolute_value, same_handler,
         "@ABS(x)",
         "The magnitude of x."},
        {fn::int_, "@INT(", fixed(1), NumericSlot::integer_part, same_handler,
         "@INT(x)",
         "x without its fraction, truncated toward zero."},
        {fn::sqrt, "@SQRT(", fixed(1), NumericSlot::square_root, same_handler,
         "@SQRT(x)",
         "The square root of x; ERR for a negative x."},
        {fn::log, "@LOG(", fixed(1), NumericSlot::common_logarithm, same_handler,
         "@LOG(x)",
         "The base-10 logarithm of x; ERR unless x is positive."},
        {fn::ln, "@LN(", fixed(1), NumericSlot::natural_logarithm, same_handler,
         "@LN(x)",
         "The natural logarithm of x; ERR unless x is positive."},
        {fn::pi, "@PI", no_arguments, push_pi_value, same_handler,
         "@PI",
         "The number pi."},
        {fn::sin, "@SIN(", fixed(1), NumericSlot::sine, same_handler,
         "@SIN(angle)",
         "The sine of an angle in radians; ERR from |angle| = 8192 pi (about 25735.93) on."},
        {fn::cos, "@COS(", fixed(1), NumericSlot::cosine, same_handler,
         "@COS(angle)",
         "The cosine of an angle in radians (the sine of angle + pi/2); ERR from about 25734.36 up and -25737.50 "
         "down."},
        {fn::tan, "@TAN(", fixed(1), NumericSlot::tangent, same_handler,
         "@TAN(angle)",
         "The tangent of an angle in radians; ERR where the cosine is 0, and from about 25734.36 up and -25735.93 "
         "down."},
        {fn::atan2, "@ATAN2(", fixed(2), NumericSlot::two_argument_arc_tangent, same_handler,
         "@ATAN2(x, y)",
         "The angle in radians from the x axis to the point (x, y), from -pi to pi."},
        {fn::atan, "@ATAN(", fixed(1), NumericSlot::arc_tangent, same_handler,
         "@ATAN(x)",
         "The angle in radians, from -pi/2 to pi/2, whose tangent is x."},
        {fn::asin, "@ASIN(", fixed(1), NumericSlot::arc_sine, same_handler,
         "@ASIN(x)",
         "The angle in radians whose sine is x; ERR outside -1..1."},
        {fn::acos, "@ACOS(", fixed(1), NumericSlot::arc_cosine, same_handler,
         "@ACOS(x)",
         "The angle in radians whose cosine is x; ERR outside -1..1."},
        {fn::exp, "@EXP(", fixed(1), NumericSlot::exponential, same_handler,
         "@EXP(x)",
         "e to the power x."},
        {fn::mod, "@MOD(", fixed(2), NumericSlot::remainder, same_handler,
         "@MOD(x, y)",
         "What is left of x after taking out whole multiples of y, with the sign of x; ERR for a zero y."},
        {fn::choose, "@CHOOSE(", counted, not_computed, choose_function,
         "@CHOOSE(position, choice, ...)",
         "Not computed by default (yields NA); computed in the complete function mode: the choice at a position counted from 0; ERR for a position outside the list."},
        {fn::isna, "@ISNA(", fixed(1), not_computed, is_na_function,
         "@ISNA(x)",
         "Not computed by default (yields NA); computed in the complete function mode: 1 when x is NA, else 0."},
        {fn::iserr, "@ISERR(", fixed(1), not_computed, is_err_function,
         "@ISERR(x)",
         "Not computed by default (yields NA); computed in the complete function mode: 1 when x is ERR, else 0."},
        {fn::false_, "@FALSE", no_arguments, push_false, same_handler,
         "@FALSE",
         "The truth value false, 0."},
        {fn::true_, "@TRUE", no_arguments, push_true, same_handler,
         "@TRUE",
         "The truth value true, 1."},
        {fn::rand, "@RAND", no_arguments, random_function, same_handler,
         "@RAND",
         "A pseudo-random number from 0 up to 1, a new one at each evaluation; every engine starts the same "
         "sequence, from the seed taken when the library is loaded, unless it is seeded."},
        {fn::date, "@DATE(", fixed(3), not_computed, date_function,
         "@DATE(year, month, day)",
         "Not computed by default (yields NA); computed in the complete function mode: the day number of a calendar date (year 0 to 199 for 1900 to 2099; 1 is 1 January 1900)."},
        {fn::now, "@NOW", no_arguments, not_computed, now_function,
         "@NOW",
         "Not computed by default (yields NA); computed in the complete function mode: the local date and time as a day number with the time of day as its fraction."},
        {fn::pmt, "@PMT(", fixed(3), NumericSlot::payment, same_handler,
         "@PMT(principal, rate, term)",
         "The payment per period that pays off a loan of principal at rate per period in term periods."},
        {fn::pv, "@PV(", fixed(3), NumericSlot::present_value, same_handler,
         "@PV(payment, rate, term)",
         "What term payments of payment at rate per period are worth today."},
        {fn::fv, "@FV(", fixed(3), NumericSlot::future_value, same_handler,
         "@FV(payment, rate, term)",
         "What term payments of payment at rate per period add up to after the last one."},
        {fn::if_, "@IF(", fixed(3), if_function, same_handler,
         "@IF(condition, if_true, if_false)",
         "if_true when condition is not zero, if_false when it is; an NA or ERR condition is the result."},
        {fn::day, "@DAY(", fixed(1), not_computed, day_function,
         "@DAY(date)",
         "Not computed by default (yields NA); computed in the complete function mode: the day of the month (1 to 31) of a day number."},
        {fn::month, "@MONTH(", fixed(1), not_computed, month_function,
         "@MONTH(date)",
         "Not computed by default (yields NA); computed in the complete function mode: the month (1 to 12) of a day number."},
        {fn::year, "@YEAR(", fixed(1), not_computed, year_function,
         "@YEAR(date)",
         "Not computed by default (yields NA); computed in the complete function mode: the year of a day number less 1900 (0 to 199)."},
        {fn::round, "@ROUND(", fixed(2), NumericSlot::round_to_places, same_handler,
         "@ROUND(x, places)",
         "x rounded to a number of decimal places from -15 to 15, halves away from zero."},
        {fn::time, "@TIME(", fixed(3), not_computed, time_function,
         "@TIME(hour, minute, second)",
         "Not computed by default (yields NA); computed in the complete function mode: a time of day as a fraction of a day (hour 0 to 23, minute and second 0 to 59)."},
        {fn::hour, "@HOUR(", fixed(1), not_computed, hour_function,
         "@HOUR(time)",
         "Not computed by default (yields NA); computed in the complete function mode: the hour (0 to 23) of a time of day, to the nearest second."},
        {fn::minute, "@MINUTE(", fixed(1), not_computed, minute_function,
         "@MINUTE(time)",
         "Not computed by default (yields NA); computed in the complete function mode: the minute (0 to 59) of a time of day, to the nearest second."},
        {fn::second, "@SECOND(", fixed(1), not_computed, second_function,
         "@SECOND(time)",
         "Not computed by default (yields NA); computed in the complete function mode: the second (0 to 59) of a time of day, to the nearest second."},
        {fn::isnumber, "@ISNUMBER(", fixed(1), not_computed, is_number_function,
         "@ISNUMBER(x)",
         "Not computed by default (yields NA); computed in the complete function mode: 1 when x is a value (a number, NA, ERR or an empty cell), 0 for a string."},
        {fn::isstring, "@ISSTRING(", fixed(1), not_computed, is_string_function,
         "@ISSTRING(x)",
         "Not computed by default (yields NA); computed in the complete function mode: 1 when x is a string, else 0."},
        {fn::length, "@LENGTH(", fixed(1), not_computed, length_function,
         "@LENGTH(text)",
         "Not computed by default (yields NA); computed in the complete function mode: the number of characters of a text."},
        {fn::value, "@VALUE(", fixed(1), not_computed, value_function,
         "@VALUE(text)",
         "Not computed by default (yields NA); computed in the complete function mode: the number a text writes, read as formulas read numbers; \"\" is 0."},
        {fn::string, "@STRING(", fixed(2), not_computed, string_function,
         "@STRING(x, places)",
         "Not computed by default (yields NA); computed in the complete function mode: x written as text with 0 to 15 decimal places."},
        {fn::mid, "@MID(", fixed(3), not_computed, mid_function,
         "@MID(text, start, count)",
         "Not computed by default (yields NA); computed in the complete function mode: count characters of a text from position start (from 0) on."},
        {fn::char_, "@CHAR(", fixed(1), not_computed, char_function,
         "@CHAR(code)",
         "Not computed by default (yields NA); computed in the complete function mode: the character (code page 1004) of a code from 1 to 255."},
        {fn::code, "@CODE(", fixed(1), not_computed, code_function,
         "@CODE(text)",
         "Not computed by default (yields NA); computed in the complete function mode: the code (code page 1004) of the first character of a text."},
        {fn::find, "@FIND(", fixed(3), not_computed, find_function,
         "@FIND(search, text, start)",
         "Not computed by default (yields NA); computed in the complete function mode: the position (from 0) of search in a text, looking from start on, letter case counting; ERR when absent."},
        {fn::datevalue, "@DATEVALUE(", fixed(1), not_computed, datevalue_function,
         "@DATEVALUE(text)",
         "Not computed by default (yields NA); computed in the complete function mode: the day number of a date written as text, such as \"15-MAR-94\" or \"03/15/94\"."},
        {fn::timevalue, "@TIMEVALUE(", fixed(1), not_computed, timevalue_function,
         "@TIMEVALUE(text)",
         "Not computed by default (yields NA); computed in the complete function mode: the fraction of a day of a time written as text, such as \"14:30\" or \"2:30 PM\"."},
        {fn::cellpointer, "@CELLPOINTER(", fixed(1), not_computed, cellpointer_function,
         "@CELLPOINTER(attribute)",
         "Not computed by default (yields NA); computed in the complete function mode: an attribute of the current cell: \"address\", \"row\", \"col\", \"contents\" or \"type\"."},
        {fn::sum, "@SUM(", counted_with_ranges, sum_function, same_handler,
         "@SUM(list, ...)",
         "The sum of the arguments."},
        {fn::avg, "@AVG(", counted_with_ranges, average_function, same_handler,
         "@AVG(list, ...)",
         "The mean of the arguments."},
        {fn::count, "@COUNT(", counted_with_ranges, count_function, same_handler,
         "@COUNT(list, ...)",
         "How many arguments there are."},
        {fn::min, "@MIN(", counted_with_ranges, minimum_function, same_handler,
         "@MIN(list, ...)",
         "The smallest argument."},
        {fn::max, "@MAX(", counted_with_ranges, maximum_function, same_handler,
         "@MAX(list, ...)",
         "The largest argument."},
        {fn::vlookup, "@VLOOKUP(", fixed_with_ranges(3), not_computed, vertical_lookup_function,
         "@VLOOKUP(key, table, column)",
         "Not computed by default (yields NA); computed in the complete function mode: the cell column columns right of the row of the first column of a table where key is found."},
        {fn::npv, "@NPV(", fixed_with_ranges(2), not_computed, net_present_value_function,
         "@NPV(rate, payments)",
         "Not computed by default (yields NA); computed in the complete function mode: the value today of a range of payments, one a period, discounted at rate per period."},
        {fn::var, "@VAR(", counted_with_ranges, variance_function, same_handler,
         "@VAR(list, ...)",
         "The population variance of the arguments."},
        {fn::std_, "@STD(", counted_with_ranges, standard_deviation_function, same_handler,
         "@STD(list, ...)",
         "The population standard deviation of the arguments."},
        {fn::irr, "@IRR(", fixed_with_ranges(2), not_computed, internal_rate_function,
         "@IRR(guess, payments)",
         "Not computed by default (yields NA); computed in the complete function mode: the rate per period at which a range of payments is worth 0, found from guess on."},
        {fn::hlookup, "@HLOOKUP(", fixed_with_ranges(3), not_computed, horizontal_lookup_function,
         "@HLOOKUP(key, table, row)",
         "Not computed by default (yields NA); computed in the complete function mode: the cell row rows below the column of the first row of a table where key is found."},
        {fn::dsum, "@DSUM(", fixed_with_ranges(3), not_computed, database_sum_function,
         "@DSUM(records, field, criteria)",
         "Not computed by default (yields NA); computed in the complete function mode: the sum of a field over the records that match the criteria."},
        {fn::davg, "@DAVG(", fixed_with_ranges(3), not_computed, database_average_function,
         "@DAVG(records, field, criteria)",
         "Not computed by default (yields NA); computed in the complete function mode: the mean of a field over the records that match the criteria."},
        {fn::dcount, "@DCOUNT(", fixed_with_ranges(3), not_computed, database_count_function,
         "@DCOUNT(records, field, criteria)",
         "Not computed by default (yields NA); computed in the complete function mode: how many records that match the criteria hold the field."},
        {fn::dmin, "@DMIN(", fixed_with_ranges(3), not_computed, database_minimum_function,
         "@DMIN(records, field, criteria)",
         "Not computed by default (yields NA); computed in the complete function mode: the smallest field of the records that match the criteria."},
        {fn::dmax, "@DMAX(", fixed_with_ranges(3), not_computed, database_maximum_function,
         "@DMAX(records, field, criteria)",
         "Not computed by default (yields NA); computed in the complete function mode: the largest field of the records that match the criteria."},
        {fn::dvar, "@DVAR(", fixed_with_ranges(3), not_computed, database_variance_function,
         "@DVAR(records, field, criteria)",
         "Not computed by default (yields NA); computed in the complete function mode: the population variance of a field over the records that match the criteria."},
        {fn::dstd, "@DSTD(", fixed_with_ranges(3), not_computed, database_standard_deviation_function,
         "@DSTD(records, field, criteria)",
         "Not computed by default (yields NA); computed in the complete function mode: the population deviation of a field over the records that match the criteria."},
        {fn::index, "@INDEX(", fixed_with_ranges(3), not_computed, index_function,
         "@INDEX(table, column, row)",
         "Not computed by default (yields NA); computed in the complete function mode: the cell of a table at a column and a row, both counted from 0."},
        {fn::cols, "@COLS(", fixed_with_range_at(1, 0), not_computed, columns_function,
         "@COLS(range)",
         "Not computed by default (yields NA); computed in the complete function mode: the number of columns of a range."},
        {fn::rows, "@ROWS(", fixed_with_range_at(1, 0), not_computed, rows_function,
         "@ROWS(range)",
         "Not computed by default (yields NA); computed in the complete function mode: the number of rows of a range."},
        {fn::repeat, "@REPEAT(", fixed(2), not_computed, repeat_function,
         "@REPEAT(text, count)",
         "Not computed by default (yields NA); computed in the complete function mode: a text count times over."},
        {fn::upper, "@UPPER(", fixed(1), not_computed, upper_function,
         "@UPPER(text)",
         "Not computed by default (yields NA); computed in the complete function mode: a text in capitals."},
        {fn::lower, "@LOWER(", fixed(1), not_computed, lower_function,
         "@LOWER(text)",
         "Not computed by default (yields NA); computed in the complete function mode: a text in small letters."},
        {fn::left, "@LEFT(", fixed(2), not_computed, left_function,
         "@LEFT(text, count)",
         "Not computed by default (yields NA); computed in the complete function mode: the first count characters of a text."},
        {fn::right, "@RIGHT(", fixed(2), not_computed, right_function,
         "@RIGHT(text, count)",
         "Not computed by default (yields NA); computed in the complete function mode: the last count characters of a text."},
        {fn::replace, "@REPLACE(", fixed(4), not_computed, replace_function,
         "@REPLACE(text, start, count, new_text)",
         "Not computed by default (yields NA); computed in the complete function mode: a text with count characters from position start (from 0) on replaced by new_text."},
        {fn::proper, "@PROPER(", fixed(1), not_computed, proper_function,
         "@PROPER(text)",
         "Not computed by default (yields NA); computed in the complete function mode: a text with a capital at the start of each word and small letters elsewhere."},
        {fn::cell, "@CELL(", fixed_with_range_at(2, 1), not_computed, cell_function,
         "@CELL(attribute, range)",
         "Not computed by default (yields NA); computed in the complete function mode: an attribute of the first cell of a range: \"address\", \"row\", \"col\", \"contents\" or \"type\"."},
        {fn::trim, "@TRIM(", fixed(1), not_computed, trim_function,
         "@TRIM(text)",
         "Not computed by default (yields NA); computed in the complete function mode: a text without leading and trailing blanks and with inner runs of blanks cut to one."},
        {fn::clean, "@CLEAN(", fixed(1), not_computed, clean_function,
         "@CLEAN(text)",
         "Not computed by default (yields NA); computed in the complete function mode: a text without its control characters (codes below 32)."},
        {fn::s, "@S(", fixed_with_range_at(1, 0), not_computed, string_in_cell_function,
         "@S(range)",
         "Not computed by default (yields NA); computed in the complete function mode: the string in the first cell of a range, or \"\" when it holds none."},
        {fn::n, "@N(", fixed_with_range_at(1, 0), not_computed, number_in_cell_function,
         "@N(range)",
         "Not computed by default (yields NA); computed in the complete function mode: the number in the first cell of a range, or 0 when it holds none."},
        {fn::exact, "@EXACT(", fixed(2), not_computed, exact_function,
         "@EXACT(text1, text2)",
         "Not computed by default (yields NA); computed in the complete function mode: 1 when two texts are the same, letter case included, else 0."},
        {fn::app, "@APP(", counted_with_ranges, not_computed, not_computed,
         "",
         "Not computed by this engine: yields NA. Its name is never loaded: only bytecode reaches it.", no_name_slot},
        {fn::at, "@@(", fixed_with_ranges(1), not_computed, indirect_function,
         "@@(reference)",
         "Not computed by default (yields NA); computed in the complete function mode: the value of the cell whose address a text names, such as \"B3\"."},
        {fn::rate, "@RATE(", fixed(3), NumericSlot::rate, same_handler,
         "@RATE(future_value, present_value, term)",
         "The rate per period at which present_value grows to future_value in term periods."},
        {fn::term, "@TERM(", fixed(3), NumericSlot::term, same_handler,
         "@TERM(payment, rate, future_value)",
         "How many payments of payment at rate per period add up to future_value."},
        {fn::cterm, "@CTERM(", fixed(3), NumericSlot::compounding_term, same_handler,
         "@CTERM(rate, future_value, present_value)",
         "How many periods at rate it takes present_value to grow to future_value."},
        {fn::sln, "@SLN(", fixed(3), NumericSlot::straight_line_depreciation, same_handler,
         "@SLN(cost, salvage, life)",
         "Straight-line depreciation per period of cost down to salvage over life periods."},
        {fn::syd, "@SYD(", fixed(4), NumericSlot::sum_of_years_digits_depreciation, same_handler,
         "@SYD(cost, salvage, life, period)",
         "Sum-of-the-years'-digits depreciation of cost down to salvage over life periods, for one period."},
        {fn::ddb, "@DDB(", fixed(4), NumericSlot::double_declining_balance_depreciation, same_handler,
         "@DDB(cost, salvage, life, period)",
         "Double-declining-balance depreciation of cost down to salvage over life periods, for one period."},
    }};
}();
// clang-format on

// The row of a code 0x1F..0x79.
constexpr const FunctionDefinition& function_of(std::uint8_t code) {
    // Plain indexing, right only because the rows stand in code order without gaps: code 0x72
    // gives 0x72 - 0x1F = 83. The code must be 0x1F to 0x79; a smaller one would make the
    // difference negative and the cast would turn it into a huge index.
    return functions[static_cast<std::size_t>(code - opcode::first_function)];
}

// For help texts and bindings: row `index` of function_count, in code order.
constexpr const FunctionDefinition& function_row(int index) { return functions[static_cast<std::size_t>(index)]; }

// String id of the name of row `index`.
constexpr std::uint16_t function_name_id(int index) {
    // Takes a row index, not a function code; from a code, subtract opcode::first_function first.
    // Row 0 gives 1027 and the last row, 90, gives 1117. The sum is an int, hence the cast back.
    return static_cast<std::uint16_t>(string_id::first_function_name + index);
}

// "@TODAY" has no row of its own: it compiles to the current date and time,
// then its integer part.
inline constexpr std::string_view today_name = "@TODAY";
// The order matters: @NOW leaves the day number with the time as its fraction, and @INT then cuts
// the fraction off, so 34000.75 becomes 34000. Neither function takes a count byte, so two opcodes
// are the whole sequence. In the faithful mode @NOW yields NA, so there is no date to cut.
inline constexpr std::uint8_t today_code[2] = {fn::now, fn::int_};

// --- what the bytecode and the string resources fix --------------------------

namespace function_list_checks {

// Counts occurrences that do not overlap. The checks use it on "(" and on ", ", and part must not
// be empty.
constexpr std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    // Each search resumes just behind the last match; with an empty part it would resume at the
    // same place and never end. In "@IF(condition, if_true, if_false)" the separator ", " is found
    // twice, and the third search returns npos.
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The name of a function with arguments ends in "(", and it alone; it
// begins with "@", fits a name slot with its terminator, and is not "@TODAY".
constexpr bool well_named(const FunctionDefinition& f) {
    // The size tests come first so that front and back are not called on an empty name, and the
    // strict upper bound leaves room for the terminator. The equality works in both directions:
    // arguments require a final "(" and no arguments forbid it. With at most one "(" allowed, that
    // final one is then the only one. "@TODAY" is refused because it already compiles to two
    // codes.
    return f.name.size() >= 2 && f.name.size() < function_name_slot && f.name.front() == '@' &&
           (f.name.back() == '(') == (f.argument_count() != 0) && count_of(f.name, "(") <= 1 && f.name != today_name;
}

// The signature is the name alone without arguments; with arguments, the
// name, one role per argument (a list ends in ", ...") and ")".
constexpr bool well_signed(const FunctionDefinition& f) {
    // A row whose name cannot be typed in a formula has no form to show, so its signature must be
    // empty and the rules below do not apply to it.
    if (!f.has_name_slot) return f.signature.empty();
    // For example "@PI" for both, with no parentheses in either.
    if (f.argument_count() == 0) return f.signature == f.name;
    // The name already ends in "(" here, so this one prefix test covers the opening parenthesis as
    // well.
    if (!f.signature.starts_with(f.name) || !f.signature.ends_with(")")) return false;
    // Has to come before the count below: argument_count is 127 for a list function and would
    // never match the roles written. "@SUM(list, ...)" passes by its ending alone.
    if (f.takes_count_byte()) return f.signature.ends_with(", ...)");
    // There is one separator fewer than there are roles. "@DDB(cost, salvage, life, period)" has
    // three, and 3 + 1 equals its count of 4; "@ABS(x)" has none, which gives 1.
    return count_of(f.signature, ", ") + 1 == static_cast<std::size_t>(f.argument_count());
}

// A demanded range lies among the arguments, of a function that accepts
// ranges and has a fixed count.
constexpr bool well_ranged(const FunctionDefinition& f) {
    // Most rows demand no range and pass here, so the sentinel -1 does not reach the bounds test
    // below, which would refuse it.
    if (f.arguments.demanded_range == no_demanded_range) return true;
    // A list function is ruled out first, since its count of 127 would let nearly any position
    // through. @CELL passes with descriptor 0x82: the flag is set and position 1 is below its
    // count of 2. Position 2 would fail.
    return !f.takes_count_byte() && (f.arguments.descriptor & ranges_allowed_flag) != 0 &&
           f.arguments.demanded_range >= 0 && f.arguments.demanded_range < f.argument_count();
}

// True when `holds` is true of every row.
template <typename Rule>
constexpr bool every_row(Rule holds) {
    // The rule may be a lambda or the name of one of the functions above. It has to be usable in a
    // constant expression, because the static_asserts below run this loop while compiling.
    for (const FunctionDefinition& f : functions) {
        // Stops at the first row that breaks the rule and does not say which one; the compiler
        // reports only the message of the static_assert.
        if (!holds(f)) return false;
    }
    return true;
}

// The check that function_of depends on, since it turns a code into an index without looking at
// the row it finds.
constexpr bool in_code_order() {
    for (std::size_t i = 0; i < functions.size(); ++i) {
        // Row 0 must hold 0x1F, row 1 must hold 0x20, and so on. A row left out, doubled or
        // swapped makes the first misplaced index differ from its code.
        if (functions[i].code != opcode::first_function + i) return false;
    }
    return true;
}

// A name has to lead to a single code, or the text of a formula would not settle which function it
// means.
constexpr bool no_name_twice() {
    for (std::size_t i = 0; i < functions.size(); ++i) {
        // Compares each row with the earlier ones only, so a row is not compared with itself and
        // each pair is looked at once: 91 * 90 / 2 = 4095 comparisons.
        for (std::size_t j = 0; j < i; ++j) {
            if (functions[j].name == functions[i].name) return false;
        }
    }
    return true;
}

}  // namespace function_list_checks

// Lookup by code and the string ids of the names both take a row's position for its code less
// 0x1F, so a row out of place would give functions the wrong name, pattern and handler.
static_assert(function_list_checks::in_code_order(), "one row per code, in code order, none missing");
// Looks at the faithful column alone. The opening words of both standard texts start with "Not
// computed", so this one prefix covers functions computed in the complete mode only as well as the
// one computed in neither.
static_assert(function_list_checks::every_row([](const FunctionDefinition& f) {
                  return f.handler.computed == !f.description.starts_with("Not computed");
              }),
              "a row is marked not computed exactly when its description says so");
// The rows spell out the standard opening words in full, and the two constants serve here to
// compare them. Changing the wording of a constant therefore means changing the rows that begin
// with it, or this check fails.
static_assert(function_list_checks::every_row([](const FunctionDefinition& f) {
                  // A row computed in the faithful mode must say same_handler; giving it a
                  // separate complete handler stops the build, which keeps its result the same in
                  // both modes.
                  if (f.handler.computed) return f.complete.same;
                  // Reached only by rows the faithful mode does not compute. For @DATE both sides
                  // of the equality are true; for @APP both are false. The description must then
                  // open with the text that belongs to that case.
                  return f.computed_in(Functions::complete) == (f.code != fn::app) &&
                         f.description.starts_with(f.code == fn::app ? not_computed_text : computed_when_complete_text);
              }),
              "a function the faithful mode computes keeps its handler in the complete mode; the complete mode "
              "computes every other one but code 0x72, and its description says so");
// Ties the default of has_name_slot to the code, so that forgetting no_name_slot on the @APP row,
// or writing it on another, is caught.
static_assert(function_list_checks::every_row([](const FunctionDefinition& f) {
                  return f.has_name_slot == (f.code != fn::app);
              }),
              "only code 0x72 has no name slot");
// Covers the @APP row too: its name is never loaded, but it still stands in the string table and
// has to keep the same form.
static_assert(function_list_checks::every_row(function_list_checks::well_named),
              "names begin with @, fit a name slot, and end in ( exactly when the function takes arguments");
// The comparison is of the exact text, with "(" and letter case included.
static_assert(function_list_checks::no_name_twice(), "no name twice");
// Help texts and argument patterns are written by hand side by side, so changing the number of
// arguments of a row without changing its signature is caught here.
static_assert(function_list_checks::every_row(function_list_checks::well_signed),
              "a signature is the name and one role per argument");
// Catches a position written past the end, such as fixed_with_range_at(1, 1), whose only argument
// is number 0.
static_assert(function_list_checks::every_row(function_list_checks::well_ranged),
              "a demanded range is an argument of a fixed-count function that accepts ranges");
// Needed for the computed rows: an empty description does not start with "Not computed", so for
// them it would pass the checks above.
static_assert(function_list_checks::every_row([](const FunctionDefinition& f) { return !f.description.empty(); }),
              "every row has a description");
// Pins both ends of the id range, row 0 and row 90, to the numbers in the string resources. Adding
// or removing codes before @DDB, or moving the first id, breaks it: 1027 + 90 = 1117.
static_assert(function_name_id(0) == 1027 && function_name_id(int{fn::ddb} - opcode::first_function) == 1117,
              "function names take string ids 1027 + code - 0x1F");
// The two codes of today_code fit together only while @NOW needs nothing on the stack and @INT
// takes exactly the one value that @NOW leaves there.
static_assert(function_of(fn::now).argument_count() == 0 && function_of(fn::int_).argument_count() == 1,
              "@TODAY is @NOW, then @INT of it");

}  // namespace kalven

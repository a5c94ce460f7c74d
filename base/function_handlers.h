// The handlers the function list names: the evaluator defines them (the file
// of each family is named beside it), the list and the handler table take
// their addresses. A handler works on the evaluation stack and reads its
// inline operands through the operand pointer.
#pragma once

namespace kalven {

struct Instance;

using Handler = void (*)(Instance&);

// The constant functions: they read no arguments and push their value
// (evaluator/constant_functions.cpp).
void push_na_value(Instance& in);   // @NA
void push_err_value(Instance& in);  // @ERR, and the codes that mean no operation
void push_pi_value(Instance& in);   // @PI
void push_false(Instance& in);      // @FALSE: 0
void push_true(Instance& in);       // @TRUE: 1

// @IF(condition, value if true, value if false): selects one of the two
// values, which pass through unchanged (evaluator/logic.cpp).
void if_function(Instance& in);

// The list functions: each reads the count byte after its code and reduces
// that many arguments to one value by the list walk
// (evaluator/list_functions.cpp).
void sum_function(Instance& in);
void average_function(Instance& in);
void count_function(Instance& in);
void minimum_function(Instance& in);
void maximum_function(Instance& in);
// Population variance (division by the count, not the count less one).
void variance_function(Instance& in);
void standard_deviation_function(Instance& in);

// @RAND: advances the instance's random state and pushes state / 2^32, in
// [0, 1) (evaluator/random_numbers.cpp).
void random_function(Instance& in);

// --- the complete function mode's own handlers ------------------------------
//
// Arguments are taken as the list functions take them: the integer part
// where a count, an offset or a part of a date is meant; NA and ERR
// arguments decide the result by the special-operand rules (ERR winning),
// but a string is never 0 here: a string where a number is meant, or a
// number where a string is meant, is ERR, and so is an argument out of
// range. Offsets into texts and ranges count from 0. A text result longer
// than the longest string (239 characters) is ERR.

// @ISNA, @ISERR, @ISNUMBER, @ISSTRING: 1 or 0; they look at NA and ERR
// instead of passing them on (evaluator/information_functions.cpp).
void is_na_function(Instance& in);
void is_err_function(Instance& in);
void is_number_function(Instance& in);
void is_string_function(Instance& in);

// @CHOOSE(n, v0, v1, ...): reads its count byte; only n and the chosen
// value are looked at (evaluator/choice_function.cpp).
void choose_function(Instance& in);

// Day numbers: 1 is 1 January 1900, 1900 counts as a leap year, 73050 is
// 31 December 2099; a time of day is the fraction of a day
// (evaluator/date_functions.cpp).
void date_function(Instance& in);       // @DATE(year - 1900, month, day)
void now_function(Instance& in);        // @NOW: local date and time
void day_function(Instance& in);        // @DAY(date)
void month_function(Instance& in);      // @MONTH(date)
void year_function(Instance& in);       // @YEAR(date): the year less 1900
void time_function(Instance& in);       // @TIME(hour, minute, second)
void hour_function(Instance& in);       // @HOUR(time)
void minute_function(Instance& in);     // @MINUTE(time)
void second_function(Instance& in);     // @SECOND(time)
void datevalue_function(Instance& in);  // @DATEVALUE(text)
void timevalue_function(Instance& in);  // @TIMEVALUE(text)

// The text functions (evaluator/text_functions.cpp).
void length_function(Instance& in);   // @LENGTH(text)
void left_function(Instance& in);     // @LEFT(text, count)
void right_function(Instance& in);    // @RIGHT(text, count)
void mid_function(Instance& in);      // @MID(text, start, count)
void find_function(Instance& in);     // @FIND(search, text, start)
void replace_function(Instance& in);  // @REPLACE(text, start, count, new)
void repeat_function(Instance& in);   // @REPEAT(text, count)
void exact_function(Instance& in);    // @EXACT(text1, text2)
void upper_function(Instance& in);    // @UPPER(text)
void lower_function(Instance& in);    // @LOWER(text)
void proper_function(Instance& in);   // @PROPER(text)
void trim_function(Instance& in);     // @TRIM(text)
void clean_function(Instance& in);    // @CLEAN(text)
void char_function(Instance& in);     // @CHAR(code)
void code_function(Instance& in);     // @CODE(text)

// @VALUE(text) and @STRING(x, places): the number reader and the
// fixed-decimal text of the conversions, with the national decimal
// character (convert/conversion_functions.cpp: they need the conversions,
// which stand above the evaluator).
void value_function(Instance& in);
void string_function(Instance& in);

// The host's cells (evaluator/cell_functions.cpp).
void number_in_cell_function(Instance& in);  // @N(range)
void string_in_cell_function(Instance& in);  // @S(range)
void indirect_function(Instance& in);        // @@(address)
void columns_function(Instance& in);         // @COLS(range)
void rows_function(Instance& in);            // @ROWS(range)
void cell_function(Instance& in);            // @CELL(attribute, range)
void cellpointer_function(Instance& in);     // @CELLPOINTER(attribute)

// The lookups (evaluator/lookup_functions.cpp).
void vertical_lookup_function(Instance& in);    // @VLOOKUP(key, range, column offset)
void horizontal_lookup_function(Instance& in);  // @HLOOKUP(key, range, row offset)
void index_function(Instance& in);              // @INDEX(range, column, row)

// @NPV(rate, range) and @IRR(guess, range) (evaluator/cash_flow_functions.cpp).
void net_present_value_function(Instance& in);
void internal_rate_function(Instance& in);

// The database functions (input, field offset, criteria): the list function
// of each over the field of the records the criteria match
// (evaluator/database_functions.cpp).
void database_sum_function(Instance& in);
void database_average_function(Instance& in);
void database_count_function(Instance& in);
void database_minimum_function(Instance& in);
void database_maximum_function(Instance& in);
void database_variance_function(Instance& in);
void database_standard_deviation_function(Instance& in);

}  // namespace kalven

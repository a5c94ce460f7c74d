// The arguments and results of the complete function mode's handlers. A
// function's arguments are the top entries of the stack, its first argument
// the lowest; the handler replaces them by its one result.
//
// Arguments are taken as the list functions take them, but a string is
// never the number 0 here: NA and ERR decide the result by the
// special-operand rules (settle_special_arguments), and a string where a
// number is meant, a number where a string is meant and an argument out of
// range give ERR.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/instance.h"
#include "evaluator/cells.h"
#include "evaluator/stack.h"
#include "numeric/value.h"

namespace kalven {

// Argument `index` (from 0) of a function of `count` arguments.
inline StackValue& argument(Instance& in, int count, int index) { return below_top(in, count - 1 - index); }

// The argument positions (bit i for argument i) that take a range: a range
// value there is the range, not the NA it is everywhere else.
using RangePositions = unsigned;

// The special-operand rule over the arguments, strings left as they are.
// When one of them is NA or ERR, the arguments are replaced by one value
// and false is returned: with S the last argument that is NA or ERR, NA
// when S is NA and no argument before S is ERR or a string, else ERR. So
// ERR wins over NA, and a string before NA gives ERR, as in arithmetic.
// A range is no operand of that rule: one that is NA (there are no cells
// to read) makes the result NA, and one that is ERR (it leaves the sheet)
// ERR, unless the other arguments give ERR.
bool settle_special_arguments(Instance& in, int count, RangePositions ranges = 0);

// The integer part of a number (with the truncation nudge, toward zero),
// when it lies from low to high; false for anything else (NA, ERR, a
// string, a number out of range).
bool whole_number_in(const StackValue& v, std::int32_t low, std::int32_t high, std::int32_t& n);

// A count or an offset: a whole number from 0 up.
inline bool count_argument(const StackValue& v, std::int32_t& n) { return whole_number_in(v, 0, INT32_MAX, n); }

// The text of a string argument; false for any other value.
inline bool text_argument(const Instance& in, const StackValue& v, const char*& text) {
    if (!v.is_string()) return false;
    text = string_text(in, v);
    return true;
}

// The range of a range argument; false for any other value.
inline bool range_argument(const StackValue& v, CellRange& r) {
    if (!is_range_value(v)) return false;
    r = range_of(v);
    return true;
}

// The number n as a value, exactly.
StackValue integer_value(std::int32_t n);

inline StackValue truth_value(bool holds) { return holds ? constants::one : constants::zero; }

// The arguments replaced by the result (pushed when there are none).
inline void give_value(Instance& in, int count, const StackValue& v) {
    if (count == 0) {
        push(in, v);
    } else {
        replace_top(in, count, v);
    }
}

// The arguments replaced by a string of `length` characters from `text`,
// or by ERR when that is longer than the longest string (239). The text may
// be an argument's own.
void give_text(Instance& in, int count, const char* text, std::size_t length);

// The instance's work area for a text result (the concatenation area): 240
// bytes, room for the longest string and its terminator.
inline char* text_work_area(Instance& in) { return in.evaluation.concatenation_area; }

}  // namespace kalven

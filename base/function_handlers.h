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

}  // namespace kalven

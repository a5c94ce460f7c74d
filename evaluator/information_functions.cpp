// @ISNA, @ISERR, @ISNUMBER and @ISSTRING: 1 or 0 for what their argument
// is. They look at NA and ERR rather than pass them on.
#include "base/function_handlers.h"
#include "evaluator/function_arguments.h"

namespace kalven {
namespace {

template <bool (*Holds)(const StackValue&)>
void is_function(Instance& in) {
    top(in) = truth_value(Holds(top(in)));
}

bool is_na(const StackValue& v) { return v.is_na(); }
bool is_err(const StackValue& v) { return v.is_err(); }
// A value: a number, NA or ERR (an empty cell is the number 0).
bool is_number(const StackValue& v) { return !v.is_string(); }
bool is_string(const StackValue& v) { return v.is_string(); }

}  // namespace

void is_na_function(Instance& in) { is_function<is_na>(in); }
void is_err_function(Instance& in) { is_function<is_err>(in); }
void is_number_function(Instance& in) { is_function<is_number>(in); }
void is_string_function(Instance& in) { is_function<is_string>(in); }

}  // namespace kalven

// The constant functions: they read no arguments and push their value.
#pragma once

namespace kalven {

struct Instance;

void push_na_value(Instance& in);   // @NA
void push_err_value(Instance& in);  // @ERR, and the codes that mean no operation
void push_pi_value(Instance& in);   // @PI
void push_false(Instance& in);      // @FALSE: 0
void push_true(Instance& in);       // @TRUE: 1

}  // namespace kalven

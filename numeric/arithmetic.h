// Software floating-point arithmetic on stack values: 64-bit mantissas, no
// guard bits, truncating multiplication and division. Every stack operation
// first prepares its operands (strings become 0, NA and ERR decide).
#pragma once

#include <cstdint>

#include "evaluator/stack_value.h"

namespace kalven {

struct Instance;

// --- operations on stack values (operands are numbers) ---------------------
// Each takes numbers (never NA, ERR or a string) and yields a number or ERR.
namespace soft {
StackValue add(StackValue a, StackValue b);
StackValue subtract(StackValue a, StackValue b);
StackValue multiply(StackValue a, StackValue b);
StackValue divide(StackValue a, StackValue b);
StackValue negate(StackValue a);
StackValue absolute_value(StackValue a);
StackValue normalise_and_check(StackValue a);
StackValue round_step(StackValue a);
StackValue truncation_nudge(StackValue a);
StackValue integer_part(StackValue a);
StackValue halve(StackValue a);
StackValue from_integer16(std::int16_t n);
StackValue from_integer32(std::int32_t n);
// The value as a 16-bit integer after the truncation nudge, truncated toward
// zero; false for NA, ERR and magnitudes of 32768 or more. A string gives 0.
bool to_integer16(StackValue a, std::int16_t& n);
// An exact integer from -32767 to 32767, without the nudge; false otherwise.
bool to_small_integer(StackValue a, std::int16_t& n);
// -1, 0, +1 for a against b.
int compare(const StackValue& a, const StackValue& b);
// -1, 0 or +1; NA, ERR and strings give +1.
int sign(const StackValue& a);
}  // namespace soft

// --- operations on the evaluation stack ------------------------------------
void add(Instance& in);
void subtract(Instance& in);
void negate(Instance& in);
void multiply(Instance& in);
void divide(Instance& in);
void absolute_value(Instance& in);
void integer_part(Instance& in);
void halve(Instance& in);
void normalise_and_check(Instance& in);
void round_step(Instance& in);  // the top, in place
void push_integer16(Instance& in, std::int16_t n);
void push_integer32(Instance& in, std::int32_t n);
// Removes the top in every case; false when it is not a 16-bit integer.
bool pop_integer16(Instance& in, std::int16_t& n);
// Removes the top and yields it when it is an exact integer in
// -32767..32767; otherwise leaves the stack unchanged and returns false.
bool take_small_integer(Instance& in, std::int16_t& n);
// -1, 0 or +1; NA, ERR and strings give +1.
int sign_test(const Instance& in);

}  // namespace kalven

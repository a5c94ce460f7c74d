// The evaluation stack: 61 stack values per instance and the primitives that
// every operation of the evaluator and the number library is built from.
// "top" is the entry at the stack pointer, "second" the one below it.
#pragma once

#include <cstdint>

#include "base/fatal_error.h"
#include "base/instance.h"
#include "numeric/value.h"

namespace kalven {

// --- access -------------------------------------------------------------

inline StackValue& top(Instance& in) { return in.evaluation.stack[in.evaluation.stack_top]; }
inline const StackValue& top(const Instance& in) { return in.evaluation.stack[in.evaluation.stack_top]; }
inline StackValue& second(Instance& in) { return in.evaluation.stack[in.evaluation.stack_top - 1]; }
inline StackValue& third(Instance& in) { return in.evaluation.stack[in.evaluation.stack_top - 2]; }
// The entry `depth` below the top (0 is the top).
inline StackValue& below_top(Instance& in, int depth) { return in.evaluation.stack[in.evaluation.stack_top - depth]; }
inline int stack_depth(const Instance& in) { return in.evaluation.stack_top + 1; }

// --- pushes and pops ------------------------------------------------------

// Every push tests the limit before it writes: a 62nd entry is error 15.
inline void push(Instance& in, const StackValue& v) {
    if (in.evaluation.stack_top >= stack_capacity - 1) fail_request(in, error::stack_full);
    in.evaluation.stack[++in.evaluation.stack_top] = v;
}
inline void pop(Instance& in) { --in.evaluation.stack_top; }
inline void pop_n(Instance& in, int n) {
    in.evaluation.stack_top = static_cast<std::int16_t>(in.evaluation.stack_top - n);
}
inline void duplicate(Instance& in) { push(in, top(in)); }
inline void copy_second_to_top(Instance& in) { top(in) = second(in); }
inline void swap(Instance& in) {
    StackValue t = top(in);
    top(in) = second(in);
    second(in) = t;
}
// The top survives, the second is gone.
inline void drop_second(Instance& in) {
    second(in) = top(in);
    pop(in);
}
// Replaces the top n entries by one value (n >= 1).
inline void replace_top(Instance& in, int n, const StackValue& v) {
    pop_n(in, n - 1);
    top(in) = v;
}

// Empties the stack; creates the string area (1024 bytes) if there is none,
// else empties it.
void reset_stack(Instance& in);

// --- packed values --------------------------------------------------------

inline void push_packed(Instance& in, std::uint64_t packed) { push(in, unpack(packed)); }
// Reads the 8 little-endian bytes at `bytes`.
void push_packed_bytes(Instance& in, const std::uint8_t* bytes);
// Rounds the top, returns it packed, and pops it.
inline std::uint64_t pop_packed(Instance& in) {
    std::uint64_t p = pack(top(in));
    pop(in);
    return p;
}

// --- strings --------------------------------------------------------------

// Copies a zero-terminated text into the string area and pushes a string
// value for it. Error 15 when the stack is full, 68 when the area cannot
// take it.
void push_string(Instance& in, const char* text);
// The text a string value refers to in the instance's string area; "" for
// a reference outside it.
const char* string_text(const Instance& in, const StackValue& v);

// If the top is a string, yields its text and pops it.
bool top_string(Instance& in, const char*& text);
// If top and second are both strings, yields both (no pop).
bool top_two_strings(Instance& in, const char*& second_text, const char*& top_text);

// --- operand preparation --------------------------------------------------

// Strings become zero; NA or ERR decide the result. Returns true when the
// operation proceeds with its operands, false when the operands were replaced
// by the one result (NA or ERR) and the operation does nothing more.
// The rule for the top n operands when one of them is NA, ERR or a string.
bool prepare_special_operands(Instance& in, int n);
// Operands that are all numbers proceed as they are.
inline bool prepare_one(Instance& in) { return !top(in).is_special() || prepare_special_operands(in, 1); }
inline bool prepare_two(Instance& in) {
    return (!top(in).is_special() && !second(in).is_special()) || prepare_special_operands(in, 2);
}
inline bool prepare_three(Instance& in) {
    return (!top(in).is_special() && !second(in).is_special() && !third(in).is_special()) ||
           prepare_special_operands(in, 3);
}
// The rule of @SYD and @DDB: the last three as above; the first alone gives
// NA or ERR as itself and ERR for a string.
bool prepare_four(Instance& in);

// --- tests ----------------------------------------------------------------

// -1, 0 or +1 for second against top, on the kind, exponent and mantissa.
int compare(const Instance& in);
int compare_and_pop(Instance& in);
// +1 true (NA, ERR, strings, positive), -1 true (negative), 0 false.
int truth(const Instance& in);
int truth_and_pop(Instance& in);

}  // namespace kalven

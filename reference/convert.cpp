/*
 * Reads numbers with each arithmetic step done on the evaluation stack, and hands digit output and
 * character search to plain routines.
 */
#include "reference/convert.h"

#include <cstring>

#include "base/instance.h"
#include "convert/number_grammar.h"
#include "convert/number_text.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"

namespace kalven::reference {
namespace {

// Supplies the arithmetic for the shared grammar. The number so far must be on top of the stack:
// with 4 there, the digit 2 gives 4 * 10 + 2 = 42.
struct EveryStepOnTheStack {
    void add_digit(Instance& in, char digit) {
        push(in, constants::ten);
        multiply(in);
        push_integer16(in, static_cast<std::int16_t>(digit - '0'));
        add(in);
    }
    void finish(Instance&) {}
    static void push_power_of_ten(Instance& in, std::int16_t n) {
        push(in, constants::ten);
        integer_power(in, n);
    }
};

}  // namespace

}  // namespace kalven::reference

bool kalven::reference::parse_number_with_fault(Instance& in, const char*& position, NumberFault& fault) {
    return number_grammar::parse_number<EveryStepOnTheStack>(in, position, fault);
}

bool kalven::reference::read_plain_literal(Instance& in, const char* text, PlainLiteral& literal) {
    const std::int16_t saved_top = in.evaluation.stack_top;
    const char* end = text;
    NumberFault fault = NumberFault::none;
    // Calls the parser of namespace kalven, not the one defined above. On failure, literal stays
    // unwritten.
    const bool parsed = kalven::parse_number_with_fault(in, end, fault);
    if (parsed) {
        literal.length = static_cast<std::uint16_t>(end - text);
        literal.is_small_integer = take_small_integer(in, literal.integer);
        // A number is packed only when the small-integer test has turned it down.
        literal.packed = literal.is_small_integer ? 0 : pop_packed(in);
    }
    // Runs after a failed parse too, whatever was pushed by then.
    in.evaluation.stack_top = saved_top;
    return parsed;
}

char* kalven::reference::put_fixed_digits(char* at, std::uint64_t n, int places, char decimal) {
    return put_fixed_digits_by_division(at, n, places, decimal);
}

const char* kalven::reference::find_character(const char* text, std::size_t n, char c) {
    return static_cast<const char*>(std::memchr(text, c, n));
}

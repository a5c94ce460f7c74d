// The parser's rules, R1 to R5, written once over the operator stack they
// reduce, wherever its count and the write position are held: in the data
// block (the parser's reduce, parser.cpp), or in registers while an
// arithmetic run holds them (arithmetic_run.cpp). `Entries` gives
//   int count();                      the entries on the stack;
//   std::uint16_t& entry(int depth);  the entry `depth` below the top (0 the top);
//   void drop(int n);                 removes the top n entries;
//   void move_top_down(int depth, std::uint16_t top);  the top entry `top`, with its position, `depth` below the top;
//   void emit(std::uint8_t);          one byte of code (internal error 1 when the buffer is full);
//   void fail(int depth, FailureReason);  records the failure at the text of the entry `depth` below the top.
#pragma once

#include <cstdint>

#include "base/bytecode.h"
#include "base/failure_reason.h"
#include "compiler/function_table.h"
#include "compiler/operator_stack.h"
#include "compiler/parser.h"
#include "compiler/precedence_table.h"

namespace kalven::reduction {

// A built-in function whose descriptor refuses ranges gets no range argument.
constexpr bool argument_allowed(std::uint16_t call, std::uint16_t operand) {
    return operand != entry::range || accepts_ranges(entry_code(call));
}

// R2: "F ( operand separator" completes one more argument of the call F.
template <class Entries>
Reduction reduce_separator(Entries& s) {
    std::uint16_t& call = s.entry(3);
    if (!is_function_call(call)) {
        s.fail(0, FailureReason::separator_outside_function);
        return Reduction::failed;
    }
    if (!argument_allowed(call, s.entry(1))) {
        s.fail(1, FailureReason::range_not_allowed);
        return Reduction::failed;
    }
    // The count byte holds at most 255 arguments.
    if (complete_arguments(call) >= 0xFE) {
        s.fail(0, FailureReason::too_many_arguments);
        return Reduction::failed;
    }
    call = static_cast<std::uint16_t>(call + 0x100);
    s.drop(2);
    return Reduction::scan_on;
}

// R3: "F ( operand )" either groups (F is no call) or closes the call F.
template <class Entries>
Reduction reduce_close(Entries& s) {
    std::uint16_t& before = s.entry(3);
    const std::uint16_t operand = s.entry(1);
    const std::uint8_t code = entry_code(before);
    if (is_operand(code)) {  // an operand before "("
        s.fail(2, FailureReason::operator_expected);
        return Reduction::failed;
    }
    if (code < opcode::first_function) {
        s.entry(2) = operand;
        s.drop(2);
        s.emit(opcode::parenthesis_marker);
        return Reduction::scan_on;
    }
    if (!argument_allowed(before, operand)) {
        s.fail(1, FailureReason::range_not_allowed);
        return Reduction::failed;
    }
    s.emit(code);
    const int arguments = complete_arguments(before) + 1;
    const std::uint8_t expected = expected_arguments(code);
    if (expected == any_arguments) {
        s.emit(static_cast<std::uint8_t>(arguments));
    } else if (arguments != expected) {
        s.fail(0, FailureReason::wrong_number_of_arguments);
        return Reduction::failed;
    }
    before = entry::value;
    s.drop(3);
    return Reduction::scan_on;
}

// R5 at the end of the text: the failure is at the end, unless an entry
// that can never be reduced stands before it.
template <class Entries>
Reduction fail_at_end(Entries& s) {
    bool open = false;
    for (int depth = 1; depth < s.count(); ++depth) open = open || s.entry(depth) == entry::open;
    const bool operand_complete = is_operand(s.entry(1));
    s.fail(0, operand_complete && open ? FailureReason::missing_closing_parenthesis
                                       : FailureReason::formula_ends_too_early);
    return Reduction::failed;
}

enum class OperatorStep : std::uint8_t { reduced, waits, failed };

// How tightly the incoming token binds an operator before it: its infix
// precedence for an operator (no_use, for one without an infix use, makes
// every operator wait), else 0, so that nothing waits for it.
constexpr std::uint8_t incoming_precedence(std::uint16_t incoming) {
    return is_operator(incoming) ? precedence_table[incoming].infix_precedence : 0;
}

// R4: "L P value incoming" with P, `op`, an operator. P is infix after an
// operand L, prefix otherwise; it waits while the incoming operator binds
// more tightly. Either way the entry below the incoming one is then a value.
template <class Entries>
[[gnu::always_inline]] inline OperatorStep reduce_operator(Entries& s, std::uint16_t op, std::uint16_t incoming,
                                                           std::uint8_t binding) {
    const std::uint16_t left = s.entry(3);
    const OperatorUses& uses = precedence_table[op];
    const bool infix = is_operand(left);
    const std::uint8_t precedence = infix ? uses.infix_precedence : uses.prefix_precedence;
    if (precedence == no_use) {
        s.fail(2, infix ? FailureReason::operator_expected : FailureReason::operand_expected);
        return OperatorStep::failed;
    }
    if (precedence < binding) return OperatorStep::waits;
    if (infix) {
        if (left == entry::range) {
            s.fail(3, FailureReason::range_not_allowed);
            return OperatorStep::failed;
        }
        s.emit(uses.infix_opcode);
        s.entry(3) = entry::value;
        s.move_top_down(2, incoming);
        s.drop(2);
    } else {
        s.emit(uses.prefix_opcode);
        s.entry(2) = entry::value;
        s.move_top_down(1, incoming);
        s.drop(1);
    }
    return OperatorStep::reduced;
}

// Every reduction the entries on the stack allow, after the token just
// pushed, `top` (a caller that knows which token it pushed passes it as a
// constant or a known operator, so that only the rules it can meet are
// compiled in). No two rules apply to the same stack (R1 takes three entries, the
// others four or more; R2 and R3 take "(" where R4 takes an operator), and
// the order they apply in is fixed: R4 for as long as it applies, which
// leaves the incoming token on top, then at most one of R1, R2 and R3, after
// which none applies any more (R2 leaves "(" after a call, R3 an operand on
// top), then R5.
template <class Entries>
[[gnu::always_inline]] inline Reduction reduce(Entries& s, std::uint16_t top) {
    // R4: an operator before a value, followed by anything but an operand;
    // each reduction leaves a value below the incoming token again.
    if (!is_operand(top) && s.entry(1) == entry::value) {
        const std::uint8_t binding = incoming_precedence(top);
        while (s.count() >= 4) {
            const std::uint16_t op = s.entry(2);
            if (!is_operator(op)) break;
            const OperatorStep step = reduce_operator(s, op, top, binding);
            if (step == OperatorStep::failed) return Reduction::failed;
            if (step == OperatorStep::waits) return Reduction::scan_on;  // an operator on top: R5
        }
    }
    if (top == entry::end) {
        // R1: bottom, one value, end.
        if (s.count() == 3 && s.entry(2) == entry::bottom && s.entry(1) == entry::value) {
            s.emit(opcode::end_of_formula);
            return Reduction::accepted;
        }
        return fail_at_end(s);  // R5
    }
    // R2 and R3: an operand between "(" and a separator or ")".
    if ((top == entry::separator || top == entry::close) && s.count() >= 4 && is_operand(s.entry(1)) &&
        s.entry(2) == entry::open) {
        return top == entry::separator ? reduce_separator(s) : reduce_close(s);
    }
    // R5: nothing applies.
    return Reduction::scan_on;
}

}  // namespace kalven::reduction

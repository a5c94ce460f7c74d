// The parser's rules, R1 to R5, written once over the operator stack they
// reduce, wherever its count and the write position are held: in the data
// block (the parser's reduce, parser.cpp), or in registers while an
// arithmetic run holds them (arithmetic_run.cpp). `Entries` gives
//   int count();                      the entries on the stack;
//   std::uint16_t& entry(int depth);  the entry `depth` below the top (0 the top);
//   void drop(int n);                 removes the top n entries;
//   void move_top_down(int depth);    the top entry, with its position, `depth` below the top;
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

// R4: "L P value top" with P an operator. P is infix after an operand L,
// prefix otherwise; it waits while the incoming operator binds more tightly.
template <class Entries>
OperatorStep reduce_operator(Entries& s) {
    const std::uint16_t incoming = s.entry(0);
    const std::uint16_t op = s.entry(2);
    const std::uint16_t left = s.entry(3);
    const OperatorUses& uses = precedence_table[op];
    const bool infix = is_operand(left);
    const std::uint8_t precedence = infix ? uses.infix_precedence : uses.prefix_precedence;
    if (precedence == no_use) {
        s.fail(2, infix ? FailureReason::operator_expected : FailureReason::operand_expected);
        return OperatorStep::failed;
    }
    if (is_operator(incoming) && precedence < precedence_table[incoming].infix_precedence) return OperatorStep::waits;
    if (infix) {
        if (left == entry::range) {
            s.fail(3, FailureReason::range_not_allowed);
            return OperatorStep::failed;
        }
        s.emit(uses.infix_opcode);
        s.entry(3) = entry::value;
        s.move_top_down(2);
        s.drop(2);
    } else {
        s.emit(uses.prefix_opcode);
        s.entry(2) = entry::value;
        s.move_top_down(1);
        s.drop(1);
    }
    return OperatorStep::reduced;
}

// Every reduction the entries on the stack allow, after the token just
// pushed.
template <class Entries>
Reduction reduce(Entries& s) {
    for (;;) {
        const int count = s.count();
        const std::uint16_t top = s.entry(0);

        // R1: bottom, one value, end.
        if (count == 3 && s.entry(2) == entry::bottom && s.entry(1) == entry::value && top == entry::end) {
            s.emit(opcode::end_of_formula);
            return Reduction::accepted;
        }

        if (count >= 4) {
            // R2 and R3: an operand between "(" and a separator or ")".
            const bool bracketed = is_operand(s.entry(1)) && s.entry(2) == entry::open;
            if (bracketed && top == entry::separator) {
                if (reduce_separator(s) == Reduction::failed) return Reduction::failed;
                continue;
            }
            if (bracketed && top == entry::close) {
                if (reduce_close(s) == Reduction::failed) return Reduction::failed;
                continue;
            }
            // R4: an operator before a value, followed by anything but an operand.
            if (!is_operand(top) && s.entry(1) == entry::value && is_operator(s.entry(2))) {
                const OperatorStep step = reduce_operator(s);
                if (step == OperatorStep::failed) return Reduction::failed;
                if (step == OperatorStep::reduced) continue;
            }
        }

        // R5: nothing applies.
        return top == entry::end ? fail_at_end(s) : Reduction::scan_on;
    }
}

}  // namespace kalven::reduction

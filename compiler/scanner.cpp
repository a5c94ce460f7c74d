#include "compiler/scanner.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "base/bytecode.h"
#include "compiler/compile_failure.h"
#include "compiler/emitter.h"
#include "compiler/function_name_index.h"
#include "compiler/function_table.h"
#include "compiler/operator_matcher.h"
#include "compiler/operator_stack.h"
#include "compiler/operator_table.h"
#include "compiler/parser.h"
#include "compiler/reference_reader.h"
#include "compiler/text_match.h"
#include "convert/number_parser.h"
#include "convert/plain_literal.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"

namespace kalven {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
void advance(Instance& in, std::size_t n) {
    in.compiler.text_position = static_cast<std::uint16_t>(in.compiler.text_position + n);
}

// "..." with "" standing for one quotation mark.
bool read_string_literal(Instance& in) {
    const char* text = in.work_buffer;
    std::uint16_t p = static_cast<std::uint16_t>(in.compiler.text_position + 1);
    push_entry(in, entry::value);
    emit_byte(in, opcode::string_constant);
    for (;;) {
        const char c = text[p];
        if (c == '\0') {
            record_failure(in, p, FailureReason::missing_closing_quotation_mark);
            return false;
        }
        if (c == '"') {
            if (text[p + 1] != '"') break;
            ++p;
        }
        emit_byte(in, static_cast<std::uint8_t>(c));
        ++p;
    }
    emit_byte(in, 0);
    in.compiler.text_position = static_cast<std::uint16_t>(p + 1);
    return true;
}

// A number becomes an integer constant when it is a whole number of
// 0..32767, a number constant otherwise.
void emit_number(Instance& in, bool is_small_integer, std::int16_t small, std::uint64_t packed) {
    if (is_small_integer) {
        emit_bytes(in, opcode::integer_constant | std::uint32_t{static_cast<std::uint16_t>(small)} << 8,
                   1 + integer_operand_size);
    } else {
        emit_byte(in, opcode::number_constant);
        emit_packed(in, packed);
    }
}

// A literal as the number parser builds it on the stack, for its value
// entry already pushed.
bool read_number_literal(Instance& in) {
    const char* start = in.work_buffer + in.compiler.text_position;
    const char* end = start;
    NumberFault fault;
    if (!parse_number_with_fault(in, end, fault)) {
        pop(in);
        record_failure(
            in, in.compiler.text_position,
            fault == NumberFault::no_digit ? FailureReason::number_without_digit : FailureReason::number_out_of_range);
        return false;
    }
    advance(in, static_cast<std::size_t>(end - start));
    std::int16_t small;
    if (take_small_integer(in, small)) {
        emit_number(in, true, small, 0);
    } else {
        emit_number(in, false, 0, pop_packed(in));
    }
    return true;
}

enum class NameResult : std::uint8_t { operand, token, failed };

// The first function in code order whose name begins the text, else
// "@TODAY". Functions without arguments are operands; the others become
// call entries, leaving their "(" to be read as the next token.
NameResult read_function_name(Instance& in) {
    const char* at = in.work_buffer + in.compiler.text_position;
    if (const FunctionNameMatch match = find_function_name(in, at); match.slot >= 0) {
        const char* slot = in.compiler.function_names[match.slot];
        const std::size_t length = match.length;
        const auto code = static_cast<std::uint8_t>(opcode::first_function + match.slot);
        advance(in, slot[length - 1] == '(' ? length - 1 : length);
        if (expected_arguments(code) == 0) {
            emit_byte(in, code);
            push_entry(in, entry::value);
            return NameResult::operand;
        }
        push_entry(in, function_call_entry(code, 0));
        return NameResult::token;
    }
    if (const std::size_t length = match_length(at, today_name)) {
        advance(in, length);
        emit_byte(in, today_code[0]);
        emit_byte(in, today_code[1]);
        push_entry(in, entry::value);
        return NameResult::operand;
    }
    record_failure(in, in.compiler.text_position, FailureReason::unknown_function);
    return NameResult::failed;
}

// A cell, or a range: two different corners, or one cell where the
// argument must be a range.
bool read_reference_operand(Instance& in) {
    if (!read_reference(in)) return false;
    const ReferenceRecord r = in.compiler.reference;
    const bool one_cell = r.first.column == r.second.column && r.first.row == r.second.row;
    if (one_cell && !range_demanded(in)) {
        push_entry(in, entry::value);
        emit_byte(in, opcode::cell_reference);
        emit_word(in, r.first.column);
        emit_word(in, r.first.row);
    } else {
        push_entry(in, entry::range);
        emit_byte(in, opcode::range_reference);
        emit_word(in, r.first.column);
        emit_word(in, r.first.row);
        emit_word(in, r.second.column);
        emit_word(in, r.second.row);
    }
    return true;
}

// The operator table entry that matches the text, pushed as its token.
bool read_operator_token(Instance& in) {
    const OperatorMatch match = match_operator(in, in.work_buffer + in.compiler.text_position);
    if (match.length == 0) return false;
    advance(in, match.length);
    push_entry(in, match.token);
    return true;
}

}  // namespace

bool scan_token(Instance& in) {
    // The position is held here and stored before every reader that takes
    // it from the data block.
    std::uint16_t position = in.compiler.text_position;
    for (;;) {
        in.compiler.token_start = position;
        const char c = in.work_buffer[position];
        // A digit is never the quotation mark: testing it first changes nothing.
        if (is_digit(c) || (c != '"' && c == in.national.decimal && c != '\0')) {
            push_entry(in, entry::value);
            // Plain digits are read at once; every other literal is built on
            // the stack by the number parser.
            if (PlainLiteral literal; read_plain_literal(in, in.work_buffer + position, literal)) {
                position = static_cast<std::uint16_t>(position + literal.length);
                in.compiler.text_position = position;
                emit_number(in, literal.is_small_integer, literal.integer, literal.packed);
                continue;
            }
            if (!read_number_literal(in)) return false;
        } else if (c == '"') {
            if (!read_string_literal(in)) return false;
        } else if (c == '@') {
            const NameResult name = read_function_name(in);
            if (name == NameResult::failed) return false;
            if (name == NameResult::token) return true;
        } else if (c == '\0') {
            push_entry(in, entry::end);
            return true;
        } else if (const std::uint16_t token = single_character_token(in, c); token != no_single_token) {
            in.compiler.text_position = static_cast<std::uint16_t>(position + 1);
            push_entry(in, token);
            return true;
        } else if (read_operator_token(in)) {
            return true;
        } else if (!read_reference_operand(in)) {
            return false;
        }
        position = in.compiler.text_position;
    }
}

}  // namespace kalven

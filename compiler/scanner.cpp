#include "compiler/scanner.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "compiler/bytecode.h"
#include "compiler/compile_failure.h"
#include "compiler/emitter.h"
#include "compiler/function_table.h"
#include "compiler/operator_stack.h"
#include "compiler/operator_table.h"
#include "compiler/parser.h"
#include "compiler/reference_reader.h"
#include "convert/number_parser.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"

namespace kalven {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of `name` when it is a prefix of the text at `at` (the text's
// letters compared as upper case), 0 when it is not. An empty name never
// matches.
std::size_t match_length(const char* at, std::string_view name) {
    if (name.empty()) return 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (upper(at[i]) != name[i]) return 0;  // stops at the text's terminator
    }
    return name.size();
}

// The length of the name held in a slot of `size` bytes (zero-terminated
// unless it fills the slot) when it is a prefix of the text at `at`, 0 when
// it is not or the slot is empty: match_length of the slot's text, read in
// one walk over the slot.
std::size_t slot_match_length(const char* at, const char* slot, std::size_t size) {
    std::size_t i = 0;
    for (; i < size && slot[i] != '\0'; ++i) {
        if (upper(at[i]) != slot[i]) return 0;  // stops at the text's terminator
    }
    return i;
}

// For every character, one bit per fixed operator table entry whose text
// begins with it (bit i for entry i).
constexpr std::array<std::uint32_t, 256> fixed_entries_by_first_character = [] {
    std::array<std::uint32_t, 256> bits{};
    for (std::size_t i = 0; i < operator_table.size(); ++i) {
        const OperatorTableEntry& e = operator_table[i];
        if (e.source == TokenText::fixed && !e.text.empty()) {
            bits[static_cast<unsigned char>(e.text[0])] |= std::uint32_t{1} << i;
        }
    }
    return bits;
}();
static_assert(operator_table.size() <= 32, "one bit per entry");

// The positions of the entries whose text comes from the data block.
constexpr std::size_t loaded_entry_count = [] {
    std::size_t count = 0;
    for (const OperatorTableEntry& e : operator_table) count += e.source != TokenText::fixed;
    return count;
}();
constexpr std::array<std::uint8_t, loaded_entry_count> loaded_entries = [] {
    std::array<std::uint8_t, loaded_entry_count> positions{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < operator_table.size(); ++i) {
        if (operator_table[i].source != TokenText::fixed) positions[count++] = static_cast<std::uint8_t>(i);
    }
    return positions;
}();

// One bit per operator table entry whose text begins with `first`: the
// entries that can match, to be tried in table order without testing every
// entry in turn. The operator words and the separator come from the data
// block.
std::uint32_t entries_beginning_with(const Instance& in, char first) {
    std::uint32_t candidates = fixed_entries_by_first_character[static_cast<unsigned char>(first)];
    for (const std::uint8_t i : loaded_entries) {
        const OperatorTableEntry& e = operator_table[i];
        const char c =
            e.source == TokenText::operator_word ? in.compiler.operator_words[e.word][0] : in.national.list_separator;
        candidates |= std::uint32_t{c == first} << i;
    }
    return candidates;
}

// The length of the entry's text when it begins the text at `at`, else 0.
std::size_t operator_match_length(const Instance& in, const OperatorTableEntry& e, const char* at) {
    switch (e.source) {
        case TokenText::operator_word:
            return slot_match_length(at, in.compiler.operator_words[e.word], operator_word_slot);
        case TokenText::list_separator:
            return slot_match_length(at, &in.national.list_separator, 1);
        case TokenText::fixed:
            break;
    }
    return match_length(at, e.text);
}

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
bool read_number_literal(Instance& in) {
    push_entry(in, entry::value);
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
        emit_byte(in, opcode::integer_constant);
        emit_word(in, static_cast<std::uint16_t>(small));
    } else {
        emit_byte(in, opcode::number_constant);
        emit_packed(in, pop_packed(in));
    }
    return true;
}

enum class NameResult : std::uint8_t { operand, token, failed };

// The first function in code order whose name begins the text, else
// "@TODAY". Functions without arguments are operands; the others become
// call entries, leaving their "(" to be read as the next token.
NameResult read_function_name(Instance& in) {
    const char* at = in.work_buffer + in.compiler.text_position;
    const char second = upper(at[1]);
    for (int i = 0; i < function_count; ++i) {
        const char* slot = in.compiler.function_names[i];
        // Every name begins with "@": the second character rules out most.
        if (slot[0] == '\0' || (slot[1] != second && slot[1] != '\0')) continue;
        const std::size_t length = slot_match_length(at, slot, function_name_slot);
        if (length == 0) continue;

        const auto code = static_cast<std::uint8_t>(opcode::first_function + i);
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
    const char* at = in.work_buffer + in.compiler.text_position;
    const char first = upper(at[0]);
    // An empty text never matches, and first is never the terminator.
    for (std::uint32_t candidates = entries_beginning_with(in, first); candidates != 0; candidates &= candidates - 1) {
        const OperatorTableEntry& e = operator_table[static_cast<std::size_t>(std::countr_zero(candidates))];
        if (const std::size_t length = operator_match_length(in, e, at)) {
            advance(in, length);
            push_entry(in, e.token);
            return true;
        }
    }
    return false;
}

}  // namespace

bool scan_token(Instance& in) {
    for (;;) {
        in.compiler.token_start = in.compiler.text_position;
        const char c = in.work_buffer[in.compiler.text_position];
        if (c == '"') {
            if (!read_string_literal(in)) return false;
        } else if (is_digit(c) || (c == in.national.decimal && c != '\0')) {
            if (!read_number_literal(in)) return false;
        } else if (c == '@') {
            const NameResult name = read_function_name(in);
            if (name == NameResult::failed) return false;
            if (name == NameResult::token) return true;
        } else if (c == '\0') {
            push_entry(in, entry::end);
            return true;
        } else if (read_operator_token(in)) {
            return true;
        } else if (!read_reference_operand(in)) {
            return false;
        }
    }
}

}  // namespace kalven

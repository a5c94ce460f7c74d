#include "engine/request.h"

#include <bit>
#include <cstring>

#include "base/platform/upper_case.h"
#include "compiler/compile_failure.h"
#include "compiler/compiler.h"
#include "convert/format.h"
#include "convert/national_settings_reader.h"
#include "engine/library.h"
#include "evaluator/interpreter.h"
#include "evaluator/stack.h"
#include "evaluator/text_sink.h"

namespace kalven {
namespace {

bool begins_formula(const Instance& in, char c) {
    const NationalSettings& n = in.national;
    const char symbol = n.currency[0];
    const bool symbol_is_letter_or_digit =
        (symbol >= '0' && symbol <= '9') || (symbol >= 'A' && symbol <= 'Z') || (symbol >= 'a' && symbol <= 'z');
    if (symbol != '\0' && n.currency[1] == '\0' && !symbol_is_letter_or_digit && c == symbol) return true;
    if (c == n.decimal) return true;
    return std::strchr("+-@(#0123456789", c) != nullptr;
}

}  // namespace

bool library_ready() { return library_state() == LibraryState::ready; }

FormulaCopy::FormulaCopy(const Instance& in, const char* formula) {
    const std::size_t length = ::strnlen(formula, sizeof text - 1);
    std::memcpy(text, formula, length);
    text[length] = '\0';
    platform::upper_case_in_place(text, in.national.code_page);
}

std::uint16_t compile_request(Instance& in, const char* formula) {
    // The checks below record their failures before the compiler starts:
    // the operator stack the record looks down must not be the last
    // compilation's.
    reset_compiler(in);
    clear_failure(in);
    // A failure recorded here looks down the operator stack, which must not
    // hold what an earlier text left on it.
    reset_compiler(in);
    if (formula[0] == '\0') {
        record_failure(in, 0, FailureReason::empty_text);
        return result_not_a_formula;
    }
    if (!begins_formula(in, formula[0])) {
        record_failure(in, 0, FailureReason::not_a_formula);
        return result_not_a_formula;
    }
    const char* text = formula[0] == '+' ? formula + 1 : formula;
    const std::size_t length = ::strnlen(text, work_buffer_size);
    if (length > longest_formula) {
        record_failure(in, longest_formula, FailureReason::formula_too_long);
        return result_not_a_formula;
    }
    std::memcpy(in.work_buffer, text, length + 1);
    return compile(in, 0) == compile_failed ? result_not_a_formula : result_success;
}

std::uint16_t calculate(Instance& in, char* formula, char* result) {
    const std::size_t length = std::strlen(formula);
    const std::size_t skipped = formula[0] == '+' ? 1 : 0;
    // A text that begins like a formula whatever the settings (upper-casing
    // leaves these characters) and that the work buffer holds is upper-cased
    // and copied there in one pass; any other takes the checks one by one.
    const bool plain = length - skipped <= static_cast<std::size_t>(longest_formula) && length != 0 &&
                       std::strchr("+-@(#0123456789", formula[0]) != nullptr;
    if (!plain) {
        platform::upper_case_in_place(formula, in.national.code_page);
        if (const std::uint16_t code = compile_request(in, formula); code != result_success) return code;
    } else {
        platform::upper_case_and_copy(formula + skipped, length - skipped, in.work_buffer, in.national.code_page);
        if (compile_terminated(in, 0) == compile_failed) return result_not_a_formula;
    }
    evaluate_request(in);
    write_result_text(in, result);
    return result_success;
}

std::uint16_t offset_in_text(const char* text, std::uint16_t position) {
    return static_cast<std::uint16_t>(text[0] == '+' ? position + 1 : position);
}

std::uint16_t compile_diagnosed(Instance& in, const FormulaCopy& copy, kalven_diagnosis& why) {
    const std::uint16_t code = run_in_frame([&in, &copy] { return compile_request(in, copy.text); });
    const CompilerState& compiler = in.compiler;
    if (code == result_success) {
        why = kalven_diagnosis{0, ""};
    } else if (code == result_not_a_formula) {
        why = kalven_diagnosis{offset_in_text(copy.text, compiler.failure.position),
                               failure_text(compiler.failure.reason)};
    } else {
        why = kalven_diagnosis{offset_in_text(copy.text, compiler.token_start), kalven_result_text(code)};
    }
    return code;
}

void evaluate_request(Instance& in) {
    reset_stack(in);
    evaluate(in, in.bytecode, in.current_cell.column, in.current_cell.row);
}

void describe_top(const Instance& in, kalven_value& value) {
    value.number = 0;
    if (stack_depth(in) == 0) {
        value.kind = KALVEN_ERR;  // formatted as ERR
        return;
    }
    const StackValue& v = top(in);
    if (v.is_string()) {
        value.kind = KALVEN_STRING;
    } else if (v.is_na()) {
        value.kind = KALVEN_NA;
    } else if (v.is_err()) {
        value.kind = KALVEN_ERR;
    } else {
        value.kind = KALVEN_NUMBER;
        // The rounding of a stored value: nearest, ties away from zero.
        value.number = std::bit_cast<double>(pack(v));
    }
}

void write_result_text(Instance& in, char* result) {
    attach_work_buffer(in);
    format_value(in, format_general, 0);
    put_character(in, '\0');
    std::uint16_t count = sink_count(in);
    detach_sink(in);
    // A text that filled the sink is cut so it still ends in a terminator.
    if (count == 0 || in.work_buffer[count - 1] != '\0') {
        if (count == work_buffer_size) --count;
        in.work_buffer[count++] = '\0';
    }
    std::memcpy(result, in.work_buffer, count);
}

}  // namespace kalven

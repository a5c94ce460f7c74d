// Why and where a formula text failed to compile: the reasons, their texts
// and the record a data block holds of the first failure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kalven {

enum class FailureReason : std::uint8_t {
    none,
    // the request's formula checks
    empty_text,
    not_a_formula,
    formula_too_long,
    // the scanner
    missing_closing_quotation_mark,
    number_without_digit,
    number_out_of_range,
    unknown_function,
    unexpected_character,
    column_letter_expected,
    column_out_of_range,
    row_number_expected,
    row_out_of_range,
    // the parser
    formula_ends_too_early,
    missing_closing_parenthesis,
    unmatched_closing_parenthesis,
    operand_expected,
    operator_expected,
    separator_outside_function,
    wrong_number_of_arguments,
    too_many_arguments,
    range_not_allowed,
    // link references
    link_without_end,
    link_without_file_name,
    linked_file_unreadable,
};

// The text of each reason, in the order of the enumeration.
inline constexpr std::array<const char*, 25> failure_texts{
    "",
    "the text is empty",
    "not a formula",
    "formula too long",
    "missing closing quotation mark",
    "number without a digit",
    "number out of range",
    "unknown function",
    "unexpected character",
    "column letter expected",
    "column out of range",
    "row number expected",
    "row out of range",
    "formula ends too early",
    "missing closing parenthesis",
    "closing parenthesis without an opening one",
    "operand expected",
    "operator expected",
    "argument separator outside a function",
    "wrong number of arguments",
    "too many arguments",
    "a range is not allowed here",
    "link reference without >>",
    "link reference without a file name",
    "linked files cannot be read",
};
static_assert(failure_texts.size() == static_cast<std::size_t>(FailureReason::linked_file_unreadable) + 1);

constexpr const char* failure_text(FailureReason reason) { return failure_texts[static_cast<std::size_t>(reason)]; }

// Where and why the compilation failed; reason none while it has not.
struct CompileFailure {
    std::uint16_t position;  // offset in the work buffer
    FailureReason reason;
};

}  // namespace kalven

// Why and where a formula text failed to compile. The request's formula
// checks, the scanner and the parser each record the failure at the place
// they meet it, with the text position it concerns; the first failure of a
// compilation stands.
#pragma once

#include <array>
#include <cstdint>

namespace kalven {

struct Instance;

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

// Clears the record: the start of every request and compilation.
void clear_failure(Instance& in);

// Records the failure at `position`, unless one is recorded already. An
// entry that the parser can never reduce, left on the operator stack before
// `position`, marks the place where the text stopped being a formula: that
// entry's position and reason are recorded instead; so does the start of a
// token that follows an operand when the scanner fails inside it.
void record_failure(Instance& in, std::uint16_t position, FailureReason reason);

}  // namespace kalven

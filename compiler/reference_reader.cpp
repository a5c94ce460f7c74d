/*
 * Turns the address or range name at the scanner's position into the two corners of the reference
 * record. read_reference tries a name first, then one cell, then a run of full stops with a second
 * cell. Each cell goes through read_cell_address, which encodes it relative to saved_cell and
 * records a failure where the text went wrong. The text position is stored only once the whole
 * reference has been accepted.
 */
#include "compiler/reference_reader.h"

#include <string_view>

#include "base/bytecode.h"
#include "base/instance.h"
#include "compiler/compile_failure.h"
#include "compiler/range_names.h"
#include "convert/integer_parser.h"

namespace kalven {
namespace {

// The characters that may follow a single cell, besides the end of the text
// and the national list separator.
constexpr std::string_view reference_terminators = ";)+-*/^#<>=&";

constexpr int letter_count = 26;
// Rows are written from 1 but stored from 0, so the largest number written is one more than the
// last stored row.
constexpr std::uint16_t largest_row_number = last_row + 1;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 0..25 for a letter of either case, -1 otherwise.
constexpr int letter_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    return -1;
}

// One cell address at `position`: "$"? column "$"? row.
bool read_cell_address(Instance& in, std::uint16_t& position, ReferenceCell& cell) {
    const char* text = in.work_buffer;
    std::uint16_t p = position;

    const bool absolute_column = text[p] == '$';
    if (absolute_column) ++p;
    const int first = letter_value(text[p]);
    if (first < 0) {
        // Where no token began at all, the character is simply none.
        record_failure(
            in, p,
            p == in.compiler.token_start ? FailureReason::unexpected_character : FailureReason::column_letter_expected);
        return false;
    }
    const std::uint16_t column_start = p;
    ++p;
    int column = first;
    if (const int second = letter_value(text[p]); second >= 0) {
        // The first letter counts from 1 here, so two-letter columns follow "Z" (25): "AA" gives 1
        // * 26 + 0 = 26 and "IV" gives 9 * 26 + 21 = 255. A single letter cannot exceed the limit.
        column = (first + 1) * letter_count + second;
        if (column > last_column) {
            record_failure(in, column_start, FailureReason::column_out_of_range);
            return false;
        }
        ++p;
    }

    const bool absolute_row = text[p] == '$';
    if (absolute_row) ++p;
    // A third letter also ends up here: "ABC1" fails at "C" with a row number expected.
    if (!is_digit(text[p])) {
        record_failure(in, p, FailureReason::row_number_expected);
        return false;
    }
    const char* digits = text + p;
    std::uint16_t row_number;
    // Row 0 has to be refused before the subtraction below, which would wrap it to 65535.
    if (!parse_integer16(digits, row_number) || row_number < 1 || row_number > largest_row_number) {
        record_failure(in, p, FailureReason::row_out_of_range);
        return false;
    }
    p = static_cast<std::uint16_t>(digits - text);

    const ReferenceCell current = in.compiler.saved_cell;
    cell.column = encode_coordinate(static_cast<std::uint16_t>(column), current.column, absolute_column);
    cell.row = encode_coordinate(static_cast<std::uint16_t>(row_number - 1), current.row, absolute_row);
    // Cell and position are written only after every check, so a failed read leaves the caller's
    // values alone.
    position = p;
    return true;
}

// Refuses text such as "B7X", where a letter runs on directly after the row.
bool ends_single_cell(const Instance& in, char c) {
    return c == '\0' || c == in.national.list_separator || reference_terminators.find(c) != std::string_view::npos;
}

}  // namespace

bool read_reference(Instance& in) {
    CompilerState& state = in.compiler;
    const char* text = in.work_buffer;
    const std::uint16_t start = state.text_position;
    // The corners are assigned before the following character is checked, so fail needs this copy
    // to undo them.
    state.saved_reference = state.reference;
    const auto fail = [&] {
        state.reference = state.saved_reference;
        state.text_position = start;
        return false;
    };

    std::uint16_t p = start;
    // After "!" the position is past the token's start, so a missing letter is reported as a
    // column letter expected, not as an unexpected character.
    if (text[p] == '!') ++p;
    // A range name stands for its reference's words, as if its address
    // had been written with "$" before every column and row.
    if (std::size_t length; const RangeName* name = find_range_name(in, text + p, length)) {
        state.reference = name->reference;
        p = static_cast<std::uint16_t>(p + length);
        const ReferenceRecord& r = name->reference;
        // A name for one cell must end as a written cell does; one for a range, like a written
        // range, leaves the next character to the next token.
        const bool one_cell = r.first.column == r.second.column && r.first.row == r.second.row;
        if (one_cell && !ends_single_cell(in, text[p])) {
            record_failure(in, p, FailureReason::unexpected_character);
            return fail();
        }
        state.text_position = p;
        return true;
    }
    ReferenceCell cell;
    if (!read_cell_address(in, p, cell)) return fail();
    state.reference.first = cell;
    // Equal corners are how a single cell is represented.
    state.reference.second = cell;

    // A run of any length joins two corners, which stay in the order written. If the list
    // separator is ".", "A1.B2" ends the cell at the full stop, while "A1..B2" is still a range.
    if (text[p] == '.') {
        std::uint16_t run = 0;
        while (text[p + run] == '.') ++run;
        // With the full stop as list separator, a single one ends the cell.
        if (!(in.national.list_separator == '.' && run == 1)) {
            p = static_cast<std::uint16_t>(p + run);
            if (!read_cell_address(in, p, cell)) return fail();
            state.reference.second = cell;
            state.text_position = p;
            return true;
        }
    }

    if (!ends_single_cell(in, text[p])) {
        record_failure(in, p, FailureReason::unexpected_character);
        return fail();
    }
    state.text_position = p;
    return true;
}

}  // namespace kalven

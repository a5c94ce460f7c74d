// The functions of the host's cells: @N, @S, @@, @COLS, @ROWS, @CELL and
// @CELLPOINTER. Without a cell reader every range is the NA it always was,
// and so is their result; @CELLPOINTER alone answers "address", "row" and
// "col" from the current cell without one.
#include <array>
#include <cstring>
#include <string_view>

#include "base/bytecode.h"
#include "base/function_handlers.h"
#include "evaluator/function_arguments.h"

namespace kalven {
namespace {

constexpr RangePositions first_is_range = 1u << 0;
constexpr RangePositions second_is_range = 1u << 1;

// The one argument of @N, @S, @COLS and @ROWS, which the compiler always
// writes as a range: its range, or the arguments' result is settled.
bool only_range(Instance& in, CellRange& r) {
    if (!settle_special_arguments(in, 1, first_is_range)) return false;
    if (!range_argument(top(in), r)) {
        top(in) = constants::err;
        return false;
    }
    return true;
}

// A string cell's text as the result; the reader is not called again first.
void give_cell_text(Instance& in, int count, const CellContents& cell) {
    const char* text = cell.text != nullptr ? cell.text : "";
    pop_n(in, count);
    push_string(in, text);
}

// "A" ... "IV" and the row from 1, each after "$": the absolute address.
std::size_t address_text(std::uint16_t column, std::uint16_t row, char* out) {
    char* at = out;
    *at++ = '$';
    if (column >= 26) *at++ = static_cast<char>('A' + column / 26 - 1);
    *at++ = static_cast<char>('A' + column % 26);
    *at++ = '$';
    char digits[5];
    int n = 0;
    for (unsigned r = row + 1u; r != 0; r /= 10) digits[n++] = static_cast<char>('0' + r % 10);
    while (n > 0) *at++ = digits[--n];
    return static_cast<std::size_t>(at - out);
}

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The cell a text names: "B3", "$B$3", "iv8192" (a letter or two from A to
// IV, the row from 1 to 8192, each part after an optional "$").
bool parse_address(const char* text, std::uint16_t& column, std::uint16_t& row) {
    const auto letter = [](char c) { return upper_ascii(c) >= 'A' && upper_ascii(c) <= 'Z'; };
    const char* at = text;
    if (*at == '$') ++at;
    if (!letter(*at)) return false;
    unsigned c = static_cast<unsigned>(upper_ascii(*at++) - 'A');
    if (letter(*at)) c = (c + 1) * 26 + static_cast<unsigned>(upper_ascii(*at++) - 'A');
    if (c > last_column) return false;
    if (*at == '$') ++at;
    if (*at < '1' || *at > '9') return false;
    unsigned r = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        r = r * 10 + static_cast<unsigned>(*at - '0');
        if (r > last_row + 1u) return false;
    }
    if (*at != '\0') return false;
    column = static_cast<std::uint16_t>(c);
    row = static_cast<std::uint16_t>(r - 1);
    return true;
}

// What @CELL and @CELLPOINTER are asked.
enum class Attribute { address, row, col, contents, type, unknowable, unknown };

Attribute attribute_named(std::string_view name) {
    struct Named {
        std::string_view name;
        Attribute attribute;
    };
    // A sheet of values alone has no formats, widths, label prefixes,
    // protection or file.
    constexpr std::array<Named, 10> attributes{{{"ADDRESS", Attribute::address},
                                                {"ROW", Attribute::row},
                                                {"COL", Attribute::col},
                                                {"CONTENTS", Attribute::contents},
                                                {"TYPE", Attribute::type},
                                                {"FORMAT", Attribute::unknowable},
                                                {"WIDTH", Attribute::unknowable},
                                                {"PREFIX", Attribute::unknowable},
                                                {"PROTECT", Attribute::unknowable},
                                                {"FILENAME", Attribute::unknowable}}};
    for (const Named& a : attributes) {
        if (a.name.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < name.size(); ++i) same = upper_ascii(name[i]) == a.name[i];
        if (same) return a.attribute;
    }
    return Attribute::unknown;
}

// The attribute of a cell, in place of the `count` arguments.
void give_attribute(Instance& in, int count, Attribute attribute, std::uint16_t column, std::uint16_t row) {
    switch (attribute) {
        case Attribute::address: {
            char text[8];
            give_text(in, count, text, address_text(column, row, text));
            return;
        }
        case Attribute::row:
            give_value(in, count, integer_value(row + 1));
            return;
        case Attribute::col:
            give_value(in, count, integer_value(column + 1));
            return;
        case Attribute::contents:
            if (!has_cell_reader(in)) {
                give_value(in, count, constants::na);
                return;
            }
            pop_n(in, count);
            push_cell_value(in, column, row);
            return;
        case Attribute::type: {
            if (!has_cell_reader(in)) {
                give_value(in, count, constants::na);
                return;
            }
            const CellContents cell = read_cell(in, column, row);
            const char* type = cell.empty ? "b" : cell.text != nullptr ? "l" : "v";
            give_text(in, count, type, 1);
            return;
        }
        case Attribute::unknowable:
            give_value(in, count, constants::na);
            return;
        case Attribute::unknown:
            give_value(in, count, constants::err);
            return;
    }
}

}  // namespace

void number_in_cell_function(Instance& in) {
    CellRange r;
    if (!only_range(in, r)) return;
    const CellContents cell = read_cell(in, r.first_column, r.first_row);
    top(in) = cell.empty || cell.text != nullptr ? constants::zero : unpack(cell.packed);
}

void string_in_cell_function(Instance& in) {
    CellRange r;
    if (!only_range(in, r)) return;
    const CellContents cell = read_cell(in, r.first_column, r.first_row);
    give_cell_text(in, 1, cell);
}

void indirect_function(Instance& in) {
    if (!settle_special_arguments(in, 1, first_is_range)) return;
    // The address: a string, or the string in a range's first cell. It is
    // copied before the reader is called again.
    char address[concatenation_area_size];
    CellRange r;
    const char* text = nullptr;
    if (range_argument(top(in), r)) {
        text = read_cell(in, r.first_column, r.first_row).text;
    } else if (!text_argument(in, top(in), text)) {
        text = nullptr;
    }
    std::uint16_t column, row;
    if (text == nullptr || std::strlen(text) >= sizeof address) {
        top(in) = constants::err;
        return;
    }
    std::strcpy(address, text);
    if (!parse_address(address, column, row)) {
        top(in) = constants::err;
    } else if (!has_cell_reader(in)) {
        top(in) = constants::na;
    } else {
        pop(in);
        push_cell_value(in, column, row);
    }
}

void columns_function(Instance& in) {
    CellRange r;
    if (only_range(in, r)) top(in) = integer_value(r.last_column - r.first_column + 1);
}

void rows_function(Instance& in) {
    CellRange r;
    if (only_range(in, r)) top(in) = integer_value(r.last_row - r.first_row + 1);
}

void cell_function(Instance& in) {
    if (!settle_special_arguments(in, 2, second_is_range)) return;
    const char* name;
    CellRange r;
    if (!text_argument(in, argument(in, 2, 0), name) || !range_argument(argument(in, 2, 1), r)) {
        give_value(in, 2, constants::err);
        return;
    }
    give_attribute(in, 2, attribute_named(name), r.first_column, r.first_row);
}

void cellpointer_function(Instance& in) {
    if (!settle_special_arguments(in, 1)) return;
    const char* name;
    if (!text_argument(in, top(in), name)) {
        top(in) = constants::err;
        return;
    }
    give_attribute(in, 1, attribute_named(name), in.evaluation.current_column, in.evaluation.current_row);
}

}  // namespace kalven

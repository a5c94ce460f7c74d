// The database functions @DSUM, @DAVG, @DCOUNT, @DMIN, @DMAX, @DVAR and
// @DSTD (input, offset, criteria). The input's first row names its fields
// and every further row is a record; the criteria's first row names fields
// of the input (any of them, in any order) and every further row is one
// alternative. A record matches a row when each of the row's cells that is
// not empty matches the record's field; it is taken when it matches any
// row (every record when the criteria have no row but their names). The
// result is the function's list function over the field at `offset`
// (0 = the input's first column) of the records taken, their empty cells
// left out as a range leaves them out.
//
// A criterion that is a number, NA or ERR matches exactly that value; a
// string matches a string field in the instance's collation, with "?" for
// any one character and a final "*" for the rest, and a leading "~" takes
// the fields it does not match (every one that is not a string too).
#include <array>
#include <cstring>

#include "base/bytecode.h"
#include "base/function_handlers.h"
#include "evaluator/collation.h"
#include "evaluator/function_arguments.h"
#include "evaluator/list_functions.h"

namespace kalven {
namespace {

constexpr RangePositions input_and_criteria = 1u << 0 | 1u << 2;
constexpr std::int16_t no_field = -1;

// A cell read and kept: its value and, for a string, its text.
struct KeptCell {
    bool empty;
    std::uint64_t packed;
    bool is_string;
    char text[concatenation_area_size];

    explicit KeptCell(const CellContents& cell)
        : empty(cell.empty), packed(cell.packed), is_string(cell.text != nullptr) {
        if (is_string) {
            std::strncpy(text, cell.text, sizeof text - 1);
            text[sizeof text - 1] = '\0';
        }
    }
};

bool criterion_matches(std::span<const std::uint8_t> table, const KeptCell& criterion, const CellContents& field) {
    if (!criterion.is_string)
        return !field.empty && field.text == nullptr && unpack(field.packed) == unpack(criterion.packed);
    const bool negated = criterion.text[0] == '~';
    const char* pattern = criterion.text + (negated ? 1 : 0);
    const bool matches = field.text != nullptr && matches_pattern(table, pattern, field.text);
    return matches != negated;
}

// The input and the criteria, and which input field each criteria column
// names (no_field for a column without a name).
struct Database {
    CellRange input;
    CellRange criteria;
    std::array<std::int16_t, last_column + 1> field_of_criterion;
};

// Names each criteria column's field; false when a name is no string, or
// names no field of the input.
bool name_criteria(const Instance& in, Database& db) {
    for (std::uint32_t c = db.criteria.first_column; c <= db.criteria.last_column; ++c) {
        std::int16_t& field = db.field_of_criterion[c - db.criteria.first_column];
        field = no_field;
        const KeptCell name(read_cell(in, static_cast<std::uint16_t>(c), db.criteria.first_row));
        if (name.empty) continue;
        if (!name.is_string) return false;
        for (std::uint32_t f = db.input.first_column; f <= db.input.last_column && field == no_field; ++f) {
            const CellContents heading = read_cell(in, static_cast<std::uint16_t>(f), db.input.first_row);
            if (heading.text != nullptr && collate(in, heading.text, name.text) == 0) {
                field = static_cast<std::int16_t>(f - db.input.first_column);
            }
        }
        if (field == no_field) return false;
    }
    return true;
}

// Whether the record in row `record` of the sheet is taken.
bool record_taken(const Instance& in, const Database& db, std::uint32_t record) {
    const std::span<const std::uint8_t> table = collation_table(in.evaluation.collation_table);
    if (db.criteria.first_row == db.criteria.last_row) return true;
    for (std::uint32_t row = db.criteria.first_row + 1u; row <= db.criteria.last_row; ++row) {
        bool matches = true;
        for (std::uint32_t c = db.criteria.first_column; matches && c <= db.criteria.last_column; ++c) {
            const std::int16_t field = db.field_of_criterion[c - db.criteria.first_column];
            if (field == no_field) continue;
            const CellContents cell = read_cell(in, static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(row));
            if (cell.empty) continue;
            const KeptCell criterion(cell);
            const CellContents value = read_cell(in, static_cast<std::uint16_t>(db.input.first_column + field),
                                                 static_cast<std::uint16_t>(record));
            matches = criterion_matches(table, criterion, value);
        }
        if (matches) return true;
    }
    return false;
}

// Without a record taken, a function that divides by the count or has no
// value to give is ERR; @DSUM is 0 and @DCOUNT 0.
bool needs_a_record(std::uint8_t list_code) { return list_code != fn::sum && list_code != fn::count; }

void database_function(Instance& in, std::uint8_t list_code) {
    if (!settle_special_arguments(in, 3, input_and_criteria)) return;
    Database db;
    std::int32_t offset;
    if (!range_argument(argument(in, 3, 0), db.input) || !count_argument(argument(in, 3, 1), offset) ||
        !range_argument(argument(in, 3, 2), db.criteria) ||
        static_cast<std::uint32_t>(offset) > std::uint32_t{db.input.last_column} - db.input.first_column ||
        !name_criteria(in, db)) {
        give_value(in, 3, constants::err);
        return;
    }
    const auto field_column = static_cast<std::uint16_t>(db.input.first_column + offset);
    RangeValueList values(in, std::uint32_t{db.input.last_row} - db.input.first_row);
    for (std::uint32_t record = db.input.first_row + 1u; record <= db.input.last_row; ++record) {
        if (!record_taken(in, db, record)) continue;
        const CellContents field = read_cell(in, field_column, static_cast<std::uint16_t>(record));
        if (!field.empty) values.add(field.packed);
    }
    pop_n(in, 3);
    if (values.values().empty() && needs_a_record(list_code)) {
        push(in, constants::err);
        return;
    }
    list_function_of_values(in, list_code, values.values());
}

}  // namespace

void database_sum_function(Instance& in) { database_function(in, fn::sum); }
void database_average_function(Instance& in) { database_function(in, fn::avg); }
void database_count_function(Instance& in) { database_function(in, fn::count); }
void database_minimum_function(Instance& in) { database_function(in, fn::min); }
void database_maximum_function(Instance& in) { database_function(in, fn::max); }
void database_variance_function(Instance& in) { database_function(in, fn::var); }
void database_standard_deviation_function(Instance& in) { database_function(in, fn::std_); }

}  // namespace kalven

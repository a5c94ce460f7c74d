// @VLOOKUP, @HLOOKUP and @INDEX: a cell of a range found by its key or by
// its offsets. Offsets count from 0 and must lie inside the range.
#include "base/function_handlers.h"
#include "evaluator/collation.h"
#include "evaluator/function_arguments.h"

namespace kalven {
namespace {

constexpr RangePositions table_is_second = 1u << 1;
constexpr RangePositions table_is_first = 1u << 0;

// The cells of a range's first column (down) or first row (across) in turn.
struct KeyLine {
    CellRange table;
    bool down;

    std::uint32_t length() const {
        return down ? table.last_row - table.first_row + 1u : table.last_column - table.first_column + 1u;
    }
    CellContents key(const Instance& in, std::uint32_t i) const {
        return down ? read_cell(in, table.first_column, static_cast<std::uint16_t>(table.first_row + i))
                    : read_cell(in, static_cast<std::uint16_t>(table.first_column + i), table.first_row);
    }
};

// The position of the key on the line, or false.
//   A number: the last key, read from the first, that is a number not
// greater than it, up to the first number greater than it (the keys in
// ascending order); cells that hold no number are passed over. A number
// below the first key is found nowhere.
//   A string: the first key that is a string equal to it in the instance's
// collation.
bool find_key(const Instance& in, const StackValue& key, const char* key_text, const KeyLine& line,
              std::uint32_t& found) {
    bool any = false;
    for (std::uint32_t i = 0; i < line.length(); ++i) {
        const CellContents cell = line.key(in, i);
        if (cell.empty) continue;
        if (key_text != nullptr) {
            if (cell.text != nullptr && collate(in, cell.text, key_text) == 0) {
                found = i;
                return true;
            }
            continue;
        }
        const StackValue v = unpack(cell.packed);
        if (v.is_special()) continue;
        if (soft::compare(v, key) > 0) break;
        found = i;
        any = true;
    }
    return any;
}

// @VLOOKUP and @HLOOKUP: the key, the table and the offset across the line.
void lookup(Instance& in, bool down) {
    if (!settle_special_arguments(in, 3, table_is_second)) return;
    const StackValue key = argument(in, 3, 0);
    const char* key_text = nullptr;
    CellRange table;
    std::int32_t offset;
    const bool usable = (!key.is_string() || text_argument(in, key, key_text)) &&
                        range_argument(argument(in, 3, 1), table) && count_argument(argument(in, 3, 2), offset);
    if (!usable || static_cast<std::uint32_t>(offset) >= KeyLine{table, !down}.length()) {
        give_value(in, 3, constants::err);
        return;
    }
    // The key's text is the formula's (in the string area), which no cell
    // read moves.
    std::uint32_t found = 0;
    if (!find_key(in, key, key_text, KeyLine{table, down}, found)) {
        give_value(in, 3, constants::err);
        return;
    }
    const auto column = static_cast<std::uint16_t>(table.first_column + (down ? offset : found));
    const auto row = static_cast<std::uint16_t>(table.first_row + (down ? found : offset));
    pop_n(in, 3);
    push_cell_value(in, column, row);
}

}  // namespace

void vertical_lookup_function(Instance& in) { lookup(in, true); }

void horizontal_lookup_function(Instance& in) { lookup(in, false); }

void index_function(Instance& in) {
    if (!settle_special_arguments(in, 3, table_is_first)) return;
    CellRange table;
    std::int32_t column, row;
    if (!range_argument(argument(in, 3, 0), table) || !count_argument(argument(in, 3, 1), column) ||
        !count_argument(argument(in, 3, 2), row) ||
        static_cast<std::uint32_t>(column) > std::uint32_t{table.last_column} - table.first_column ||
        static_cast<std::uint32_t>(row) > std::uint32_t{table.last_row} - table.first_row) {
        give_value(in, 3, constants::err);
        return;
    }
    pop_n(in, 3);
    push_cell_value(in, static_cast<std::uint16_t>(table.first_column + column),
                    static_cast<std::uint16_t>(table.first_row + row));
}

}  // namespace kalven

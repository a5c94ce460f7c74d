/*
 * Binds a host's columns to sheet columns, then serves one record's fields as cells of the record
 * row. Binding checks every kind once, so the reader converts kinds without checking again. The
 * table keeps pointers into the caller's column array, which must outlive it and stay unchanged.
 */
#include "evaluator/records.h"

namespace kalven {
namespace {

constexpr bool is_cell_kind(std::uint8_t kind) { return kind <= KALVEN_CELL_ERR; }

}  // namespace

bool bind_columns(RecordTable& table, const kalven_column* columns, std::size_t count, std::size_t records,
                  std::uint16_t row) {
    table.by_column.fill(nullptr);
    table.row = row;
    table.count = records;
    if (count != 0 && columns == nullptr) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const kalven_column& c = columns[i];
        if (c.column > last_column || table.by_column[c.column] != nullptr) return false;
        // With no records there is nothing to read, so null numbers are accepted and the column is
        // still bound.
        if (records == 0) {
            table.by_column[c.column] = &c;
            continue;
        }
        if (c.numbers == nullptr) return false;
        if (c.kinds != nullptr) {
            for (std::size_t k = 0; k < records; ++k) {
                if (!is_cell_kind(c.kinds[k])) return false;
            }
        }
        table.by_column[c.column] = &c;
    }
    return true;
}

void read_record_cell(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
    const auto& cells = *static_cast<const RecordCells*>(context);
    const RecordTable& table = *cells.table;
    // The reader's rows count from 1 and table.row from 0: table.row 4 answers to row 5. The
    // column is tested first because it indexes by_column.
    const kalven_column* field = column <= last_column && row == table.row + 1 ? table.by_column[column] : nullptr;
    if (field == nullptr) {
        // Without a host reader, out keeps what the caller put in it.
        if (cells.host.reader != nullptr) cells.host.reader(cells.host.context, column, row, out);
        return;
    }
    const std::size_t k = cells.record;
    const std::uint8_t kind = field->kinds != nullptr ? field->kinds[k] : std::uint8_t{KALVEN_CELL_NUMBER};
    out->kind = static_cast<kalven_cell_kind>(kind);
    if (kind == KALVEN_CELL_NUMBER) out->number = field->numbers[k];
    if (kind == KALVEN_CELL_STRING) out->text = field->texts != nullptr ? field->texts[k] : nullptr;
}

}  // namespace kalven

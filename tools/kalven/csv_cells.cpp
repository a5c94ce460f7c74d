/*
 * Turns CSV records into cell values and sets them in the sheet. The values wait in a list until
 * the reader has ended without a failure or a read error, so a bad record at the end leaves the
 * sheet as it was.
 */
#include "csv_cells.h"

#include <optional>
#include <utility>
#include <vector>

namespace kalven_command {
namespace {

constexpr std::size_t most_rows = 8192;

// The cell a field gives.
bool field_value(const CsvField& f, const UserText& user, CellValue& value, std::string& reason) {
    if (f.text.empty()) {
        value = CellValue{};
        return true;
    }
    // Tried on the user's own bytes; only a text that is no number is converted for the engine.
    if (const std::optional<double> d = parse_number(f.text)) {
        value = CellValue(*d);
        return true;
    }
    UserText::Problem problem;
    std::string engine_text;
    if (!user.to_engine(f.text, engine_text, problem)) {
        reason = problem.reason;
        return false;
    }
    value = CellValue(std::move(engine_text));
    return true;
}

}  // namespace

bool read_csv_cells(CsvReader& reader, const UserText& user, Sheet& sheet, CsvProblem& problem) {
    std::vector<std::pair<kalven::CellPosition, CellValue>> cells;
    std::vector<CsvField> fields;
    for (std::size_t row = 1; reader.next(fields); ++row) {
        if (row > most_rows) {
            problem = CsvProblem{fields.front().line, 1, "more than 8192 records (rows)"};
            return false;
        }
        for (std::size_t column = 0; column < fields.size(); ++column) {
            CellValue value;
            std::string reason;
            if (!field_value(fields[column], user, value, reason)) {
                problem = CsvProblem{fields[column].line, column + 1, reason};
                return false;
            }
            // An empty field sets nothing, so a cell given earlier keeps its value.
            if (!value.is_empty()) {
                cells.emplace_back(
                    kalven::CellPosition{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row)},
                    std::move(value));
            }
        }
    }
    // next() also returns false at the plain end, so both kinds of failure are checked before any
    // cell is set.
    if (reader.failed()) {
        problem = reader.problem();
        return false;
    }
    // `problem` stays untouched here; the caller asks reader.error().
    if (reader.error() != 0) return false;
    for (auto& [at, value] : cells) sheet.set(at, std::move(value));
    return true;
}

}  // namespace kalven_command

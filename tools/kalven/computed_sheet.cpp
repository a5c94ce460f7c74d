/*
 * Computes a CSV file as an engine sheet and writes the result. run_sheet makes the sheet, opens a
 * batch, has enter_fields put each record's fields into their cells, commits, names the cells on a
 * cycle and hands the reports of sheet_reports to the output. If enter_fields returns false, the
 * batch is never committed and nothing goes to the output. Throughout, columns count from 0 and
 * rows from 1, while messages count fields from 1.
 */
#include "computed_sheet.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "csv_reader.h"
#include "csv_writer.h"
#include "engine_messages.h"
#include "json.h"
#include "regular_file.h"
#include "user_text.h"

namespace kalven_command {
namespace {

// The limit is tested before a row is narrowed to 16 bits, so the cast cannot wrap. The message in
// enter_fields spells the number out and has to change with it.
constexpr std::size_t most_rows = 8192;

// Lets a unique_ptr own the C sheet, so every return of run_sheet after its creation frees it,
// even with a batch still open.
struct FreeSheet {
    void operator()(kalven_sheet* sheet) const noexcept { kalven_sheet_free(sheet); }
};
using SheetPointer = std::unique_ptr<kalven_sheet, FreeSheet>;

// Column 1, row 3 is B3.
std::string cell_name(std::uint16_t column, std::uint16_t row) {
    return kalven::cell_name(kalven::CellPosition{column, row});
}

// A number's entry as kalven_sheet_formula_text writes it: a sign, digits
// with the decimal character, an exponent; what else begins like a formula
// is one.
bool is_number_entry(std::string_view entry, char decimal) {
    // Only a minus is skipped: an entry that begins with + is left to count as a formula.
    std::size_t at = entry.size() > 0 && entry[0] == '-' ? 1 : 0;
    bool digits = false;
    while (at < entry.size() && ((entry[at] >= '0' && entry[at] <= '9') || entry[at] == decimal)) {
        // A decimal character alone is no number: "-." leaves `digits` false.
        digits = digits || entry[at] != decimal;
        ++at;
    }
    if (digits && at < entry.size() && (entry[at] == 'e' || entry[at] == 'E')) {
        ++at;
        if (at < entry.size() && (entry[at] == '+' || entry[at] == '-')) ++at;
        while (at < entry.size() && entry[at] >= '0' && entry[at] <= '9') ++at;
    }
    // The whole entry must have been used up: "-12" is a number, but "-12*B2" stops at the
    // asterisk and is not.
    return digits && at == entry.size();
}

// The first character is not enough, since "-5" and "-B2" begin alike: the number test rejects the
// first and keeps the second. Strings that are entered with a leading ' fail on the first
// character.
bool is_formula_entry(std::string_view entry, char decimal) {
    return !entry.empty() && std::string_view("+-.(@#$").find(entry[0]) != std::string_view::npos &&
           !is_number_entry(entry, decimal);
}

// Asks for the length with no buffer, then fetches the text into one that has room for the
// terminating zero, which the last resize cuts off again.
std::string entry_of(kalven_sheet* sheet, std::uint16_t column, std::uint16_t row) {
    std::size_t length = 0;
    kalven_sheet_formula_text(sheet, column, row, nullptr, 0, &length);
    std::string text(length + 1, '\0');
    kalven_sheet_formula_text(sheet, column, row, text.data(), text.size(), &length);
    text.resize(length);
    return text;
}

// Enters the records' fields; false, reported, when the file breaks the
// format or its bounds, or a field's text cannot be given to the engine
// (nothing is written then). The formulas that do not compile are
// reported, their status in `status`.
bool enter_fields(int fd, const Options& options, const kalven::Engine& engine, kalven_sheet* sheet, Status& status) {
    const std::string& file = *options.sheet;
    const UserText user(engine, options.encoding);
    // Reports what ends the reading, and returns false so that a caller can return its result
    // directly.
    const auto problem = [&](std::size_t line, std::size_t field, const std::string& reason) {
        std::fprintf(stderr, "kalven: %s:%zu: field %zu: %s\n", file.c_str(), line, field, reason.c_str());
        status = worst(status, Status::io_error);
        return false;
    };
    CsvReader reader(fd, options.delimiter);
    std::vector<CsvField> fields;
    std::size_t equals_fields = 0;
    std::string messages;  // the engine's, kept in their place
    for (std::size_t row = 1; reader.next(fields); ++row) {
        if (row > most_rows) return problem(fields.front().line, 1, "more than 8192 records (rows)");
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const CsvField& field = fields[k];
            // An empty field enters nothing, so its cell stays empty.
            if (field.text.empty()) continue;
            std::string text;
            UserText::Problem why;
            if (!user.to_engine(field.text, text, why)) return problem(field.line, k + 1, why.reason);
            const auto column = static_cast<std::uint16_t>(k);
            const auto at_row = static_cast<std::uint16_t>(row);
            // The reason starts as an empty text, so that the test after the call can tell whether
            // the engine gave one.
            kalven_diagnosis diagnosis{0, ""};
            std::uint16_t code;
            {
                // The inner block ends the keeping before the messages are printed, so they stand
                // just ahead of this field's own report.
                const KeptMessages kept(messages);
                code = kalven_sheet_enter(sheet, column, at_row, text.c_str(), &diagnosis);
            }
            std::fputs(messages.c_str(), stderr);
            // Cleared so that the next field does not print them again.
            messages.clear();
            const std::string place =
                "kalven: " + file + ':' + std::to_string(field.line) + ": cell " + cell_name(column, at_row) + ": ";
            // A formula that fails here does not stop the loop: later fields are still entered,
            // and only `status` remembers it.
            if (code != KALVEN_OK && diagnosis.reason[0] != '\0') {
                // The code page has a byte per character: the offset counts
                // the field's characters.
                std::string reason = diagnosis.reason;
                if (code != KALVEN_NOT_A_FORMULA) {
                    reason = "internal error " + std::to_string(code) + " (" + reason + ")";
                }
                // The offset counts from 0 and the column from 1: offset 3 is printed as column 4.
                std::fprintf(stderr, "%scolumn %u: %s\n", place.c_str(), diagnosis.offset + 1u, reason.c_str());
                status = worst(status, code == KALVEN_NOT_A_FORMULA ? Status::formula_failed : Status::internal_error);
            } else if (code != KALVEN_OK) {
                // Without a reason there is no position to give either, so only the text of the
                // code is printed.
                std::fprintf(stderr, "%s%s\n", place.c_str(), kalven_result_text(code));
                status = worst(status, Status::internal_error);
            } else if (field.text[0] == '=' && ++equals_fields == 1) {
                // A spreadsheet's formula: kept as the string it is.
                const std::string hint = engine.hint(text).value_or("formulas begin with + or @");
                std::string undefined;
                std::fprintf(stderr, "%s\"%s\" is a string; hint: %s\n", place.c_str(), field.text.c_str(),
                             user.to_user(hint, undefined).c_str());
            }
        }
    }
    // next() returns false for a broken format, a read error and the plain end alike, so both
    // failures are ruled out before the fields count as entered.
    if (reader.failed()) return problem(reader.problem().line, reader.problem().field, reader.problem().reason);
    if (reader.error() != 0) {
        std::fprintf(stderr, "kalven: cannot read %s: %s\n", file == "-" ? "standard input" : file.c_str(),
                     error_text(reader.error()).c_str());
        status = worst(status, Status::io_error);
        return false;
    }
    if (equals_fields > 1) {
        std::fprintf(stderr, "kalven: %s: %zu fields begin with \"=\" and are strings\n", file.c_str(), equals_fields);
    }
    return true;
}

// The cells on a cycle, named once on standard error: their values are ERR.
void report_cycles(kalven_sheet* sheet, const std::string& file) {
    // The first call only counts the cells, the second fills the vector, and its result sets the
    // final size.
    std::vector<kalven_reference> cells(kalven_sheet_cycles(sheet, nullptr, 0));
    if (cells.empty()) return;
    cells.resize(kalven_sheet_cycles(sheet, cells.data(), cells.size()));
    constexpr std::size_t named = 10;
    std::string list;
    for (std::size_t i = 0; i < cells.size() && i < named; ++i) {
        list += (i == 0 ? " " : ", ") + cell_name(cells[i].first_column, cells[i].first_row);
    }
    // The count in the message is the full one: with 12 cells, ten are named and ", ..." stands
    // for the other two.
    if (cells.size() > named) list += ", ...";
    std::fprintf(stderr, "kalven: %s: %zu %s on a cycle, ERR:%s\n", file.c_str(), cells.size(),
                 cells.size() == 1 ? "cell" : "cells", list.c_str());
}

// The computed sheet, a report per output line.
std::vector<LineReport> sheet_reports(kalven_sheet* sheet, const Options& options, const kalven::Engine& engine) {
    const UserText user(engine, options.encoding);
    const char decimal = engine.settings().decimal;
    // `columns` is a count and `rows` the last row: when B3 is the last cell, they are 2 and 3,
    // hence the different loop bounds.
    std::uint16_t columns = 0, rows = 0;
    kalven_sheet_extent(sheet, &columns, &rows);
    std::vector<LineReport> reports;
    std::string undefined;
    for (std::uint16_t row = 1; row <= rows; ++row) {
        std::string line;
        for (std::uint16_t column = 0; column < columns; ++column) {
            kalven_value value;
            kalven_sheet_value(sheet, column, row, &value);
            if (options.json) {
                // An object names its cell, so empty cells can be left out; in CSV they must stay
                // as empty fields to keep the columns in place.
                if (value.kind == KALVEN_EMPTY) continue;
                std::string object = "{\"cell\":\"" + cell_name(column, row) + "\",\"kind\":\"";
                object += json_kind_name(value.kind);
                object += "\",\"value\":";
                const std::string text = user.to_user(value.text, undefined);
                if (value.kind == KALVEN_NUMBER) {
                    append_json_number(object, value.number);
                } else if (value.kind == KALVEN_STRING) {
                    append_json_string(object, user.to_json(text));
                } else {
                    // Neither a number nor a string: the value is null, and the "text" that
                    // follows shows what the cell displays.
                    object += "null";
                }
                object += ",\"text\":";
                append_json_string(object, user.to_json(text));
                // Tested on the engine's bytes, before the conversion to the user's encoding.
                if (const std::string entry = entry_of(sheet, column, row); is_formula_entry(entry, decimal)) {
                    object += ",\"formula\":";
                    append_json_string(object, user.to_json(user.to_user(entry, undefined)));
                    kalven_diagnosis why{0, ""};
                    kalven_sheet_diagnosis(sheet, column, row, &why);
                    // The reason stays empty when there is nothing to diagnose. This offset counts
                    // from 0, so it is one less than the column printed on standard error.
                    if (why.reason[0] != '\0') {
                        object += ",\"offset\":" + std::to_string(why.offset) + ",\"reason\":";
                        append_json_string(object, valid_utf8(why.reason));
                    }
                }
                reports.push_back(LineReport{object + '}', {}, Status::ok});
                continue;
            }
            // The delimiter goes before each field but the first, so a row of empty cells still
            // has columns - 1 of them.
            if (column != 0) line += options.delimiter;
            const std::string text = options.entries ? entry_of(sheet, column, row) : std::string(value.text);
            append_csv_field(line, user.to_user(text, undefined), options.delimiter);
        }
        if (!options.json) reports.push_back(LineReport{std::move(line), {}, Status::ok});
    }
    return reports;
}

}  // namespace

Status run_sheet(const Options& options, const kalven::Engine& engine, Output& output) {
    // The caller must have set options.sheet, which is read here without a test.
    const std::string& file = *options.sheet;
    // The settings of a profile named here; else those every new instance
    // takes, the profile's the library read.
    const kalven::Settings settings = engine.settings();
    kalven_sheet* made = nullptr;
    if (const std::uint16_t code = kalven_sheet_create(&made, options.has_profile ? &settings : nullptr);
        code != KALVEN_OK) {
        std::fprintf(stderr, "kalven: a sheet cannot be made: %s\n", kalven_result_text(code));
        return Status::internal_error;
    }
    const SheetPointer sheet(made);
    // Set before any field is entered, so that one mode holds for them all.
    if (options.functions == kalven::FunctionMode::faithful) {
        kalven_sheet_set_function_mode(sheet.get(), KALVEN_FUNCTIONS_FAITHFUL);
    }
    const bool standard_input = file == "-";
    std::string reason;
    const int fd = standard_input ? STDIN_FILENO : open_regular_file(file, reason);
    if (fd < 0) {
        std::fprintf(stderr, "kalven: cannot read %s: %s\n", file.c_str(), reason.c_str());
        return Status::io_error;
    }
    // One batch: the sheet recalculates once, at the commit.
    Status status = Status::ok;
    kalven_sheet_begin(sheet.get());
    const bool entered = enter_fields(fd, options, engine, sheet.get(), status);
    if (!standard_input) close(fd);
    // Leaves without a commit, with the status enter_fields set.
    if (!entered) return status;
    std::string messages;
    {
        // The messages of the recalculation are kept and printed ahead of the report on cycles.
        const KeptMessages kept(messages);
        kalven_sheet_commit(sheet.get());
    }
    std::fputs(messages.c_str(), stderr);
    report_cycles(sheet.get(), file);
    // Formulas that did not compile do not hold back the output: the sheet is written and `status`
    // still carries the failure.
    if (!output.write(sheet_reports(sheet.get(), options, engine))) status = worst(status, Status::io_error);
    return status;
}

}  // namespace kalven_command

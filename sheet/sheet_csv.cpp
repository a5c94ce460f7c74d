// A sheet read from CSV and written as CSV (RFC 4180).
#include <string>
#include <string_view>
#include <vector>

#include "sheet/sheet.h"

namespace kalven::sheet {
namespace {

// The text is held with its enclosing quotation marks removed and doubled marks already made
// single.
struct Field {
    std::string text;
    bool quoted = false;
};
using Record = std::vector<Field>;

// Splits the text into records of fields; false when it is not CSV or does
// not fit the sheet.
bool split_csv(std::string_view text, std::vector<Record>& records) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (text.find('\0') != std::string_view::npos) return false;
    // Each pass reads one record together with its line end, so the last record counts with or
    // without a line feed: "a" and "a\n" both give one record. An empty line gives a record of one
    // empty field.
    while (i < n) {
        Record record;
        for (;;) {
            Field field;
            if (i < n && text[i] == '"') {
                field.quoted = true;
                for (++i;; ++i) {
                    if (i >= n) return false;  // never closed
                    if (text[i] == '"') {
                        // A doubled mark adds one mark. The step here lands on the second and the
                        // loop's own step passes it, so "a""b" gives a"b.
                        if (i + 1 < n && text[i + 1] == '"') {
                            field.text += '"';
                            ++i;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field.text += text[i];
                }
                if (i < n && text[i] != ',' && text[i] != '\n' &&
                    !(text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
                    return false;  // something after the closing quotation mark
                }
            } else {
                const std::size_t start = i;
                // A carriage return ends the field only right before a line feed; alone it stays
                // in the text.
                while (i < n && text[i] != ',' && text[i] != '\n' &&
                       !(text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
                    if (text[i] == '"') return false;
                    ++i;
                }
                field.text.assign(text.substr(start, i - start));
            }
            record.push_back(std::move(field));
            if (record.size() > column_count) return false;
            // After a comma another field is read even at the end of the text, so "a," gives two
            // fields, the second empty.
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            if (i < n && text[i] == '\r') ++i;
            if (i < n) ++i;  // the line feed
            break;
        }
        records.push_back(std::move(record));
        if (records.size() > row_count) return false;
    }
    return true;
}

// Quotes only when the text holds a comma, a quotation mark or a line-end character, so a"b goes
// out as "a""b", which split_csv turns back into a"b.
void append_field(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

// The whole text is split before the sheet is touched, so a refused text leaves cells and report
// as they were. Columns count from 0 and rows from 1: the first field of the second record goes to
// column 0, row 2.
std::uint16_t Sheet::read_csv(std::string_view text, CsvReport& report) {
    std::vector<Record> records;
    if (!split_csv(text, records)) return KALVEN_NOT_A_FORMULA;
    report = CsvReport{};
    report.records = static_cast<std::uint32_t>(records.size());
    begin();
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::size_t c = 0; c < records[r].size(); ++c) {
            const std::string& field = records[r][c].text;
            // An empty field makes no call for its cell, though its record is still counted.
            if (field.empty()) continue;
            const auto column = static_cast<std::uint16_t>(c);
            const auto row = static_cast<std::uint16_t>(r + 1);
            if (field[0] == '=') {
                ++report.equals_fields;
                set_string(column, row, field);
                continue;
            }
            kalven_diagnosis why;
            const std::uint16_t code = enter(column, row, field, &why);
            // A reason means the entry did not compile: it is counted and reading goes on. Another
            // failure stops the reading, and the commit pairs with the begin above; nothing here
            // takes back the cells entered before it.
            if (why.reason[0] != '\0') {
                ++report.uncompiled;
            } else if (code != KALVEN_OK) {
                commit();
                return code;
            }
        }
    }
    commit();
    return KALVEN_OK;
}

std::uint16_t Sheet::write_csv(bool formulas, std::string& out) {
    std::uint16_t columns;
    std::uint16_t rows;
    extent(columns, rows);
    out.clear();
    std::string entry;
    kalven_value value;
    for (std::uint16_t row = 1; row <= rows; ++row) {
        for (std::uint16_t column = 0; column < columns; ++column) {
            if (column > 0) out += ',';
            if (formulas) {
                if (const std::uint16_t code = entry_text(column, row, entry); code != KALVEN_OK) return code;
                append_field(out, entry);
            } else {
                // The local variable hides the method of the same name, hence this->.
                if (const std::uint16_t code = this->value(column, row, value); code != KALVEN_OK) return code;
                append_field(out, value.text);
            }
        }
        out += '\n';
    }
    return KALVEN_OK;
}

}  // namespace kalven::sheet

#include "csv_cells.h"

#include <optional>
#include <utility>
#include <vector>

namespace kalven_command {
namespace {

constexpr std::size_t most_columns = 256;
constexpr std::size_t most_rows = 8192;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

struct Field {
    std::string text;
    bool quoted = false;
    std::size_t line = 0;  // where it begins
};

// Splits the text into records of fields. False, with the problem, when a
// quoted field is not closed or text follows its closing quotation mark.
class CsvReader {
public:
    explicit CsvReader(std::string_view csv) : csv_(csv) {
        if (csv_.substr(0, byte_order_mark.size()) == byte_order_mark) csv_.remove_prefix(byte_order_mark.size());
    }

    bool at_end() const { return at_ == csv_.size(); }

    // The next record's fields.
    bool record(std::vector<Field>& fields, CsvProblem& problem) {
        fields.clear();
        for (;;) {
            Field f;
            f.line = line_;
            if (!field(f, problem)) {
                problem.field = fields.size() + 1;
                return false;
            }
            fields.push_back(std::move(f));
            if (at_ == csv_.size()) return true;
            const char c = csv_[at_++];
            if (c == ',') continue;
            if (c == '\r') ++at_;  // the LF after it (field() stops at CR only before LF)
            ++line_;
            return true;
        }
    }

private:
    bool field(Field& f, CsvProblem& problem) {
        if (at_ < csv_.size() && csv_[at_] == '"') {
            f.quoted = true;
            ++at_;
            for (;;) {
                if (at_ == csv_.size()) {
                    problem.line = f.line;
                    problem.reason = "a quoted field is not closed";
                    return false;
                }
                const char c = csv_[at_++];
                if (c == '"') {
                    if (at_ < csv_.size() && csv_[at_] == '"') {
                        f.text += '"';
                        ++at_;
                        continue;
                    }
                    break;
                }
                if (c == '\n') ++line_;
                f.text += c;
            }
            if (!ends_field()) {
                problem.line = line_;
                problem.reason = "text after the closing quotation mark of a field";
                return false;
            }
            return true;
        }
        while (!ends_field()) {
            const char c = csv_[at_++];
            if (c == '"') {
                problem.line = line_;
                problem.reason = "a quotation mark inside a field that does not begin with one";
                return false;
            }
            f.text += c;
        }
        return true;
    }

    // At a comma, a line break (LF, or CR LF) or the end.
    bool ends_field() const {
        if (at_ == csv_.size()) return true;
        const char c = csv_[at_];
        return c == ',' || c == '\n' || (c == '\r' && at_ + 1 < csv_.size() && csv_[at_ + 1] == '\n');
    }

    std::string_view csv_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

// The cell a field gives.
bool field_value(const Field& f, const UserText& user, CellValue& value, std::string& reason) {
    if (f.text.empty()) {
        value = CellValue{};
        return true;
    }
    if (const std::optional<double> d = parse_number(f.text)) {
        value = CellValue(*d);
        return true;
    }
    if (f.text.find('\0') != std::string::npos) {
        reason = "contains a NUL byte";
        return false;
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

bool read_csv_cells(std::string_view csv, const UserText& user, Sheet& sheet, CsvProblem& problem) {
    CsvReader reader(csv);
    std::vector<std::pair<kalven::CellPosition, CellValue>> cells;
    std::vector<Field> fields;
    for (std::size_t row = 1; !reader.at_end(); ++row) {
        if (!reader.record(fields, problem)) return false;
        if (row > most_rows) {
            problem = CsvProblem{fields.front().line, 1, "more than 8192 records (rows)"};
            return false;
        }
        if (fields.size() > most_columns) {
            problem = CsvProblem{fields[most_columns].line, most_columns + 1, "more than 256 fields (columns A to IV)"};
            return false;
        }
        for (std::size_t column = 0; column < fields.size(); ++column) {
            CellValue value;
            std::string reason;
            if (!field_value(fields[column], user, value, reason)) {
                problem = CsvProblem{fields[column].line, column + 1, reason};
                return false;
            }
            if (!value.is_empty()) {
                cells.emplace_back(
                    kalven::CellPosition{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row)},
                    std::move(value));
            }
        }
    }
    for (auto& [at, value] : cells) sheet.set(at, std::move(value));
    return true;
}

}  // namespace kalven_command

/*
 * Turns typed cell names and values into entries of a hash map keyed by packed column and row, and
 * turns them back into text. An assignment is split by set_cell_assignment, parse_cell_name and
 * parse_cell_value check the two halves, and the sheet changes only when both succeed. String
 * cells stay in the engine's code page: TextEncoding converts them when they are parsed and again
 * when they are shown, while Sheet::read hands them over as stored.
 */
#include "sheet.h"

#include <strings.h>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace kalven_command {
namespace {

constexpr int letters = 26;
// Columns count from 0 and rows from 1, so 255 is the 256th column, while 8192 is the last row
// itself.
constexpr std::uint32_t last_column = 255;
constexpr std::uint32_t last_row = 8192;

int letter_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Strips spaces and tabs only, and the result is a view into the caller's text. A text of blanks
// alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The word in either case.
bool is_word(std::string_view text, std::string_view word) {
    // The sizes must match first: strncasecmp is told to compare word.size() characters, which
    // would run past a shorter view and would accept a longer text that merely begins with the
    // word.
    return text.size() == word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0;
}

// The text between the quotation marks, a doubled one read as one; false
// when a quotation mark stands alone inside.
bool unquoted(std::string_view quoted, std::string& text) {
    text.clear();
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '"') {
            // The closing mark may not serve as the second half of a pair. In "a"" the mark at
            // index 2 gives 2 + 2 >= 4 and is refused, while """" reads as a single mark.
            if (i + 2 >= quoted.size() || quoted[i + 1] != '"') return false;
            ++i;
        }
        text += quoted[i];
    }
    return true;
}

// The shortest text that reads back as the same double.
std::string number_text(double d) {
    char text[32];
    const auto [end, problem] = std::to_chars(text, text + sizeof text, d);
    return problem == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

void Sheet::set(CellPosition at, CellValue value) {
    if (value.kind == KALVEN_CELL_EMPTY) {
        unset(at);
    } else {
        cells_[key(at)] = std::move(value);
    }
}

void Sheet::unset(CellPosition at) { cells_.erase(key(at)); }

// The pointers lead into the map itself, so each is good only until its cell is removed or the
// sheet is destroyed.
std::vector<std::pair<CellPosition, const CellValue*>> Sheet::in_walk_order() const {
    std::vector<std::pair<CellPosition, const CellValue*>> cells;
    cells.reserve(cells_.size());
    for (const auto& [k, value] : cells_) {
        cells.emplace_back(CellPosition{static_cast<std::uint16_t>(k >> 16), static_cast<std::uint16_t>(k)}, &value);
    }
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        return key(a.first) < key(b.first);  // the column in the high half: by columns, then rows
    });
    return cells;
}

void Sheet::read(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
    const auto* sheet = static_cast<const Sheet*>(context);
    const auto it = sheet->cells_.find(key(CellPosition{column, row}));
    // A cell that is not set leaves *out exactly as the caller filled it.
    if (it == sheet->cells_.end()) return;
    const CellValue& value = it->second;
    out->kind = value.kind;
    out->number = value.number;
    // The text is lent, not copied: it points at the sheet's own string and holds until that cell
    // is overwritten or removed.
    out->text = value.kind == KALVEN_CELL_STRING ? value.text.c_str() : nullptr;
}

std::optional<CellPosition> parse_cell_name(std::string_view name) {
    std::size_t at = 0;
    if (at < name.size() && name[at] == '$') ++at;
    if (at >= name.size() || letter_value(name[at]) < 0) return std::nullopt;
    std::uint32_t column = static_cast<std::uint32_t>(letter_value(name[at++]));
    if (at < name.size() && letter_value(name[at]) >= 0) {
        // The first letter counts from 1 here, so that AA follows Z: AA is (0 + 1) * 26 + 0 = 26,
        // and IV is (8 + 1) * 26 + 21 = 255. A third letter is left for the row loop, which
        // refuses it as no digit.
        column = (column + 1) * letters + static_cast<std::uint32_t>(letter_value(name[at++]));
    }
    if (column > last_column) return std::nullopt;
    if (at < name.size() && name[at] == '$') ++at;
    if (at == name.size()) return std::nullopt;
    std::uint32_t row = 0;
    for (; at < name.size(); ++at) {
        // Testing the row before each new digit keeps it from overflowing on long input: it can
        // reach at most 8192 * 10 + 9. Leading zeros pass, so A01 is A1.
        if (!is_digit(name[at]) || row > last_row) return std::nullopt;
        row = row * 10 + static_cast<std::uint32_t>(name[at] - '0');
    }
    if (row < 1 || row > last_row) return std::nullopt;
    return CellPosition{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row)};
}

std::string cell_name(CellPosition at) {
    std::string name;
    // The reverse of parse_cell_name: column 255 gives 255 / 26 - 1 = 8, which is I, and 255 % 26
    // = 21, which is V. Columns below 26 get one letter.
    if (at.column >= letters) name += static_cast<char>('A' + at.column / letters - 1);
    name += static_cast<char>('A' + at.column % letters);
    return name + std::to_string(at.row);
}

std::optional<double> parse_number(std::string_view text) {
    text = trimmed(text);
    // from_chars takes a leading minus but no leading plus.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    // from_chars reads "inf", "nan" and hexadecimal forms too: only digits,
    // one ".", a sign and an exponent may make the text.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
    double d = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), d);
    // Requiring the end to be reached refuses text of which only a start is a number, such as
    // "1-2". A value too large for a double, such as 1e999, is refused as well.
    if (problem != std::errc() || end != text.data() + text.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

bool parse_cell_value(std::string_view text, TextEncoding& encoding, CellValue& value, std::string& reason) {
    const std::string_view v = trimmed(text);
    // Quotation marks are looked at before the words, so "NA" in quotes is a string and bare NA is
    // the special value. The size test keeps a lone mark from counting as both opening and
    // closing.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        std::string user_text;
        if (!unquoted(v, user_text)) {
            reason = "a quotation mark inside a string must be doubled";
            return false;
        }
        // Sheet::read passes the text as a bare C string without a length, so a NUL inside would
        // cut it short.
        if (user_text.find('\0') != std::string::npos) {
            reason = "contains a NUL byte";
            return false;
        }
        TextEncoding::Problem problem;
        // The value is overwritten before the conversion is known to succeed, so callers must not
        // use it after false.
        value = CellValue{KALVEN_CELL_STRING, 0, {}};
        if (!encoding.to_engine(user_text, value.text, problem)) {
            reason = problem.reason;
            return false;
        }
        return true;
    }
    if (is_word(v, "NA")) {
        value = CellValue{KALVEN_CELL_NA, 0, {}};
        return true;
    }
    if (is_word(v, "ERR")) {
        value = CellValue{KALVEN_CELL_ERR, 0, {}};
        return true;
    }
    if (const std::optional<double> d = parse_number(v)) {
        value = CellValue{KALVEN_CELL_NUMBER, *d, {}};
        return true;
    }
    reason = v.empty() ? "no value" : "not a number, a \"string\", NA or ERR";
    return false;
}

std::string show_cell_value(const CellValue& value, TextEncoding& encoding) {
    switch (value.kind) {
        case KALVEN_CELL_NUMBER:
            return number_text(value.number);
        case KALVEN_CELL_STRING: {
            std::string undefined;
            std::string shown = "\"";
            for (const char c : encoding.to_user(value.text, undefined)) {
                shown += c;
                // Marks are doubled again, the form unquoted expects.
                if (c == '"') shown += '"';
            }
            return shown + '"';
        }
        case KALVEN_CELL_NA:
            return "NA";
        case KALVEN_CELL_ERR:
            return "ERR";
        default:
            return "";
    }
}

bool set_cell_assignment(std::string_view assignment, TextEncoding& encoding, Sheet& sheet, std::string& reason) {
    // The first equals sign splits the text, so later ones belong to the value, as in A1="x=y".
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) {
        reason = "not NAME=VALUE";
        return false;
    }
    const std::optional<CellPosition> at = parse_cell_name(trimmed(assignment.substr(0, equals)));
    if (!at) {
        reason = "not a cell name (A1 to IV8192)";
        return false;
    }
    CellValue value;
    if (!parse_cell_value(assignment.substr(equals + 1), encoding, value, reason)) return false;
    sheet.set(*at, std::move(value));
    return true;
}

}  // namespace kalven_command

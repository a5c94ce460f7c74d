/*
 * Keeps the cells that formulas refer to and converts their values between the user's text and the
 * engine's form. Text is parsed into a value first and stored only if that succeeds, so a rejected
 * assignment leaves the sheet alone. The engine then looks cells up through a function that reads
 * the live map, while listings sort the map's entries first, as it has no order of its own.
 */
#include "sheet.h"

#include <strings.h>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace kalven_command {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The word in either case.
bool is_word(std::string_view text, std::string_view word) {
    // The sizes are compared first, so "N" or "NAN" does not pass for "NA".
    return text.size() == word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0;
}

// The text between the quotation marks, a doubled one read as one; false
// when a quotation mark stands alone inside.
bool unquoted(std::string_view quoted, std::string& text) {
    // Expects quotation marks at both ends, which the caller has checked, and walks only what lies
    // between them.
    text.clear();
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '"') {
            // The closing mark cannot serve as half of a pair: in "a"" (4 characters) the mark at
            // index 2 has only the closing one after it, 2 + 2 >= 4, and the text is refused.
            if (i + 2 >= quoted.size() || quoted[i + 1] != '"') return false;
            ++i;
        }
        text += quoted[i];
    }
    return true;
}

// The shortest text that reads back as the same double.
std::string number_text(double d) {
    // The shortest form of a double takes at most 24 characters, so 32 suffice.
    char text[32];
    const auto [end, problem] = std::to_chars(text, text + sizeof text, d);
    return problem == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

using kalven::CellKind;
using kalven::CellPosition;

// Empty values are erased, not stored, so the map's being empty means that no cell holds a value;
// read_by_engine() depends on this.
void Sheet::set(CellPosition at, CellValue value) {
    if (value.is_empty()) {
        unset(at);
    } else {
        cells_[key(at)] = std::move(value);
    }
}

void Sheet::unset(CellPosition at) { cells_.erase(key(at)); }

// The pointers lead into the map: they hold until their cell is unset or the sheet is destroyed,
// and show a value that is later overwritten.
std::vector<std::pair<CellPosition, const CellValue*>> Sheet::in_walk_order() const {
    std::vector<std::pair<CellPosition, const CellValue*>> cells;
    cells.reserve(cells_.size());
    for (const auto& [k, value] : cells_) {
        // Undoes key(): column 2, row 5 is stored as 2 * 65536 + 5 = 131077; the shift gives back
        // 2 and the cast keeps the low 16 bits, 5.
        cells.emplace_back(CellPosition{static_cast<std::uint16_t>(k >> 16), static_cast<std::uint16_t>(k)}, &value);
    }
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        return key(a.first) < key(b.first);  // the column in the high half: by columns, then rows
    });
    return cells;
}

// The function captures this sheet's address, so later changes are seen without asking for a new
// reader. A cell not in the map comes back as a default-built value.
kalven::Engine::CellFunction Sheet::reader() const {
    return [this](std::uint16_t column, std::uint16_t row) {
        const auto it = cells_.find(key(CellPosition{column, row}));
        return it == cells_.end() ? CellValue() : it->second;
    };
}

// A character that may make a number's text.
constexpr bool in_number(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

std::optional<double> parse_number(std::string_view text) {
    text = trimmed(text);
    // from_chars accepts a leading "-" but not a "+", so the plus is dropped here.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    // from_chars reads "inf", "nan" and hexadecimal forms too: only digits,
    // one ".", a sign and an exponent may make the text.
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (!in_number(c)) return std::nullopt;
    }
    double d = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), d);
    // The character filter does not check the arrangement; this does. "1-2" stops after the 1,
    // short of the end, and "1e999" is out of range, so both are refused.
    if (problem != std::errc() || end != text.data() + text.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

// `value` is assigned only on the paths that return true, and `reason` only on those that return
// false. Quoted text is tried first, which lets "NA" in quotation marks be a string and a bare NA
// the special value.
bool parse_cell_value(std::string_view text, const UserText& user, CellValue& value, std::string& reason) {
    const std::string_view v = trimmed(text);
    // The size test keeps a lone quotation mark from counting as both the opening and the closing
    // one.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        std::string user_text;
        if (!unquoted(v, user_text)) {
            reason = "a quotation mark inside a string must be doubled";
            return false;
        }
        if (user_text.find('\0') != std::string::npos) {
            reason = "contains a NUL byte";
            return false;
        }
        UserText::Problem problem;
        std::string engine_text;
        if (!user.to_engine(user_text, engine_text, problem)) {
            reason = problem.reason;
            return false;
        }
        value = CellValue(std::move(engine_text));
        return true;
    }
    if (is_word(v, "NA")) {
        value = CellValue::na();
        return true;
    }
    if (is_word(v, "ERR")) {
        value = CellValue::err();
        return true;
    }
    if (const std::optional<double> d = parse_number(v)) {
        value = CellValue(*d);
        return true;
    }
    reason = v.empty() ? "no value" : "not a number, a \"string\", NA or ERR";
    return false;
}

std::string show_cell_value(const CellValue& value, const UserText& user) {
    switch (value.kind) {
        case CellKind::number:
            return number_text(value.number);
        case CellKind::string: {
            std::string undefined;
            std::string shown = "\"";
            // Marks are doubled after the conversion to the user's characters, the reverse of
            // parsing, which undoubles before converting. The text say "hi" is shown as "say
            // ""hi""".
            for (const char c : user.to_user(value.text, undefined)) {
                shown += c;
                if (c == '"') shown += '"';
            }
            return shown + '"';
        }
        case CellKind::na:
            return "NA";
        case CellKind::err:
            return "ERR";
        default:
            return "";
    }
}

bool set_cell_assignment(std::string_view assignment, const UserText& user, Sheet& sheet, std::string& reason) {
    // The first "=" splits, so a string value may contain others: A1="x=y" gives the name A1 and
    // the value "x=y".
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) {
        reason = "not NAME=VALUE";
        return false;
    }
    const std::optional<CellPosition> at = kalven::parse_cell_name(trimmed(assignment.substr(0, equals)));
    if (!at) {
        reason = "not a cell name (A1 to IV8192)";
        return false;
    }
    CellValue value;
    if (!parse_cell_value(assignment.substr(equals + 1), user, value, reason)) return false;
    sheet.set(*at, std::move(value));
    return true;
}

}  // namespace kalven_command

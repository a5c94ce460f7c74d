// The command's cells: what --cell, --cells and the session's :set give,
// read by the engine through the C++ wrapper's cell function.
//
// A cell is named as in a formula (kalven::parse_cell_name): one or two
// letters (A to IV, either case), then the row number (1 to 8192), each
// part after an optional "$". A value is written as a number ("5", "-2.5",
// "1E3"), as a string in double quotation marks (a doubled one stands for
// one: "say ""hi"""), or as NA or ERR.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kalven/kalven.hpp"
#include "user_text.h"

namespace kalven_command {

// What one cell holds; texts are in the engine's code page.
using CellValue = kalven::Cell;

class Sheet {
public:
    void set(kalven::CellPosition at, CellValue value);  // an empty value removes the cell
    void unset(kalven::CellPosition at);
    bool empty() const { return cells_.empty(); }
    std::size_t size() const { return cells_.size(); }

    // The command line gave cells (--cell, --cells), none perhaps: the
    // engine reads the sheet, and an empty cell is 0, even while no cell
    // holds a value. Without, it reads the sheet only while some cell does
    // (the session's :set), and references are NA otherwise.
    void mark_given() { given_ = true; }
    bool read_by_engine() const { return given_ || !cells_.empty(); }

    // The cells that are set, by columns, each column from the top.
    std::vector<std::pair<kalven::CellPosition, const CellValue*>> in_walk_order() const;

    // The engine's cell function over this sheet, which must outlive its
    // use and not change while a request runs. Reading is all it does, so
    // several engines on several threads may read one sheet at once.
    kalven::Engine::CellFunction reader() const;

private:
    static std::uint32_t key(kalven::CellPosition at) { return (std::uint32_t{at.column} << 16) | at.row; }
    std::unordered_map<std::uint32_t, CellValue> cells_;
    bool given_ = false;
};

// A whole field of text that is a number as a user writes one: an optional
// sign, digits with an optional "." (or "." and digits), an optional
// exponent; blanks around it allowed. Infinities and NaN are no numbers.
std::optional<double> parse_number(std::string_view text);

// A value as --cell and :set take it (see above); text converted to the
// engine's code page. False, with the reason, when it is none.
bool parse_cell_value(std::string_view text, const UserText& user, CellValue& value, std::string& reason);

// A value as :cells shows it, in the user's character set: 5, "text", NA.
std::string show_cell_value(const CellValue& value, const UserText& user);

// "NAME=VALUE" of --cell, into the sheet; false with the reason.
bool set_cell_assignment(std::string_view assignment, const UserText& user, Sheet& sheet, std::string& reason);

}  // namespace kalven_command

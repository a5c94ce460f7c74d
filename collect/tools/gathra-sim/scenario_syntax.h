// The words of a scenario line: splitting a line into words and quoted
// texts, reading numbers, and writing a text back in the quoted form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scenario.h"

namespace gathra::scenario {

// Splits one line into words. Returns an error text, empty when the line is
// good; `source` is the line without its comment and leading blanks.
std::string split_line(const std::string& line, std::vector<Token>& words, std::string& source);

// A word as a number from `min` to `max`: decimal, or hexadecimal after
// 0x, with a leading '-' only when `min` is negative. Nothing for a quoted
// text, another word or a number out of range.
std::optional<std::int64_t> number_in(const Token& word, std::int64_t min, std::int64_t max);

// The text in double quotes, with \" \\ and \xHH for the bytes that need them.
std::string quoted(const std::string& text);

}  // namespace gathra::scenario

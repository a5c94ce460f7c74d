// A stricter hardware baseline than hardware_calculator.h: the same syntax
// and precedence, read by a recursive descent that looks at each character
// once (a switch, no string compares) and converts literals with
// std::from_chars; powers by std::pow. What a careful programmer writes in
// an afternoon with the standard library.
#pragma once

#include <cstddef>

namespace bench {

// Evaluates the `length` characters at `text` (numbers, + - * / ^,
// comparisons, #AND# #OR# #NOT#, parentheses); false when they do not parse.
bool strict_evaluate(const char* text, std::size_t length, double& value);

}  // namespace bench

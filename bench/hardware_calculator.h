// The practical lower limit of a text-in, text-out calculator: a minimal
// recursive-descent parser of the engine's arithmetic syntax evaluating in
// hardware doubles, with the same operator precedence.
#pragma once

namespace bench {

// Evaluates an arithmetic formula (numbers, + - * / ^, comparisons,
// #AND# #OR# #NOT#, parentheses); false when the text does not parse.
bool hardware_evaluate(const char* text, double& value);

}  // namespace bench

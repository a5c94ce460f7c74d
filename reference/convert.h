// The definitions of the fast paths of the number parser, the scanner's
// plain literals and the number texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/number_parser.h"
#include "convert/plain_literal.h"

namespace kalven {
struct Instance;
}

namespace kalven::reference {

// parse_number_with_fault: the same grammar (convert/number_grammar.h), each
// digit making the value value * 10 + digit by a push of 10, a
// multiplication, a push of the digit and an addition, every power of ten
// from the integer power.
bool parse_number_with_fault(Instance& in, const char*& position, NumberFault& fault);

// read_plain_literal: the number parser, the small-integer test and packing,
// as the scanner takes any literal; true when the parser reads the literal.
// The stack is left as it was.
bool read_plain_literal(Instance& in, const char* text, PlainLiteral& literal);

// put_fixed_digits: a digit at a time by division by 10.
char* put_fixed_digits(char* at, std::uint64_t n, int places, char decimal);

// find_character: memchr.
const char* find_character(const char* text, std::size_t n, char c);

}  // namespace kalven::reference

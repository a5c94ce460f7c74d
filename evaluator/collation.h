// The collation comparison: two strings ordered by the weights of the
// active collation table.
#pragma once

#include <cstdint>
#include <span>

namespace kalven {

struct Instance;

// The 544-byte table of the collation resource with the given id (200, 201
// or 202); any other id gives "NumbersLast" (200), so a comparison never
// runs without a table.
std::span<const std::uint8_t> collation_table(std::uint16_t id);

// -1, 0 or +1 for the left text against the right text under the table.
int collate(std::span<const std::uint8_t> table, const char* left, const char* right);

// The same under the instance's active table.
int collate(const Instance& in, const char* left, const char* right);

// Whether a text matches a pattern under the table: "?" stands for any one
// character of the text, a "*" that ends the pattern for the rest of it
// (nothing included), and every other character compares by its weights as
// collate compares them (so under tables 200 and 201 "ABC" matches "abc",
// and "AE" the single byte 0xC4). A pattern without "?" and a final "*"
// matches exactly the texts that collate equal to it.
bool matches_pattern(std::span<const std::uint8_t> table, const char* pattern, const char* text);

}  // namespace kalven

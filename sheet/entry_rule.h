// What a text typed into a cell makes of it: a number when the whole text is
// one, a formula when it begins like one, else a string (without the prefix
// that marks a string).
#pragma once

#include <cstdint>
#include <string_view>

namespace kalven {
struct Instance;
}

namespace kalven::sheet {

enum class EntryKind : std::uint8_t { empty, number, formula, string };

struct Entry {
    EntryKind kind;
    double number;          // EntryKind::number
    std::string_view text;  // the formula, or the string's text
};

// The characters a formula begins with.
inline constexpr std::string_view formula_prefixes = "+-.(@#$";
// The characters that make the rest of the text a string.
inline constexpr std::string_view string_prefixes = "'\"^";

// The empty text is an empty cell. A text the engine's number reader reads
// whole (with the instance's decimal character; no blank before it) is that
// number, rounded as a stored value; a text beginning with a formula prefix
// is a formula; one beginning with a string prefix is the string after it;
// anything else is the string it is. Runs on the instance's stack.
Entry classify_entry(Instance& in, std::string_view text);

}  // namespace kalven::sheet

// Names matched against formula text: the text's letters compared as upper
// case, the text's terminator ending every comparison.
#pragma once

#include <cstddef>
#include <string_view>

namespace kalven {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of `name` when it is a prefix of the text at `at` (the text's
// letters compared as upper case), 0 when it is not. An empty name never
// matches.
inline std::size_t match_length(const char* at, std::string_view name) {
    if (name.empty()) return 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (upper(at[i]) != name[i]) return 0;  // stops at the text's terminator
    }
    return name.size();
}

// The length of the name held in a slot of `size` bytes (zero-terminated
// unless it fills the slot) when it is a prefix of the text at `at`, 0 when
// it is not or the slot is empty: match_length of the slot's text, read in
// one walk over the slot.
inline std::size_t slot_match_length(const char* at, const char* slot, std::size_t size) {
    std::size_t i = 0;
    for (; i < size && slot[i] != '\0'; ++i) {
        if (upper(at[i]) != slot[i]) return 0;  // stops at the text's terminator
    }
    return i;
}

}  // namespace kalven

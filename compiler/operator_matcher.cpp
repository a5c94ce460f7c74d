#include "compiler/operator_matcher.h"

#include <bit>

#include "compiler/text_match.h"

namespace kalven {
namespace {

// For every character, one bit per fixed operator table entry whose text
// begins with it (bit i for entry i).
constexpr std::array<std::uint32_t, 256> fixed_entries_by_first_character = [] {
    std::array<std::uint32_t, 256> bits{};
    for (std::size_t i = 0; i < operator_table.size(); ++i) {
        const OperatorTableEntry& e = operator_table[i];
        if (e.source == TokenText::fixed && !e.text.empty()) {
            bits[static_cast<unsigned char>(e.text[0])] |= std::uint32_t{1} << i;
        }
    }
    return bits;
}();
static_assert(operator_table.size() <= 32, "one bit per entry");

// The positions of the entries whose text comes from the data block.
constexpr std::size_t loaded_entry_count = [] {
    std::size_t count = 0;
    for (const OperatorTableEntry& e : operator_table) count += e.source != TokenText::fixed;
    return count;
}();
constexpr std::array<std::uint8_t, loaded_entry_count> loaded_entries = [] {
    std::array<std::uint8_t, loaded_entry_count> positions{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < operator_table.size(); ++i) {
        if (operator_table[i].source != TokenText::fixed) positions[count++] = static_cast<std::uint8_t>(i);
    }
    return positions;
}();

// One bit per operator table entry whose text begins with `first`: the
// entries that can match, to be tried in table order without testing every
// entry in turn. The operator words and the separator come from the data
// block.
std::uint32_t entries_beginning_with(const Instance& in, char first) {
    std::uint32_t candidates = fixed_entries_by_first_character[static_cast<unsigned char>(first)];
    for (const std::uint8_t i : loaded_entries) {
        const OperatorTableEntry& e = operator_table[i];
        const char c =
            e.source == TokenText::operator_word ? in.compiler.operator_words[e.word][0] : in.national.list_separator;
        candidates |= std::uint32_t{c == first} << i;
    }
    return candidates;
}

// The length of the entry's text when it begins the text at `at`, else 0.
// Inline, so that match_operator keeps it in its loop.
[[gnu::always_inline]] inline std::size_t operator_match_length(const Instance& in, const OperatorTableEntry& e,
                                                                const char* at) {
    switch (e.source) {
        case TokenText::operator_word:
            return slot_match_length(at, in.compiler.operator_words[e.word], operator_word_slot);
        case TokenText::list_separator:
            return slot_match_length(at, &in.national.list_separator, 1);
        case TokenText::fixed:
            break;
    }
    return match_length(at, e.text);
}

}  // namespace

OperatorMatch match_operator(const Instance& in, const char* at) {
    const char first = upper(at[0]);
    // An empty text never matches, and first is never the terminator.
    for (std::uint32_t candidates = entries_beginning_with(in, first); candidates != 0; candidates &= candidates - 1) {
        const OperatorTableEntry& e = operator_table[static_cast<std::size_t>(std::countr_zero(candidates))];
        if (const std::size_t length = operator_match_length(in, e, at)) {
            return OperatorMatch{e.token, static_cast<std::uint16_t>(length)};
        }
    }
    return OperatorMatch{0, 0};
}

}  // namespace kalven

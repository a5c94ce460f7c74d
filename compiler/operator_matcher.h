// Matching the operator table at a text position: by trying only the
// entries that can match the first character, in table order
// (match_operator), and by one table lookup for the characters that are a
// token by themselves (single_character_token), which the scanner tries
// first. Both give what the walk over the whole table in order gives.
#pragma once

#include <array>
#include <cstdint>

#include "base/instance.h"
#include "compiler/operator_stack.h"
#include "compiler/operator_table.h"

namespace kalven {

struct OperatorMatch {
    std::uint16_t token;   // the operator stack entry
    std::uint16_t length;  // characters matched; 0 when no entry matches
};

// The first operator table entry whose text begins the text at `at` (its
// letters compared as upper case), found among the entries whose text
// begins with the text's first character.
OperatorMatch match_operator(const Instance& in, const char* at);

inline constexpr std::uint16_t no_single_token = 0xFFFF;

namespace detail {

// What a character gives when its own fixed entry (of one character) is the
// first entry it can match: the entry's token, flagged when an operator word
// that begins with the same character would come first in the table.
inline constexpr std::uint16_t after_operator_words = 0x8000;

constexpr std::array<std::uint16_t, 256> single_character_tokens = [] {
    std::array<std::uint16_t, 256> tokens{};
    tokens.fill(no_single_token);
    int first_loaded = -1;
    for (std::size_t i = 0; i < operator_table.size(); ++i) {
        const OperatorTableEntry& e = operator_table[i];
        if (e.source != TokenText::fixed) {
            if (first_loaded < 0) first_loaded = static_cast<int>(i);
            continue;
        }
        const auto c = static_cast<unsigned char>(e.text[0]);
        if (tokens[c] != no_single_token) continue;  // an earlier entry has the character
        // Another fixed entry with the same first character and a longer
        // text ("<>" before "<") makes the next character matter.
        bool alone = e.text.size() == 1;
        for (const OperatorTableEntry& other : operator_table) {
            if (&other != &e && other.source == TokenText::fixed && other.text[0] == e.text[0]) alone = false;
        }
        if (!alone) {
            tokens[c] = no_single_token - 1;  // never a single token; no later entry may claim it
            continue;
        }
        // The list separator, were it this character, would come first and
        // give its own token.
        for (std::size_t k = 0; k < i; ++k) {
            if (operator_table[k].source == TokenText::list_separator && operator_table[k].token != e.token) {
                throw "an entry of one character after the list separator must give the separator's token";
            }
        }
        tokens[c] =
            static_cast<std::uint16_t>(e.token | (static_cast<int>(i) > first_loaded ? after_operator_words : 0));
    }
    for (std::uint16_t& t : tokens) {
        if (t == no_single_token - 1) t = no_single_token;
    }
    return tokens;
}();

}  // namespace detail

// The token of a character that is an operator token by itself whatever
// follows it: its table entry is one character long, no other fixed entry
// begins with it, and no operator word that begins with it comes before it.
// The list separator comes after every such entry but ";" and gives the same
// token as ";". no_single_token for any other character.
inline std::uint16_t single_character_token(const Instance& in, char c) {
    const std::uint16_t t = detail::single_character_tokens[static_cast<unsigned char>(c)];
    if (t == no_single_token || !(t & detail::after_operator_words)) return t;
    const auto& words = in.compiler.operator_words;
    if (words[0][0] == c || words[1][0] == c || words[2][0] == c) return no_single_token;
    return static_cast<std::uint16_t>(t & ~detail::after_operator_words);
}

}  // namespace kalven

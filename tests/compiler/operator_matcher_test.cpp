// The scanner's operator matching against the operator table's walk
// (tests/differential.h): the one-character tokens and the entries tried by
// their first character, every character before every other and on random
// texts, under list separators, decimal characters and operator words that
// change which entries can match.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "compiler_support.h"
#include "differential.h"

namespace kalven {
namespace {

constexpr char separators[] = {',', ';', '.', '+', '(', '&', ')'};
constexpr const char* word_sets[][3] = {
    {"#AND#", "#OR#", "#NOT#"},
    {"&AND&", "(OR(", ")NOT)"},
    {"-", ";", "&"},
    {"", "", ""},
};

// The list separator and the three operator words of a compiler instance.
void set_separator_and_words(Instance& in, char separator, const char* const (&words)[3]) {
    in.national.list_separator = separator;
    for (int w = 0; w < operator_word_count; ++w) {
        std::memset(in.compiler.operator_words[w], 0, operator_word_slot);
        std::memcpy(in.compiler.operator_words[w], words[w], std::strlen(words[w]));
    }
}

TEST(OperatorMatcher, SingleCharacterTokensAgreeWithTheTable) {
    Instance& in = testing::compiler_instance();
    static Instance saved;
    saved = in;
    int single = 0;
    for (const char separator : separators) {
        for (const auto& words : word_sets) {
            in = saved;
            set_separator_and_words(in, separator, words);
            for (int c = 1; c < 256; ++c) {
                for (const char* rest : {"", "AND&", "OR(", "NOT)", ">", "=", "1"}) {
                    char text[16] = {static_cast<char>(c)};
                    std::memcpy(text + 1, rest, std::strlen(rest) + 1);
                    single += single_character_token(in, text[0]) != no_single_token;
                    ASSERT_EQ(differential::check_operator_token(in, text), "")
                        << "character " << c << " before \"" << rest << "\", separator " << separator << ", words "
                        << words[0] << " " << words[1] << " " << words[2];
                    ASSERT_EQ(differential::check_operator_match(in, text), "")
                        << "character " << c << " before \"" << rest << "\", separator " << separator << ", words "
                        << words[0] << " " << words[1] << " " << words[2];
                }
            }
        }
    }
    in = saved;
    EXPECT_GT(single, 0);
    // The operators of arithmetic are single tokens under the usual words.
    for (const char c : {'+', '-', '*', '/', '^', '=', '&', '(', ')', ';'}) {
        EXPECT_NE(single_character_token(in, c), no_single_token) << c;
    }
    for (const char c : {'<', '>', '#', ',', 'A', '\0'}) EXPECT_EQ(single_character_token(in, c), no_single_token) << c;
}

// Texts of operators, operator words whole and cut short, in either case,
// separators, letters, digits and any other byte, matched at every position.
TEST(OperatorMatcher, EntriesByFirstCharacterAgreeWithTheWalk) {
    Instance& in = testing::compiler_instance();
    static Instance saved;
    saved = in;
    std::mt19937_64 random(0x4F504552);  // fixed seed
    const char* const pieces[] = {
        "#AND#", "#OR#", "#NOT#", "#AN", "#O", "#and#", "#Or#", "AND", "<>", "<=", ">=", "<", ">", "=", "-", "+",
        "*",     "/",    "^",     "&",   "(",  ")",     ";",    ",",   ".",  "A",  "n",  "1", " ", "@", "\""};
    for (const char separator : separators) {
        for (const auto& words : word_sets) {
            in = saved;
            set_separator_and_words(in, separator, words);
            for (int n = 0; n < 400; ++n) {
                std::string text;
                const std::size_t count = 1 + random() % 8;
                for (std::size_t i = 0; i < count; ++i) {
                    switch (random() % 4) {
                        case 0:  // one of this set's words, perhaps cut short
                        {
                            const std::string word = words[random() % 3];
                            text += word.substr(0, word.size() - random() % (word.size() + 1));
                            break;
                        }
                        case 1:
                            text += static_cast<char>(1 + random() % 255);
                            break;
                        default:
                            text += pieces[random() % std::size(pieces)];
                            break;
                    }
                }
                for (std::size_t at = 0; at <= text.size(); ++at) {
                    ASSERT_EQ(differential::check_operator_match(in, text.c_str() + at), "")
                        << "\"" << text << "\" at " << at << ", separator " << separator << ", words " << words[0]
                        << " " << words[1] << " " << words[2];
                }
            }
        }
    }
    in = saved;
}

}  // namespace
}  // namespace kalven

// The scanner's operator matching against the operator table's walk
// (tests/differential.h): the one-character tokens and the entries tried by
// their first character, every character before every other, under list
// separators and operator words that change which entries can match; the
// row operator_match of fast_path_checks.h takes random texts.
#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
}  // namespace kalven

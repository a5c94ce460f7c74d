// Hints for the habits of other spreadsheets (kalven_hint, CompileError::hint).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kalven/kalven.hpp"
#include "support.h"

namespace {

using kalven::testing::Engine;

// A null pointer, the answer for no hint, becomes "(none)", so the tables can compare plain
// strings. The result is a copy and stays valid when the next hint overwrites the instance's
// buffer.
std::string hint_of(std::uint16_t handle, const std::string& text) {
    const char* hint = kalven_hint(handle, text.c_str());
    return hint != nullptr ? hint : "(none)";
}

// The rewrite a hint ends with, after the first ": " (no advice holds one).
std::string rewrite_of(const std::string& hint) {
    // The first match counts, because a rewrite may hold ": " itself: in the hint for =" a: b " a
    // search from the end would return only the tail of the string literal.
    const std::size_t colon = hint.find(": ");
    // Without a colon there is only advice, or "(none)", and the empty string stands for no
    // rewrite.
    return colon == std::string::npos ? "" : hint.substr(colon + 2);
}

TEST(Hint, Habits) {
    struct Case {
        const char* text;
        const char* hint;
        const char* value;  // of the rewrite, when there is one
    };
    // Hints are compared whole, which fixes the order of the advice as well as its wording:
    // =SUM(A1:B2; 3) names the beginning, the function, the range and then the spaces, joined by
    // "; ", before the one rewrite that cures them all.
    const Case cases[] = {
        {"=2*3", "formulas begin with + or @: +2*3", "6"},
        {"SUM(1,2)", "functions are written @SUM(: @SUM(1,2)", "3"},
        {"@SUM(A1:A3)", "ranges are written A1..A3: @SUM(A1..A3)", "NA"},
        {"@SUM(1, 2)", "no spaces between arguments: @SUM(1,2)", "3"},
        {"=SUM(A1:B2; 3)",
         "formulas begin with + or @; functions are written @SUM(; ranges are written A1..B2; no spaces between "
         "arguments: @SUM(A1..B2;3)",
         "NA"},
        {"=sum($a$1:b$2)",
         "formulas begin with + or @; functions are written @SUM(; ranges are written $A$1..B$2: "
         "@SUM($a$1..b$2)",
         "NA"},
        {"A1*2", "formulas begin with + or @: +A1*2", "NA"},
        {"\"text\"", "formulas begin with + or @: +\"text\"", "TEXT"},
        {"=AVERAGE(1,2)", "formulas begin with + or @; functions are written @AVG(: @AVG(1,2)", "1.5"},
        {"@STDEVP(1,3)", "functions are written @STD(: @STD(1,3)", "1"},
        {"=PI()*2", "formulas begin with + or @; functions are written @PI: @PI*2", "6.2831853072"},
        {"=IF(AND(1>0,2>1),TRUE,FALSE)",
         "formulas begin with + or @; functions are written @IF(; conditions are joined with #AND# or #OR# and "
         "negated with #NOT#: @IF((1>0#AND#2>1),@TRUE,@FALSE)",
         "1"},
        // An argument that holds an operator as loose as #AND# keeps its own.
        {"=AND(0,1#OR#1)",
         "formulas begin with + or @; conditions are joined with #AND# or #OR# and negated with #NOT#: "
         "+(0#AND#(1#OR#1))",
         "0"},
        {"=NOT(1)",
         "formulas begin with + or @; conditions are joined with #AND# or #OR# and negated with #NOT#: "
         "+(#NOT#1)",
         "0"},
        {"#N/A", "the value NA is written @NA: @NA", "NA"},
        {"+1 + 2", "no spaces outside strings: +1+2", "3"},
        {"=SUM (1,2)", "formulas begin with + or @; functions are written @SUM(; no spaces outside strings: @SUM(1,2)",
         "3"},
        {"=\" a: b \"", "formulas begin with + or @: +\" a: b \"", " A: B "},
        // Not rewritten: the meaning would change, or the rewrite is no formula.
        {"+1 2", "no spaces outside strings", nullptr},
        {"=PMT(0.01,12,1000)", "formulas begin with + or @; functions are written @PMT(principal, rate, term)",
         nullptr},
        {"=VAR(1,2)", "formulas begin with + or @; functions are written @VAR(list, ...)", nullptr},
        {"+A1:A3", "ranges are written A1..A3", nullptr},
        {"=", "formulas begin with + or @", nullptr},
        // No habit, or a formula.
        {"abc", "(none)", nullptr},
        {"+1+", "(none)", nullptr},
        {"+1+1", "(none)", nullptr},
        {"@SUM(A1..A3)", "(none)", nullptr},
        {"+\"a b\"", "(none)", nullptr},
        {"", "(none)", nullptr},
    };
    Engine engine;
    for (const Case& c : cases) {
        const std::string hint = hint_of(engine.handle, c.text);
        EXPECT_EQ(hint, c.hint) << c.text;
        const std::string rewrite = rewrite_of(hint);
        // This checks both directions: a rewrite nobody expected fails just as a missing one does.
        EXPECT_EQ(rewrite.empty(), c.value == nullptr) << c.text;
        if (c.value != nullptr) {
            // Evaluating the rewrite catches one that compiles but means something else. For
            // =AND(0,1#OR#1) the value must be 0; without the inner parentheses 0#AND#1#OR#1 would
            // give 1.
            EXPECT_EQ(engine.calc(rewrite), c.value) << rewrite;
        }
        // The result codes stay what they are.
        if (hint != "(none)") {
            // A hint is advice only, so the text that earned it must still be refused with 19.
            // Texts without a hint are left out, since they include both good formulas (+1+1) and
            // bad ones (+1+).
            EXPECT_EQ(engine.calc(c.text), "#19") << c.text;
        }
    }
}

TEST(Hint, NationalSeparators) {
    Engine engine;
    const struct kalven_settings comma { ',', ';', '.', 1004, KALVEN_SORT_NUMBERS_LAST };
    ASSERT_EQ(kalven_set_settings(engine.handle, &comma), KALVEN_OK);
    const std::string hint = hint_of(engine.handle, "=SUM(1,5; 2)");
    // With a decimal comma, 1,5 is one number and the semicolon separates the arguments, so only
    // the space after it goes. The sum of 1,5 and 2 is then shown as 3,5.
    EXPECT_EQ(hint,
              "formulas begin with + or @; functions are written @SUM(; no spaces between arguments: @SUM(1,5;2)");
    EXPECT_EQ(engine.calc(rewrite_of(hint)), "3,5");
}

TEST(Hint, WhatGivesNone) {
    Engine engine;
    EXPECT_EQ(kalven_hint(engine.handle, nullptr), nullptr);
    EXPECT_EQ(kalven_hint(0, "=2*3"), nullptr);
    EXPECT_EQ(kalven_hint(0xFFFF, "=2*3"), nullptr);
    // The equals sign and 1024 digits make 1025 characters, which is past the limit. Removing one
    // digit leaves 1024, which still gets advice.
    std::string too_long = "=" + std::string(1024, '1');
    EXPECT_EQ(kalven_hint(engine.handle, too_long.c_str()), nullptr);
    too_long.pop_back();
    EXPECT_EQ(hint_of(engine.handle, too_long), "formulas begin with + or @");  // no rewrite: too long for one
}

// The text is the instance's: the same buffer, overwritten by its next hint
// only.
TEST(Hint, TheTextLivesInTheInstance) {
    Engine engine, other;
    const char* first = kalven_hint(engine.handle, "=2*3");
    ASSERT_NE(first, nullptr);
    // The characters are copied because the pointer alone could not show that the buffer had
    // changed: both sides of a later comparison would read the same memory.
    const std::string kept = first;
    EXPECT_NE(kalven_hint(other.handle, "SUM(1,2)"), first);
    EXPECT_EQ(engine.calc("+1+1"), "2");
    kalven_diagnosis d;
    EXPECT_EQ(kalven_diagnose(engine.handle, "=1", &d), KALVEN_NOT_A_FORMULA);
    // One side is a std::string, so this compares characters. Neither the other instance's hint
    // nor this instance's evaluation and failed diagnosis may have touched them.
    EXPECT_EQ(first, kept);
    // Two char pointers are compared by address here: the new hint must reuse the buffer, and the
    // next line then reads the new text through the old pointer.
    EXPECT_EQ(kalven_hint(engine.handle, "SUM(1,2)"), first);
    EXPECT_STREQ(first, "functions are written @SUM(: @SUM(1,2)");
}

// Texts made of the habits' pieces: a hint never fails, and every rewrite
// it offers is a formula.
TEST(Hint, EveryRewriteCompiles) {
    const std::vector<std::string> pieces = {"=",    "SUM(", "@SUM(", "AND(",  "NOT(", "PI()",  "TRUE",     "A1",
                                             ":",    "B2",   ",",     ";",     " ",    "(",     ")",        "1",
                                             "2.5",  "+",    "*",     "\"",    "x y",  "#N/A",  "AVERAGE(", "PMT(",
                                             "$C$3", "&",    ">",     "#AND#", "..",   "@PI()", "OR(",      "@"};
    // The seed is fixed and the standard defines the output of mt19937, so a failing text comes
    // back on every run. Taking the remainder keeps this true across libraries, which a standard
    // distribution would not.
    std::mt19937 random(2501);
    Engine engine;
    int rewrites = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // Each text has 1 to 10 pieces, drawn with repetition.
        const int n = 1 + static_cast<int>(random() % 10);
        for (int k = 0; k < n; ++k) text += pieces[random() % pieces.size()];
        const char* hint = kalven_hint(engine.handle, text.c_str());
        if (hint == nullptr) continue;
        const std::string rewrite = rewrite_of(hint);
        if (rewrite.empty()) continue;
        ++rewrites;
        kalven_diagnosis d;
        // Only compiling is asked of the rewrite; its value is checked for the fixed cases in
        // Habits.
        EXPECT_EQ(kalven_diagnose(engine.handle, rewrite.c_str(), &d), KALVEN_OK) << text << " -> " << rewrite;
    }
    // Texts without a rewrite are skipped above, so without this floor the test would pass even if
    // no rewrite were ever offered.
    EXPECT_GT(rewrites, 500);
}

TEST(Hint, InCpp) {
    kalven::Engine engine;
    EXPECT_EQ(engine.hint("=2*3"), "formulas begin with + or @: +2*3");
    EXPECT_EQ(engine.hint("+2*3"), std::nullopt);
    // The length of 6 keeps the null character and the x in the string. Without it the string
    // would end at "=2*3", which does have a hint.
    EXPECT_EQ(engine.hint(std::string("=2*3\0x", 6)), std::nullopt);
    try {
        engine.evaluate("@SUM(1, 2)");
        ADD_FAILURE() << "no exception";
    } catch (const kalven::CompileError& e) {
        // Offsets count from 0: "@SUM(1," fills 0 to 6, so the space is at 7.
        EXPECT_EQ(e.offset(), 7u);
        EXPECT_EQ(e.reason(), "unexpected character");
        EXPECT_EQ(e.hint(), "no spaces between arguments: @SUM(1,2)");
    }
    try {
        engine.check("+1+");
        ADD_FAILURE() << "no exception";
    } catch (const kalven::CompileError& e) {
        // The exception reports a missing hint as an empty string, where Engine::hint returns
        // nullopt.
        EXPECT_EQ(e.hint(), "");
    }
    try {
        engine.bytecode("=AVERAGE(1,2)");
        ADD_FAILURE() << "no exception";
    } catch (const kalven::CompileError& e) {
        EXPECT_EQ(e.hint(), "formulas begin with + or @; functions are written @AVG(: @AVG(1,2)");
    }
    // Unlike evaluate, check and bytecode above, calc reports the refusal as a code and does not
    // throw.
    EXPECT_EQ(engine.calc("=2*3").code, kalven::result_not_a_formula);
    kalven::Engine none(std::move(engine));
    // The moved-from engine must still answer, with no hint, although the same text had one before
    // the move.
    EXPECT_EQ(engine.hint("=2*3"), std::nullopt);
}

}  // namespace

// kalven_evaluate: the kind, the number and the text of a formula's value,
// never a write to the caller's text.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "support.h"

namespace {

using kalven::testing::bits_of;
using kalven::testing::Engine;

// One formula with the complete value it must give. A kind other than number still lists a number,
// 0, so the test also pins what the unused field holds.
struct ValueCase {
    const char* formula;
    kalven_kind kind;
    // Bits are compared rather than doubles, which shows a difference in the last place and tells
    // 0 from -0. 0.1+0.2 must end in ...3334 although its text rounds to 0.3.
    std::uint64_t bits;  // of number
    const char* text;
};

TEST(TypedResults, KindNumberAndText) {
    // The bits can be checked by hand: 0x4004 followed by zeros has exponent 1 and fraction 0.25,
    // so it is 1.25 * 2 = 2.5. The string "1" must keep the kind string although its text looks
    // like a number, and the empty string must not turn into NA.
    constexpr ValueCase cases[] = {
        {"+10/4", KALVEN_NUMBER, 0x4004'0000'0000'0000, "2.5"},
        {"@SUM(2,3)*1.5", KALVEN_NUMBER, 0x401E'0000'0000'0000, "7.5"},
        {"1/3", KALVEN_NUMBER, 0x3FD5'5555'5555'5555, "0.3333333333"},
        {"0.1+0.2", KALVEN_NUMBER, 0x3FD3'3333'3333'3334, "0.3"},
        {"-1.5", KALVEN_NUMBER, 0xBFF8'0000'0000'0000, "-1.5"},
        {"32767", KALVEN_NUMBER, 0x40DF'FFC0'0000'0000, "32767"},
        {"@PMT(1000,0.01,12)", KALVEN_NUMBER, 0x4056'3652'8DBF'AC53, "88.848788678"},
        // 2^53 + 1 lies halfway between two doubles: ties go away from zero
        // (to 2^53 + 2), where the hardware's ties-to-even would give 2^53.
        {"9007199254740993", KALVEN_NUMBER, 0x4340'0000'0000'0001, "9.0071993E+15"},
        {"-9007199254740993", KALVEN_NUMBER, 0xC340'0000'0000'0001, "-9.0071993E+15"},
        // A number the general style cannot show is still a number.
        {"1E99*10", KALVEN_NUMBER, 0x54B2'49AD'2594'C37D, "********"},
        {"+\"ab\"&\"c\"", KALVEN_STRING, 0, "ABC"},
        {"+\"\"", KALVEN_STRING, 0, ""},
        {"+\"1\"", KALVEN_STRING, 0, "1"},
        {"@NA", KALVEN_NA, 0, "NA"},
        {"+A1", KALVEN_NA, 0, "NA"},
        {"@ERR", KALVEN_ERR, 0, "ERR"},
        {"7/0", KALVEN_ERR, 0, "ERR"},
    };
    Engine e;
    ASSERT_EQ(e.created, 0);
    for (const ValueCase& c : cases) {
        // Not initialized, so the kind, number and text checked below all have to be written by
        // the call, the zero number of a string or an error included.
        kalven_value v;
        ASSERT_EQ(kalven_evaluate(e.handle, c.formula, &v), KALVEN_OK) << c.formula;
        EXPECT_EQ(v.kind, c.kind) << c.formula;
        EXPECT_EQ(bits_of(v.number), c.bits) << c.formula;
        EXPECT_STREQ(v.text, c.text) << c.formula;
        // The same engine evaluates the formula again through the helper, and that text must agree
        // with the typed one.
        EXPECT_EQ(e.calc(c.formula), c.text) << c.formula;
    }
}

// A literal's number is the packed double the compiler stored for it.
TEST(TypedResults, NumberIsTheStoredDouble) {
    Engine e;
    for (const char* literal : {"0.1", "123456.789", "1E-99", "1.7976931348623157E+99", "65536.5", "2.5E-10"}) {
        std::uint8_t code[KALVEN_BYTECODE_SIZE];
        std::size_t length = 0;
        ASSERT_EQ(kalven_bytecode(e.handle, literal, code, sizeof code, &length), KALVEN_OK) << literal;
        // Must hold before the copy below: only with this length are bytes 1 to 8 known to be the
        // packed double.
        ASSERT_EQ(length, 10u) << literal;  // 00, eight bytes, 03
        std::uint64_t stored;
        // Copied because the double starts at an odd offset in the buffer, where reading it
        // through a cast pointer would not be valid C++.
        std::memcpy(&stored, code + 1, sizeof stored);
        kalven_value v;
        ASSERT_EQ(kalven_evaluate(e.handle, literal, &v), KALVEN_OK);
        EXPECT_EQ(bits_of(v.number), stored) << literal;
    }
}

// Every formula of the benchmark corpus gives what CE16CALCNOW gives.
TEST(TypedResults, SameCodesAndTextsAsTheOriginalEntry) {
    std::ifstream corpus(KALVEN_BENCH_CORPUS);
    ASSERT_TRUE(corpus);
    // One engine for each entry point, so that neither call can see state the other left behind.
    Engine a, b;
    std::string line;
    int compared = 0;
    while (std::getline(corpus, line)) {
        // The formula is what stands before the first tab. Without a tab, find gives npos and
        // substr keeps the whole line.
        const std::string formula = line.substr(0, line.find('\t'));
        // Each formula is tried in three forms: 1+2 also becomes 1+2) and @SUM(1+2,A1..B2). Return
        // codes are compared for all three, so failures have to agree as well as values.
        for (const std::string& text : {formula, formula + ")", "@SUM(" + formula + ",A1..B2)"}) {
            // CE16CALCNOW takes a writable text. It gets a copy so that the second engine still
            // reads the text as it was built.
            std::string copy = text;
            char result[KALVEN_RESULT_SIZE];
            const std::uint16_t expected = CE16CALCNOW(a.handle, copy.data(), result);
            kalven_value v;
            ASSERT_EQ(kalven_evaluate(b.handle, text.c_str(), &v), expected) << text;
            // A failed call leaves v unwritten, so its text may be read only after success.
            if (expected == KALVEN_OK) {
                EXPECT_STREQ(v.text, result) << text;
            }
            ++compared;
        }
    }
    // Keeps an empty or very short corpus from passing unnoticed. Three comparisons a line means
    // at least 34 lines.
    EXPECT_GT(compared, 100);
}

TEST(TypedResults, CallersTextStaysAsItWas) {
    Engine e;
    // Lower case in a string and in a function name: the result comes out in capitals, so
    // upper-casing has to happen somewhere other than in this text.
    const std::string lower = "+\"abc\"&@if(1,\"d\",0)";
    std::string text = lower;
    kalven_value v;
    ASSERT_EQ(kalven_evaluate(e.handle, text.c_str(), &v), KALVEN_OK);
    EXPECT_STREQ(v.text, "ABCD");
    EXPECT_EQ(text, lower);
}

// A text in read-only memory, its terminator the last byte before a page no
// access reaches.
TEST(TypedResults, ReadOnlyText) {
    const long page = sysconf(_SC_PAGESIZE);
    auto* pages =
        static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    constexpr char formula[] = "@sum(2,3)*1.5";
    // sizeof counts the terminator: 13 characters and a zero take 14 bytes, so the text starts at
    // page - 14 and its zero is byte page - 1. Eight bytes read from text + 8 would already reach
    // two bytes into the second page.
    char* text = pages + page - sizeof formula;
    std::memcpy(text, formula, sizeof formula);
    // Protection comes after the copy, which needs the page writable. From here on a write to the
    // text, or a read past its terminator, stops the test program with a fault, so no separate
    // check is needed.
    ASSERT_EQ(mprotect(pages, page, PROT_READ), 0);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);

    Engine e;
    kalven_value v;
    EXPECT_EQ(kalven_evaluate(e.handle, text, &v), KALVEN_OK);
    EXPECT_STREQ(v.text, "7.5");
    kalven_diagnosis d;
    // Diagnosis and compilation receive the same protected text, so they are held to the same rule
    // as evaluation.
    EXPECT_EQ(kalven_diagnose(e.handle, text, &d), KALVEN_OK);
    std::uint8_t code[KALVEN_BYTECODE_SIZE];
    std::size_t length = 0;
    EXPECT_EQ(kalven_bytecode(e.handle, text, code, sizeof code, &length), KALVEN_OK);
    EXPECT_EQ(kalven_evaluate(e.handle, "+10/4", &v), KALVEN_OK);  // a string literal
    EXPECT_STREQ(v.text, "2.5");
    munmap(pages, 2 * page);
}

TEST(TypedResults, FailureLeavesTheValueUnwritten) {
    Engine e;
    kalven::testing::MessageCapture quiet;
    // Only 125 characters, far shorter than the 243 of the overlong text, so it is the nesting
    // that makes this one fail, with a code of its own.
    const std::string deep = std::string(124, '(') + "1";
    for (const std::string& text : {std::string("abc"), std::string(""), "+" + std::string(242, '1'), deep}) {
        kalven_value v;
        // A known pattern over the whole struct, so that even a partial write, such as a cleared
        // kind or an emptied text, shows up in the byte loop below.
        std::memset(&v, 0x5A, sizeof v);
        const std::uint16_t code = kalven_evaluate(e.handle, text.c_str(), &v);
        EXPECT_EQ(code, text == deep ? KALVEN_ERROR_OPERATOR_STACK_FULL : KALVEN_NOT_A_FORMULA) << text;
        for (std::size_t i = 0; i < sizeof v; ++i) ASSERT_EQ(reinterpret_cast<unsigned char*>(&v)[i], 0x5A) << text;
    }
}

}  // namespace

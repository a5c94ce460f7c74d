#include "collect/platform/common/system_code_page.h"

#include <gtest/gtest.h>

namespace gathra {
namespace {

struct CodePageCase {
    const char* name;
    const char* code_page;
    std::string utf8;
    std::string text;  // in the code page
};

void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.name; }

const CodePageCase code_page_cases[] = {
    {"AsciiUnchanged", "IBM850", "Pictor - TALK.PRE", "Pictor - TALK.PRE"},
    {"Latin1Umlaut", "ISO-8859-1",
     "B\xC3\xBC"
     "cher",
     "B\xFC"
     "cher"},
    {"Cp850Umlaut", "IBM850",
     "B\xC3\xBC"
     "cher",
     "B\x81"
     "cher"},
    {"Utf8Kept", "UTF-8",
     "B\xC3\xBC"
     "cher \xE2\x86\x92",
     "B\xC3\xBC"
     "cher \xE2\x86\x92"},
};

class CodePageTest : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageTest, RoundTrip) {
    const CodePageCase& c = GetParam();
    EXPECT_EQ(utf8_to_code_page(c.utf8, c.code_page), c.text);
    EXPECT_EQ(code_page_to_utf8(c.text, c.code_page), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(CodePages, CodePageTest, ::testing::ValuesIn(code_page_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A window name the code page cannot hold never matches a title by
// accident: each missing character becomes the substitute, each byte that
// is no UTF-8 too.
TEST(CodePageTest, MissingCharactersBecomeTheSubstitute) {
    EXPECT_EQ(utf8_to_code_page("a\xE2\x86\x92"
                                "b",
                                "ISO-8859-1"),
              "a\x1A"
              "b");
    EXPECT_EQ(utf8_to_code_page("\xF0\x9F\x93\x8A chart", "IBM850"), "\x1A chart");
    EXPECT_EQ(utf8_to_code_page("a\xFF"
                                "b",
                                "ISO-8859-1"),
              "a\x1A"
              "b");
}

TEST(CodePageTest, TheCLocaleSpeaksUtf8) { EXPECT_EQ(system_code_page(), "UTF-8"); }

}  // namespace
}  // namespace gathra

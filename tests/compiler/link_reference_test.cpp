// Link references: the file name rules, their internal errors, and the
// failure that follows because the engine cannot open other files.
#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.h"
#include "compiler_support.h"
#include "support.h"

namespace kalven::testing {
namespace {

// The internal error a text raises, 0 when it compiles or fails without one.
std::uint16_t raised(Instance& in, const std::string& text, std::string* result = nullptr) {
    MessageCapture quiet;
    try {
        const std::string r = compiled(in, text.c_str());
        if (result) *result = r;
        return 0;
    } catch (const FatalError& e) {
        return e.number;
    }
}

std::string link_to(const std::string& name) { return "+<<" + name + ">>A1"; }

struct NameCase {
    const char* label;  // short, for the test's name
    std::string name;
    std::uint16_t error;
    std::string stored;  // the name in the linked-file entry when no error
    std::uint8_t absolute;
};

// The label names the test: the names themselves run to 127 characters.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class LinkFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(LinkFileName, ErrorOrStoredName) {
    const NameCase& c = GetParam();
    Instance& in = compiler_instance();
    std::string result;
    EXPECT_EQ(raised(in, link_to(c.name), &result), c.error);
    if (c.error != 0) return;
    // Without file access every link fails once its name has been read.
    EXPECT_EQ(result, "fails");
    const LinkedFileEntry& entry = in.compiler.link.linked_file_entry;
    EXPECT_EQ(entry.name, c.stored);
    EXPECT_EQ(entry.name_length, c.stored.size() + 1);
    EXPECT_EQ(entry.absolute, c.absolute);
}

const NameCase name_cases[] = {
    {"plain", "BUDGET", 0, "BUDGET.PLQ", 0},
    {"own_extension", "budget.wk1", 0, "BUDGET.WK1", 0},
    {"full_stops_inside", "A.B.LONGER", 0, "A.B.LONGER.PLQ", 0},
    {"empty_extension", "FILE.", 0, "FILE.", 0},
    {"root_backslash", "C:\\DATA\\X", 0, "C:\\DATA\\X.PLQ", 0xFF},
    {"root_slash", "c:/data/x", 0, "C:/DATA/X.PLQ", 0xFF},
    {"drive_relative", "C:X", 0, "C:X.PLQ", 0},
    {"digit_drive", "1:X", error::link_drive, "", 0},
    {"colon_first", ":X", 0, ":X.PLQ", 0},
    {"longest_without_extension", std::string(122, 'N'), 0, std::string(122, 'N') + ".PLQ",
     0},  // 126 with the extension
    {"too_long_with_extension", std::string(123, 'N'), error::link_name_too_long, "", 0},
    {"too_long", std::string(126, 'N'), error::link_name_too_long, "", 0},
    {"longest_with_own_extension", std::string(122, 'N') + ".ABC", 0, std::string(122, 'N') + ".ABC",
     0},  // 126 with its own
    {"too_long_with_own_extension", std::string(123, 'N') + ".ABC", error::link_name_too_long, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Names, LinkFileName, ::testing::ValuesIn(name_cases));

TEST(LinkReference, MalformedTextsFailWithoutError) {
    for (const char* text : {"+<<>>A1", "+<<BUDGET", "+<<BUDGET>A1", "+<<", "+<<1:X", "++<<BUDGET>>"}) {
        Instance& in = compiler_instance();
        std::string result;
        EXPECT_EQ(raised(in, text, &result), 0) << text;
        EXPECT_EQ(result, "fails") << text;
    }
}

TEST(LinkReference, OnlyAtTheStartOfTheText) {
    Instance& in = compiler_instance();
    std::string result;
    EXPECT_EQ(raised(in, "1+<<X>>A1", &result), 0);
    EXPECT_EQ(result, "fails");
}

}  // namespace
}  // namespace kalven::testing

#include <gtest/gtest.h>

#include "evaluator/collation.h"
#include "resources/collation_tables.h"

namespace kalven {
namespace {

std::int16_t entry(std::uint16_t id, std::uint8_t byte) {
    const auto table = collation_table(id);
    // Entries are stored low byte first and are signed: bytes FE FF join to 0xFFFE, which the cast
    // turns into -2. Without the cast it would read as 65534.
    return static_cast<std::int16_t>(table[2 * byte] | (table[2 * byte + 1] << 8));
}

TEST(CollationResources, ThreeResourcesOf1056BytesWithTheirHeader) {
    for (std::uint16_t id : {200, 201, 202}) {
        const auto resource = find_collation_resource(256, id);
        ASSERT_EQ(resource.size(), 1056u) << id;
        EXPECT_EQ(resource[0], 'M');
        EXPECT_EQ(resource[1], 'Z');
        // The replacement area: eight records of two bytes, a zero, a fourth byte.
        const char expected[] = "Ae\0\1ae\0\1OE\0\2Oe\0\2oe\0\2ss\0\3Ue\0\4ue\0\4";
        // The first 512 is the header and the second is 256 entries of two bytes. The 32
        // replacement bytes after them end the resource at 1056.
        for (int i = 0; i < 32; ++i) EXPECT_EQ(resource[512 + 512 + i], static_cast<std::uint8_t>(expected[i])) << i;
    }
    // The lookup itself has no fallback: an unknown id, or a known id under another first
    // argument, gives an empty result.
    EXPECT_TRUE(find_collation_resource(256, 203).empty());
    EXPECT_TRUE(find_collation_resource(6, 200).empty());
}

struct EntryCase {
    std::uint16_t table;
    std::uint8_t byte;
    // A positive value leads to a record of four bytes: 532 is 512 + 5 * 4, the sixth record,
    // "ss", so 0xDF sorts as those two letters.
    std::int16_t entry;
};

// Spot checks of each weight run, the replacements and the end mark.
constexpr EntryCase entries[] = {
    {200, 0x00, -32768}, {200, 0x01, -211}, {200, 0x20, -1},   {200, 0x21, -142}, {200, 0x2B, -152},
    {200, 0x2C, -1},     {200, 0x2D, -154}, {200, 0x30, -132}, {200, 0x39, -141}, {200, 0x40, -163},
    {200, 0x41, -2},     {200, 0x4E, -15},  {200, 0x4F, -116}, {200, 0x5A, -127}, {200, 0x60, -169},
    {200, 0x61, -2},     {200, 0x7A, -127}, {200, 0x7E, -173}, {200, 0x7F, -211}, {200, 0x84, -178},
    {200, 0x85, -212},   {200, 0x94, -178}, {200, 0x95, -10},  {200, 0x98, -181}, {200, 0x99, -210},
    {200, 0x9A, -1},     {200, 0x9B, -182}, {200, 0x9F, -212}, {200, 0xA0, -183}, {200, 0xA1, -142},
    {200, 0xB1, -199},   {200, 0xB3, -135}, {200, 0xB8, -204}, {200, 0xB9, -133}, {200, 0xBE, -209},
    {200, 0xBF, -162},   {200, 0xC3, -2},   {200, 0xC4, 512},  {200, 0xC5, -130}, {200, 0xC6, -128},
    {200, 0xC7, -4},     {200, 0xCB, -6},   {200, 0xCF, -10},  {200, 0xD0, -5},   {200, 0xD1, -115},
    {200, 0xD2, -116},   {200, 0xD5, -116}, {200, 0xD6, 524},  {200, 0xD7, 520},  {200, 0xD8, -129},
    {200, 0xDB, -122},   {200, 0xDC, 536},  {200, 0xDD, -126}, {200, 0xDE, -131}, {200, 0xDF, 532},
    {200, 0xE0, -2},     {200, 0xE4, 516},  {200, 0xE5, -130}, {200, 0xF1, -115}, {200, 0xF6, 528},
    {200, 0xF7, 528},    {200, 0xFC, 540},  {200, 0xFE, -131}, {200, 0xFF, -212}, {201, 0x30, -2},
    {201, 0x39, -11},    {201, 0x41, -12},  {201, 0x5A, -137}, {201, 0xC5, -140}, {201, 0x20, -1},
    {201, 0x21, -142},   {201, 0xB2, -4},   {201, 0xFF, -212}, {201, 0xC4, 512},  {202, 0x00, -32768},
    {202, 0x01, -1},     {202, 0x41, -65},  {202, 0x61, -97},  {202, 0xF3, -243}, {202, 0xF4, -245},
    {202, 0xF5, -246},   {202, 0xFF, -255}, {202, 0xDF, 532},  {202, 0xF7, 528},
};

TEST(CollationResources, WeightsFollowTheRules) {
    for (const EntryCase& c : entries) {
        EXPECT_EQ(entry(c.table, c.byte), c.entry) << c.table << " byte " << int{c.byte};
    }
}

TEST(CollationResources, AnUnknownIdFallsBackToNumbersLast) {
    // Comparing the addresses proves that the fallback is table 200 itself and not merely one with
    // equal content.
    EXPECT_EQ(collation_table(0).data(), collation_table(200).data());
    // 512 bytes of entries and 32 of replacements; the header is not part of the table.
    EXPECT_EQ(collation_table(999).size(), 544u);
}

struct CollateCase {
    std::uint16_t table;
    const char* left;
    const char* right;
    // Exactly -1, 0 or 1, since the test compares for equality and not just for the sign.
    int order;
};

// Table 200 puts 9 (-141) after A (-2), while table 201 puts 9 (-11) before A (-12). Space and
// comma both weigh -1 in table 200, so "A B" equals "A,B". The literal "\xC4" "B" is split because
// a hex escape would take the B as another digit.
const CollateCase collations[] = {
    {200, "A", "a", 0},
    {201, "A", "a", 0},
    {202, "A", "a", -1},
    {200, "ABC", "abc", 0},
    {200, "b", "a", 1},
    {200, "abc", "abcd", -1},
    {200, "abcd", "abc", 1},
    {200, "", "", 0},
    {200, "", "A", -1},
    {200, "9", "A", 1},
    {201, "9", "A", -1},
    {202, "9", "A", -1},
    {200, "A B", "A,B", 0},
    {202, "A B", "A,B", -1},
    {200, "\xC4", "AE", 0},
    {201, "\xC4", "ae", 0},
    {202, "\xC4", "Ae", 0},
    {200, "\xDF", "SS", 0},
    {200,
     "\xC4"
     "B",
     "AEB", 0},
    {200, "\xC4", "A", 1},
    {200, "\xC4", "AEA", -1},
    {200, "\xF7X", "OEX", 0},
    {200, "N", "\xD1", -1},
    {200, "\xD1", "O", -1},
    {200, "\xC0", "A", 0},
    {202, "\xC0", "A", 1},
    {200, "Z", "0", -1},
};

TEST(Collation, OrdersStringsByWeights) {
    for (const CollateCase& c : collations) {
        EXPECT_EQ(collate(collation_table(c.table), c.left, c.right), c.order)
            << c.table << ": \"" << c.left << "\" against \"" << c.right << "\"";
    }
}

struct PatternCase {
    std::uint16_t table;
    const char* pattern;
    const char* text;
    bool matches;
};

constexpr PatternCase patterns[] = {
    {200, "ABC", "abc", true},
    {202, "ABC", "abc", false},
    {200, "ABC", "ABCD", false},
    {200, "ABCD", "ABC", false},
    {200, "", "", true},
    {200, "", "A", false},
    {200, "?", "", false},
    {200, "?", "x", true},
    {200, "?", "xy", false},
    {200, "A?C", "abc", true},
    {200, "A?C", "ac", false},
    {200, "??",
     "\xC4"
     "b",
     true},                  // one character each, whatever it weighs
    {200, "A*", "A", true},  // the rest may be nothing
    {200, "A*", "abcdef", true},
    {200, "A*", "BA", false},
    {200, "*", "", true},
    {200, "*A", "*a", true},  // "*" inside a pattern is itself
    {200, "*A", "BA", false},
    {200, "A*B", "A*B", true},
    {200, "AE", "\xC4", true},  // the replacement's weights
    {200, "A", "\xC4", false},
    {200,
     "\xC4"
     "?",
     "aex", true},
    {200, "?E", "\xC4", false},  // "?" takes the whole byte
    {200, "SS*",
     "\xDF"
     "e",
     true},
    {200, "A B", "a,b", true},  // blank and comma weigh alike
};

TEST(Collation, MatchesPatterns) {
    for (const PatternCase& c : patterns) {
        EXPECT_EQ(matches_pattern(collation_table(c.table), c.pattern, c.text), c.matches)
            << c.table << ": \"" << c.pattern << "\" against \"" << c.text << "\"";
    }
    // Without "?" and a final "*", a match is collation equality.
    for (const CollateCase& c : collations) {
        EXPECT_EQ(matches_pattern(collation_table(c.table), c.left, c.right), c.order == 0)
            << c.table << ": \"" << c.left << "\" against \"" << c.right << "\"";
    }
}

}  // namespace
}  // namespace kalven

// The function table and the names loaded from the string table.
#include <gtest/gtest.h>

#include <algorithm>

#include "compiler/function_table.h"
#include "compiler_support.h"

namespace kalven::testing {
namespace {

int count_descriptors(std::uint8_t descriptor) {
    return static_cast<int>(std::count_if(function_table.begin(), function_table.end(),
                                          [&](const FunctionEntry& e) { return e.descriptor == descriptor; }));
}

TEST(FunctionTable, DescriptorsByKind) {
    EXPECT_EQ(count_descriptors(0x00), 7);
    EXPECT_EQ(count_descriptors(0x7F), 1);
    EXPECT_EQ(count_descriptors(0xFF), 8);
    EXPECT_EQ(function_table[function_index(0x30)].descriptor, 0x7F);  // "@CHOOSE("
    EXPECT_EQ(function_table[function_index(0x72)].descriptor, 0xFF);
    EXPECT_EQ(function_table[function_index(0x6C)].descriptor, 0x82);  // "@CELL("
    EXPECT_EQ(function_table[function_index(0x79)].descriptor, 0x04);  // "@DDB("
}

TEST(FunctionTable, OnlyCode72HasNoName) {
    for (int i = 0; i < function_count; ++i) {
        EXPECT_EQ(function_table[i].has_name, i != function_index(0x72)) << i;
    }
}

TEST(FunctionTable, AddInCodesTakeAnyArgumentsAndRanges) {
    EXPECT_EQ(expected_arguments(0x9C), any_arguments);
    EXPECT_TRUE(accepts_ranges(0xFD));
    EXPECT_FALSE(accepts_ranges(0x21));
    EXPECT_EQ(expected_arguments(0x3B), 3);
}

TEST(CompilerNames, LoadedIntoTheirSlots) {
    Instance& in = compiler_instance();
    EXPECT_STREQ(in.compiler.operator_words[0], "#AND#");
    EXPECT_STREQ(in.compiler.operator_words[1], "#OR#");
    EXPECT_STREQ(in.compiler.operator_words[2], "#NOT#");
    EXPECT_STREQ(in.compiler.function_names[0], "@NA");
    EXPECT_STREQ(in.compiler.function_names[function_index(0x2A)], "@ATAN2(");
    EXPECT_STREQ(in.compiler.function_names[function_index(0x4F)], "@CELLPOINTER(");
    EXPECT_STREQ(in.compiler.function_names[function_index(0x72)], "");
    EXPECT_STREQ(in.compiler.function_names[function_index(0x79)], "@DDB(");
}

TEST(CompilerNames, WithoutNamesNothingCompilesToAFunction) {
    Instance& in = compiler_instance();
    std::memset(in.compiler.function_names, 0, sizeof in.compiler.function_names);
    std::memset(in.compiler.operator_words, 0, sizeof in.compiler.operator_words);
    EXPECT_EQ(compiled(in, "@SUM(1)"), "fails");
    EXPECT_EQ(compiled(in, "1#AND#1"), "fails");
    EXPECT_EQ(compiled(in, "@TODAY"), "37 22 03");
}

}  // namespace
}  // namespace kalven::testing

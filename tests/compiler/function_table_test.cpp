// The function list, the function table built from it, and the names loaded
// from the string table.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "base/functions.h"
#include "compiler/function_table.h"
#include "compiler_support.h"
#include "evaluator/interpreter.h"
#include "evaluator/stack.h"
#include "support.h"

namespace kalven::testing {
namespace {

// Holds the function list, the table built from it and the loaded names to written expectations.
// Codes become table and slot indexes through function_index, so a row out of place shows up as a
// wrong descriptor or name. The later tests go from the list outward: each row with a name slot is
// turned into a call, compiled and evaluated, and its name is looked for in the README's table.
// The compiling tests work on a data block that must be set up first, and evaluation reads the
// bytecode the preceding compilation left there.
int count_descriptors(std::uint8_t descriptor) {
    return static_cast<int>(std::count_if(function_table.begin(), function_table.end(),
                                          [&](const FunctionEntry& e) { return e.descriptor == descriptor; }));
}

TEST(FunctionTable, DescriptorsByKind) {
    EXPECT_EQ(count_descriptors(0x00), 7);
    EXPECT_EQ(count_descriptors(0x7F), 1);
    EXPECT_EQ(count_descriptors(0xFF), 8);
    // With the count of one above, this makes fn::choose the sole entry that takes any number of
    // arguments but no ranges.
    EXPECT_EQ(function_table[function_index(fn::choose)].descriptor, 0x7F);
    EXPECT_EQ(function_table[function_index(fn::app)].descriptor, 0xFF);
    EXPECT_EQ(function_table[function_index(fn::cell)].descriptor, 0x82);
    EXPECT_EQ(function_table[function_index(fn::ddb)].descriptor, 0x04);
}

// The argument descriptors that stored bytecode relies on, by name: the
// count (0x7F: any, with a count byte) and 0x80 when ranges are allowed.
struct DescriptorGroup {
    // The two parts combine: 0x82 is 0x80 + 2, two arguments with ranges allowed, and 0xFF is 0x80
    // + 0x7F, any number with ranges.
    std::uint8_t descriptor;
    // Separated by blanks and spelled exactly as in the function list, so a name that takes
    // arguments keeps its "(".
    const char* names;
};

constexpr DescriptorGroup descriptor_groups[] = {
    {0x00, "@NA @ERR @PI @FALSE @TRUE @RAND @NOW"},
    {0x01,
     "@ABS( @INT( @SQRT( @LOG( @LN( @SIN( @COS( @TAN( @ATAN( @ASIN( @ACOS( @EXP( @ISNA( @ISERR( @DAY( @MONTH( "
     "@YEAR( @HOUR( @MINUTE( @SECOND( @ISNUMBER( @ISSTRING( @LENGTH( @VALUE( @CHAR( @CODE( @DATEVALUE( "
     "@TIMEVALUE( @CELLPOINTER( @UPPER( @LOWER( @PROPER( @TRIM( @CLEAN("},
    {0x02, "@ATAN2( @MOD( @ROUND( @STRING( @REPEAT( @LEFT( @RIGHT( @EXACT("},
    {0x03, "@DATE( @PMT( @PV( @FV( @IF( @TIME( @MID( @FIND( @RATE( @TERM( @CTERM( @SLN("},
    {0x04, "@REPLACE( @SYD( @DDB("},
    {0x7F, "@CHOOSE("},
    {0xFF, "@SUM( @AVG( @COUNT( @MIN( @MAX( @VAR( @STD( @APP("},
    {0x81, "@COLS( @ROWS( @S( @N( @@("},
    {0x82, "@NPV( @IRR( @CELL("},
    {0x83, "@VLOOKUP( @HLOOKUP( @DSUM( @DAVG( @DCOUNT( @DMIN( @DMAX( @DVAR( @DSTD( @INDEX("},
};

TEST(FunctionTable, EveryDescriptorAsStoredBytecodeHasIt) {
    std::set<std::string> listed;
    for (const DescriptorGroup& g : descriptor_groups) {
        std::istringstream names(g.names);
        for (std::string name; names >> name;) {
            EXPECT_TRUE(listed.insert(name).second) << name << " listed twice";
            const auto row = std::find_if(functions.begin(), functions.end(),
                                          [&](const FunctionDefinition& f) { return f.name == name; });
            // Must be an ASSERT: for an unknown name, row is the end iterator and the next line
            // would dereference it.
            ASSERT_NE(row, functions.end()) << name;
            EXPECT_EQ(function_table[function_index(row->code)].descriptor, g.descriptor) << name;
        }
    }
    // Each listed name is distinct and was found in the list, so equal sizes mean that no function
    // was left out of the groups.
    EXPECT_EQ(listed.size(), functions.size()) << "every function listed";
}

TEST(FunctionTable, OnlyCode72HasNoName) {
    for (int i = 0; i < function_count; ++i) {
        // The expected value is false for the index of fn::app and true for every other index.
        EXPECT_EQ(function_table[i].has_name, i != function_index(fn::app)) << i;
    }
}

TEST(FunctionTable, AddInCodesTakeAnyArgumentsAndRanges) {
    EXPECT_EQ(expected_arguments(0x9C), any_arguments);
    EXPECT_TRUE(accepts_ranges(0xFD));
    EXPECT_FALSE(accepts_ranges(fn::abs));
    EXPECT_EQ(expected_arguments(fn::if_), 3);
}

TEST(CompilerNames, LoadedIntoTheirSlots) {
    Instance& in = compiler_instance();
    EXPECT_STREQ(in.compiler.operator_words[0], "#AND#");
    EXPECT_STREQ(in.compiler.operator_words[1], "#OR#");
    EXPECT_STREQ(in.compiler.operator_words[2], "#NOT#");
    EXPECT_STREQ(in.compiler.function_names[0], "@NA");
    EXPECT_STREQ(in.compiler.function_names[function_index(fn::atan2)], "@ATAN2(");
    EXPECT_STREQ(in.compiler.function_names[function_index(fn::cellpointer)], "@CELLPOINTER(");
    // Slots are indexed by code, so a code without a name keeps its slot, and the slot is empty.
    EXPECT_STREQ(in.compiler.function_names[function_index(fn::app)], "");
    EXPECT_STREQ(in.compiler.function_names[function_index(fn::ddb)], "@DDB(");
}

TEST(CompilerNames, WithoutNamesNothingCompilesToAFunction) {
    Instance& in = compiler_instance();
    // Has to follow compiler_instance, which loads the names again on each call.
    std::memset(in.compiler.function_names, 0, sizeof in.compiler.function_names);
    std::memset(in.compiler.operator_words, 0, sizeof in.compiler.operator_words);
    EXPECT_EQ(compiled(in, "@SUM(1)"), "fails");
    EXPECT_EQ(compiled(in, "1#AND#1"), "fails");
    // Still compiles with every slot cleared, so this name does not depend on the loaded function
    // names.
    EXPECT_EQ(compiled(in, "@TODAY"), "37 22 03");
}

// --- every function, compiled and run ----------------------------------------

// A call of the function with 1 for each argument (two for a function with a
// count byte), as the formula text and as the bytecode it must compile to.
struct Call {
    std::string text;
    std::string bytecode;
};

// Arguments come before the function code in the bytecode. @SUM( gives the text "@SUM(1,1)" and
// the bytes 05 01 00 twice, the code, the count byte 02 and the final 03; @PI has no arguments and
// gives only its code and 03.
Call call_of(const FunctionDefinition& f) {
    Call c{std::string(f.name), ""};
    const int arguments = f.takes_count_byte() ? 2 : f.argument_count();
    for (int i = 0; i < arguments; ++i) {
        // The name already ends in "(", so only the second and later arguments need a separator,
        // the comma that compiler_instance sets by default.
        c.text += i ? ",1" : "1";
        c.bytecode += "05 01 00 ";
    }
    // A name without arguments has no "(" to close.
    if (arguments > 0) c.text += ")";
    const std::uint8_t code = f.code;
    c.bytecode += hex(&code, 1);
    if (f.takes_count_byte()) c.bytecode += " 02";
    c.bytecode += " 03";
    return c;
}

TEST(FunctionList, EveryNamedCodeCompilesWithItsArgumentsAndLeavesOneValue) {
    for (const FunctionDefinition& f : functions) {
        // A function without a name slot cannot be written in a formula, so there is no text to
        // compile.
        if (!f.has_name_slot) continue;
        const Call c = call_of(f);
        SCOPED_TRACE(c.text);
        Instance& in = fresh_instance();
        EXPECT_EQ(compiled(in, c.text.c_str()), c.bytecode);
        // Emptied first, so that the depth checked below counts only what this call leaves. The
        // value itself is not checked.
        reset_stack(in);
        evaluate(in, in.bytecode, 0, 0);
        EXPECT_EQ(stack_depth(in), 1);
    }
}

TEST(FunctionList, PublicRowsDescribeEveryFunction) {
    for (int i = 0; i < function_count; ++i) {
        const FunctionDefinition& f = function_row(i);
        SCOPED_TRACE(std::string(f.name));
        // Rows must stand in code order without gaps, as a row's position alone determines its
        // code.
        EXPECT_EQ(f.code, opcode::first_function + i);
        EXPECT_EQ(f.description.find('\n'), std::string_view::npos) << "one line";
        if (f.has_name_slot) {
            EXPECT_EQ(f.signature.substr(0, f.name.size()), f.name);
        }
    }
    EXPECT_EQ(function_of(fn::pmt).signature, "@PMT(principal, rate, term)");
}

// --- the README's table of the @functions --------------------------------------

// The rows of the README's function table: the lines from "The @functions:"
// that begin "| `@".
std::vector<std::string> readme_function_rows() {
    // If the file cannot be opened, the first getline fails and the result is empty, which the
    // caller's ASSERT reports.
    std::ifstream readme(KALVEN_SOURCE_DIR "/README.md");
    std::vector<std::string> rows;
    bool in_section = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("The @functions:", 0) == 0) in_section = true;
        if (in_section && line.rfind("| `@", 0) == 0) rows.push_back(line);
        // Blank lines between the heading and the first row do not end the search; the first one
        // after a row does.
        if (in_section && !rows.empty() && line.empty()) break;
    }
    return rows;
}

std::set<std::string> names_in(const std::string& text) {
    std::set<std::string> names;
    // The class includes "@" so that the function "@@" is matched whole. A match stops at "(" or a
    // lower-case letter: "@ATAN2(x" gives "@ATAN2".
    const std::regex name("@[A-Z0-9@]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it) {
        names.insert(it->str());
    }
    return names;
}

// The names of `a` that are not in `b`, separated by blanks.
std::string difference(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::string names;
    for (const std::string& name : a) {
        // An empty result means only that a lies within b; equality takes a second call with the
        // sets exchanged.
        if (!b.contains(name)) names += (names.empty() ? "" : " ") + name;
    }
    return names;
}

// A name as the README writes it: without its "(".
std::string bare(std::string_view name) {
    // Removes one "(" at most: "@@(" becomes "@@", and "@PI" stays as it is.
    return std::string(name.ends_with("(") ? name.substr(0, name.size() - 1) : name);
}

TEST(FunctionList, ReadmeTableNamesEveryFunctionAndTheOnesThatYieldNa) {
    const std::vector<std::string> rows = readme_function_rows();
    ASSERT_FALSE(rows.empty()) << "the README's function table";
    std::set<std::string> in_table;
    std::set<std::string> yielding_na;
    for (const std::string& row : rows) {
        const std::set<std::string> names = names_in(row);
        in_table.insert(names.begin(), names.end());
        // Assigned, not merged: if several rows held this phrase, only the names of the last would
        // count.
        if (row.find("they yield NA") != std::string::npos) yielding_na = names;
    }
    // Both sets start with today_name because it has no row in the function list, yet the README
    // must name it, and in the row that yields NA.
    std::set<std::string> named{std::string(today_name)};
    std::set<std::string> not_computed{std::string(today_name)};
    for (const FunctionDefinition& f : functions) {
        // A function skipped here must not appear in the README's table either, or the second
        // comparison below reports it.
        if (!f.has_name_slot) continue;
        named.insert(bare(f.name));
        if (!f.handler.computed) not_computed.insert(bare(f.name));
    }
    EXPECT_EQ(difference(named, in_table), "") << "functions missing from README.md's table";
    EXPECT_EQ(difference(in_table, named), "") << "names in README.md's table that are no function";
    EXPECT_EQ(difference(not_computed, yielding_na), "") << "not computed, missing from the row that yields NA";
    EXPECT_EQ(difference(yielding_na, not_computed), "") << "computed, yet in the row that yields NA";
}

}  // namespace
}  // namespace kalven::testing

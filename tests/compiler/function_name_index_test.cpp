// The function names found through the index of second characters against
// the walk over every slot (tests/differential.h), on every loaded name;
// the row function_name of fast_path_checks.h takes random texts and names
// written into random slots.
#include <gtest/gtest.h>

#include <string>

#include "compiler/function_name_index.h"
#include "compiler_support.h"
#include "differential.h"

namespace kalven {
namespace {

TEST(FunctionNameIndex, LoadedNamesAgreeWithTheWalk) {
    Instance& in = testing::compiler_instance();
    int found = 0;
    // Every name as it is written, cut short, and with more after it.
    for (int i = 0; i < function_count; ++i) {
        const std::string name = in.compiler.function_names[i];
        for (const std::string& text : {name, name.substr(0, name.size() / 2), name + "1)", name + "X"}) {
            found += find_function_name(in, text.c_str()).slot >= 0;
            ASSERT_EQ(differential::check_function_name(in, text.c_str()), "") << text;
        }
    }
    EXPECT_GT(found, function_count);
}

}  // namespace
}  // namespace kalven

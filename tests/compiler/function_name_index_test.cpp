// The function names found through the index of second characters against
// the walk over every slot (tests/differential.h): the loaded names, and
// names of every shape written into random slots and indexed again.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "compiler/function_name_index.h"
#include "compiler_support.h"
#include "differential.h"

namespace kalven {
namespace {

std::string random_text(std::mt19937_64& rng) {
    static const char characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcsz@(.,1 #$";
    std::string t = "@";
    const auto length = static_cast<int>(rng() % 9);
    for (int i = 0; i < length; ++i) t += characters[rng() % (sizeof characters - 1)];
    return t;
}

TEST(FunctionNameIndex, LoadedNamesAgreeWithTheWalk) {
    Instance& in = testing::compiler_instance();
    std::mt19937_64 rng(0x464E414D);  // fixed seed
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
    for (int i = 0; i < 50000; ++i) {
        const std::string text = random_text(rng);
        ASSERT_EQ(differential::check_function_name(in, text.c_str()), "") << text;
    }
}

TEST(FunctionNameIndex, AnyNamesAgreeWithTheWalk) {
    Instance& in = testing::compiler_instance();
    std::mt19937_64 rng(0x494E4458);  // fixed seed
    const char* const names[] = {"@", "", "@S", "@SUM(", "@@(", "@1", "@a", "@(", "X", "@SUMX", "@\x9A", "@_"};
    for (int round = 0; round < 200; ++round) {
        for (int k = 0; k < 12; ++k) {
            char* slot = in.compiler.function_names[rng() % function_count];
            std::memset(slot, 0, function_name_slot);
            const char* name = names[rng() % std::size(names)];
            std::memcpy(slot, name, std::strlen(name));
        }
        index_function_names(in.compiler);
        for (int i = 0; i < 500; ++i) {
            const std::string text = random_text(rng);
            ASSERT_EQ(differential::check_function_name(in, text.c_str()), "") << text << " round " << round;
        }
    }
}

}  // namespace
}  // namespace kalven

// Every fast path against its definition (fast_path_checks.h), each row for
// its rounds from a seed of its own: no round may find a difference, and the
// generator must reach the row's path in enough of them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fast_path_checks.h"
#include "support.h"

namespace kalven {
namespace {

using differential::Check;

class FastPath : public ::testing::TestWithParam<Check> {};

}  // namespace

namespace differential {
// The row by its name in the test's messages.
void PrintTo(const Check& check, std::ostream* out) { *out << check.name; }
}  // namespace differential

namespace {

// A seed of the row's own, from its name.
std::uint64_t seed_of(const char* name) {
    std::uint64_t seed = 0xCBF2'9CE4'8422'2325ULL;
    for (; *name; ++name) seed = (seed ^ static_cast<unsigned char>(*name)) * 0x100'0000'01B3ULL;
    return seed;
}

TEST_P(FastPath, AgreesWithItsDefinition) {
    testing::MessageCapture quiet;  // a full buffer or stack reports its internal error
    const Check& check = GetParam();
    static Instance start;
    start = testing::fresh_instance();
    static Instance in;
    testing::Draw draw(seed_of(check.name));
    int exercised = 0;
    for (int round = 0; round < check.rounds; ++round) {
        in = start;
        bool took = false;
        const std::string difference = check.run(in, draw, took);
        exercised += took;
        ASSERT_EQ(difference, "") << check.name << ", round " << round;
    }
    EXPECT_GE(exercised, check.least_exercised) << "the generator reaches the path too seldom";
}

INSTANTIATE_TEST_SUITE_P(Differential, FastPath, ::testing::ValuesIn(differential::fast_path_checks),
                         [](const ::testing::TestParamInfo<Check>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalven

// @RAND across instances and calls, and the seed a host gives an instance
// (kalven_seed_random, Engine::seed_random).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kalven/kalven.hpp"
#include "support.h"

namespace {

using kalven::testing::bits_of;
using kalven::testing::Engine;

// The next n values of @RAND on an instance, as bit patterns.
std::vector<std::uint64_t> draw(std::uint16_t handle, int n) {
    std::vector<std::uint64_t> values;
    for (int i = 0; i < n; ++i) {
        kalven_value v;
        EXPECT_EQ(kalven_evaluate(handle, "@RAND", &v), KALVEN_OK);
        EXPECT_EQ(v.kind, KALVEN_NUMBER);
        values.push_back(bits_of(v.number));
    }
    return values;
}

// Seeded, the sequence is the generator's from that state: each value the
// new state / 2^32, exactly.
TEST(RandomSeed, TheSequenceFromAState) {
    struct Case {
        std::uint32_t state;
        std::vector<std::uint64_t> values;  // 0x6022AEDF / 2^32 is 0x3FD808ABB7C00000
    };
    const Case cases[] = {
        {0x1E32321E, {0x3FD808ABB7C00000}},  // the seed of 30 seconds and 50 hundredths
        {0, {0x3FC2E17F04800000, 0x3FDA809F85800000, 0x3FE6192276E00000}},
    };
    Engine engine;
    for (const Case& c : cases) {
        ASSERT_EQ(kalven_seed_random(engine.handle, c.state), KALVEN_OK);
        EXPECT_EQ(draw(engine.handle, static_cast<int>(c.values.size())), c.values) << c.state;
    }
    // Two in one formula are successive values; the sequence goes on from
    // call to call.
    ASSERT_EQ(kalven_seed_random(engine.handle, 0), KALVEN_OK);
    EXPECT_EQ(engine.calc("@RAND<@RAND"), "1");  // 0.1475... < 0.4141...
    EXPECT_EQ(draw(engine.handle, 1), std::vector<std::uint64_t>{0x3FE6192276E00000});
}

// Every instance starts from the state seeded when the library was loaded,
// so instances draw the same sequence until one is seeded; a seed touches
// its own instance only.
TEST(RandomSeed, InstancesStartFromTheLoadSeed) {
    Engine a, b;
    const std::vector<std::uint64_t> first = draw(a.handle, 4);
    EXPECT_EQ(draw(b.handle, 4), first);
    Engine c;
    ASSERT_EQ(kalven_seed_random(c.handle, 0x1E32321E), KALVEN_OK);
    Engine d;
    EXPECT_EQ(draw(d.handle, 4), first);
    EXPECT_EQ(draw(c.handle, 1), std::vector<std::uint64_t>{0x3FD808ABB7C00000});
    EXPECT_EQ(kalven_seed_random(0, 1), KALVEN_NO_INSTANCE);
    EXPECT_EQ(kalven_seed_random(0xFFFF, 1), KALVEN_NO_INSTANCE);
}

TEST(RandomSeed, InCpp) {
    kalven::Engine engine;
    engine.seed_random(0x1E32321E);
    const kalven::Value v = engine.evaluate("@RAND");
    EXPECT_EQ(bits_of(v.number), 0x3FD808ABB7C00000u);
    EXPECT_EQ(v.text, "0.375529222");
    kalven::Engine none(std::move(engine));
    EXPECT_THROW(engine.seed_random(0), kalven::EngineError);
}

}  // namespace

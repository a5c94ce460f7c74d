#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/memory_block.h"
#include "kalven/kalven.hpp"

namespace {

bool names_an_instance(std::uint16_t handle) {
    return kalven::block_address(handle, kalven::BlockUse::instance) != nullptr;
}

TEST(CppWrapper, OwnsItsInstance) {
    std::uint16_t handle = 0;
    {
        kalven::Engine engine;
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine.creation_code(), 0);
        handle = engine.handle();
        EXPECT_TRUE(names_an_instance(handle));
    }
    EXPECT_FALSE(names_an_instance(handle));
}

TEST(CppWrapper, MovesHandOverTheInstance) {
    kalven::Engine a;
    const std::uint16_t handle = a.handle();
    kalven::Engine b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.handle(), handle);
    EXPECT_EQ(a.calc("+1").code, kalven::result_no_instance);

    kalven::Engine c;
    const std::uint16_t released = c.handle();
    c = std::move(b);
    EXPECT_FALSE(names_an_instance(released));
    EXPECT_EQ(c.handle(), handle);
    EXPECT_TRUE(names_an_instance(handle));
}

TEST(CppWrapper, FailuresAreCodesNotExceptions) {
    kalven::Engine engine;
    const kalven::Result r = engine.calc("abc");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.code, kalven::result_not_a_formula);
    EXPECT_TRUE(r.text.empty());
    EXPECT_EQ(engine.calc(std::string(1000, '1')).code, kalven::result_not_a_formula);
    EXPECT_EQ(engine.settings_changed(), 0);

    kalven::refuse_next_block_requests(1);
    kalven::Engine failed;
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.creation_code(), kalven::result_no_instance);
    EXPECT_EQ(failed.settings_changed(), kalven::result_no_instance);
}

TEST(CppWrapper, GivesTheResultText) {
    kalven::Engine engine;
    const kalven::Result r = engine.calc("@SUM(2,3)*1.5");
    ASSERT_TRUE(r) << r.code;
    EXPECT_EQ(r.text, "7.5");
}

}  // namespace

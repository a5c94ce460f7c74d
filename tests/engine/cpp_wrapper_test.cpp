#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "engine/memory_block.h"
#include "kalven/kalven.hpp"
#include "support.h"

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

TEST(CppWrapper, EvaluatesToAValue) {
    kalven::Engine engine;
    const kalven::Value n = engine.evaluate("@SUM(2,3)*1.5");
    EXPECT_TRUE(n.is_number());
    EXPECT_EQ(n.number, 7.5);
    EXPECT_EQ(n.text, "7.5");
    const kalven::Value s = engine.evaluate("+\"ab\"&\"c\"");
    EXPECT_TRUE(s.is_string());
    EXPECT_EQ(s.text, "ABC");
    EXPECT_TRUE(engine.evaluate("@NA").is_na());
    EXPECT_TRUE(engine.evaluate("7/0").is_err());
}

TEST(CppWrapper, CompileErrorsCarryOffsetAndReason) {
    kalven::Engine engine;
    struct Case {
        std::string_view text;
        std::size_t offset;
        const char* reason;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {{"+1+*2", 3, "operand expected"},
                          {"abc", 0, "not a formula"},
                          {"+1\0+2"sv, 2, "contains a NUL byte"},
                          {"\0"sv, 0, "contains a NUL byte"}};
    for (const Case& c : cases) {
        for (int call = 0; call < 3; ++call) {
            try {
                if (call == 0) engine.evaluate(c.text);
                if (call == 1) engine.check(c.text);
                if (call == 2) engine.bytecode(c.text);
                ADD_FAILURE() << "no exception for " << c.text;
            } catch (const kalven::CompileError& e) {
                EXPECT_EQ(e.offset(), c.offset) << c.text;
                EXPECT_EQ(e.reason(), c.reason) << c.text;
            }
        }
    }
    EXPECT_NO_THROW(engine.check("@SUM(A1..B2)"));
}

TEST(CppWrapper, EngineErrorsCarryTheCode) {
    kalven::Engine engine;
    kalven::testing::MessageCapture quiet;
    try {
        engine.evaluate(std::string(124, '(') + "1");
        ADD_FAILURE() << "no exception";
    } catch (const kalven::EngineError& e) {
        EXPECT_EQ(e.code(), KALVEN_ERROR_OPERATOR_STACK_FULL);
        EXPECT_EQ(e.text(), "operator stack full");
    }
    kalven::refuse_next_block_requests(1);
    const kalven::Engine failed;
    try {
        failed.evaluate("+1");
        ADD_FAILURE() << "no exception";
    } catch (const kalven::EngineError& e) {
        EXPECT_EQ(e.code(), KALVEN_NO_INSTANCE);
    }
    EXPECT_THROW(failed.settings(), kalven::EngineError);
}

TEST(CppWrapper, BytecodeSettingsFunctionsAndVersion) {
    kalven::Engine engine;
    EXPECT_EQ(engine.bytecode("@TODAY"), (std::vector<std::uint8_t>{0x37, 0x22, 0x03}));
    kalven::Settings s = engine.settings();
    EXPECT_EQ(s.decimal, '.');
    s.decimal = ',';
    s.list_separator = ';';
    engine.set_settings(s);
    EXPECT_EQ(engine.evaluate("@SUM(1,5;1)").text, "2,5");
    s.code_page = 1252;
    EXPECT_THROW(engine.set_settings(s), kalven::EngineError);
    engine.read_profile("/nonexistent/profile.ini");
    EXPECT_EQ(engine.settings().decimal, '.');

    const std::vector<kalven::Function> functions = kalven::functions();
    ASSERT_EQ(functions.size(), kalven_function_count());
    EXPECT_EQ(functions.front().name, "@NA");
    EXPECT_EQ(kalven::version(), KALVEN_VERSION);
    EXPECT_EQ(kalven::result_text(19), "not a formula");
}

}  // namespace

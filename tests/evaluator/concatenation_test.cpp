/*
 * Runs small bytecode programs that push two operands and join them with code 0x18, then inspects
 * the value left on the evaluator's stack. Program fills the instance's bytecode buffer, and run()
 * resets the stack before evaluating, so a result has to be read before the next run.
 */
#include <gtest/gtest.h>

#include <string>

#include "bytecode_program.h"

namespace kalven {
namespace {

using testing::fresh_instance;
using testing::Program;

TEST(Concatenation, JoinsTwoStrings) {
    struct Case {
        const char* left;
        const char* right;
        const char* joined;
    };
    constexpr Case cases[] = {{"abc", "def", "abcdef"}, {"", "abc", "abc"}, {"abc", "", "abc"}, {"", "", ""}};
    for (const Case& c : cases) {
        Instance& in = fresh_instance();
        Program p(in);
        p.string(c.left).string(c.right).code(0x18).end();
        ASSERT_EQ(p.run(), 0);
        // Both operands must be gone and only the joined string left.
        ASSERT_EQ(stack_depth(in), 1);
        ASSERT_TRUE(top(in).is_string());
        EXPECT_STREQ(string_text(in, top(in)), c.joined);
    }
}

// A number, NA or ERR on either side gives ERR, never NA.
TEST(Concatenation, ANonStringOnEitherSideIsErr) {
    // One instance serves all six programs: each Program clears the bytecode buffer and writes
    // from its start, and each run resets the stack.
    Instance& in = fresh_instance();
    const std::initializer_list<std::uint8_t> not_strings[] = {{0x05, 1, 0}, {0x1F}, {0x20}};
    for (const auto& other : not_strings) {
        for (bool string_left : {true, false}) {
            Program p(in);
            if (string_left)
                p.string("abc").codes(other);
            else
                p.codes(other).string("abc");
            p.code(0x18).end();
            ASSERT_EQ(p.run(), 0);
            EXPECT_EQ(stack_depth(in), 1);
            EXPECT_TRUE(top(in).is_err());
        }
    }
}

TEST(Concatenation, ResultHoldsAtMost239Characters) {
    struct Case {
        int left;
        int right;
        bool joins;
    };
    // The limit applies to the sum: 120 + 119 = 239 still joins, 120 + 120 = 240 does not. An
    // empty partner does not help a string of 240.
    constexpr Case cases[] = {{120, 119, true}, {120, 120, false}, {239, 0, true}, {0, 240, false}, {200, 200, false}};
    for (const Case& c : cases) {
        Instance& in = fresh_instance();
        Program p(in);
        p.string(std::string(static_cast<std::size_t>(c.left), 'L'))
            .string(std::string(static_cast<std::size_t>(c.right), 'R'))
            .code(0x18)
            .end();
        // A result that is too long is an ERR value on the stack and not a fatal error, so the run
        // still returns 0.
        ASSERT_EQ(p.run(), 0);
        if (c.joins) {
            ASSERT_TRUE(top(in).is_string());
            EXPECT_EQ(std::string(string_text(in, top(in))), std::string(static_cast<std::size_t>(c.left), 'L') +
                                                                 std::string(static_cast<std::size_t>(c.right), 'R'));
        } else {
            EXPECT_TRUE(top(in).is_err()) << c.left << "+" << c.right;
        }
    }
}

}  // namespace
}  // namespace kalven

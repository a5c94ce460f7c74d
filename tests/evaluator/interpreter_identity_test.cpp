// The interpreter's loop, which runs numbers, parentheses and arithmetic
// itself, against its definition with every code through the handler table
// (tests/differential.h): the same error, the same data block, the same
// texts, on compiled formulas and on random bytecode.
#include <gtest/gtest.h>

#include <cstring>

#include "compiler/compiler.h"
#include "differential.h"
#include "formula_generator.h"
#include "support.h"

namespace kalven {
namespace {

using testing::fresh_instance;
using testing::MessageCapture;

TEST(InterpreterIdentity, CompiledFormulas) {
    MessageCapture quiet;
    testing::FormulaGenerator generator(0x494E5450);  // fixed seed
    int compiled = 0;
    for (int i = 0; i < 30000; ++i) {
        Instance& in = fresh_instance();
        const std::string text = generator.formula();
        std::memcpy(in.work_buffer, text.c_str(), text.size() + 1);
        try {
            if (compile(in, 0) == compile_failed) continue;
        } catch (const FatalError&) {
            continue;
        }
        ++compiled;
        ASSERT_EQ(differential::check_evaluation(in), "") << text;
    }
    EXPECT_GT(compiled, 15000);
}

// Codes the compiler never writes, operands cut off by the end of the
// buffer, and stacks that overflow.
TEST(InterpreterIdentity, RandomBytecode) {
    MessageCapture quiet;
    std::uint32_t state = 271828;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    const std::uint8_t common[] = {0x00, 0x04, 0x05, 0x05, 0x05, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x17, 0x06, 0x1F, 0x20};
    for (int run = 0; run < 20000; ++run) {
        Instance& in = fresh_instance();
        const int length = 1 + next() % 96;
        for (int i = 0; i < length; ++i) {
            const std::uint8_t b = next();
            in.bytecode[i] = b < 0xC0 ? common[b % sizeof common] : static_cast<std::uint8_t>(b % 0x7A);
        }
        if (run % 5 == 0) {
            // The operands of the last codes run to the buffer's end.
            const int start = bytecode_buffer_size - length;
            std::memmove(in.bytecode + start, in.bytecode, static_cast<std::size_t>(length));
            ASSERT_EQ(differential::check_evaluation(in, static_cast<std::uint16_t>(start)), "") << "run " << run;
            continue;
        }
        in.bytecode[length] = 0x03;
        ASSERT_EQ(differential::check_evaluation(in), "") << "run " << run;
    }
}

}  // namespace
}  // namespace kalven

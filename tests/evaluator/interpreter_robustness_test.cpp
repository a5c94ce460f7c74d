// Bytecode the compiler never writes: random bytes never make the
// interpreter or the formatter leave the stack, the bytecode buffer or the
// string area. Each run ends normally or with a fatal error.
#include <gtest/gtest.h>

#include <cstring>

#include "bytecode_program.h"

namespace kalven {
namespace {

using testing::fresh_instance;
using testing::MessageCapture;
using testing::Program;

class Bytes {
public:
    explicit Bytes(std::uint32_t seed) : state_(seed) {}
    std::uint8_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state_ >> 24);
    }

private:
    std::uint32_t state_;
};

// Favours the codes that have handlers, so runs go deep.
std::uint8_t next_code(Bytes& bytes) {
    const std::uint8_t b = bytes.next();
    return b < 0xF0 ? static_cast<std::uint8_t>(b % 0x7A) : b;
}

TEST(InterpreterRobustness, RandomBytecodeStaysInBounds) {
    MessageCapture capture;
    Bytes bytes(12345);
    int finished = 0;
    for (int run = 0; run < 20000; ++run) {
        Instance& in = fresh_instance();
        const int length = 1 + bytes.next() % 64;
        for (int i = 0; i < length; ++i) in.bytecode[i] = next_code(bytes);
        // Operand bytes may be anything, including a run to the buffer's end.
        if (run % 7 == 0) {
            for (int i = length; i < bytecode_buffer_size; ++i) in.bytecode[i] = bytes.next();
        } else {
            in.bytecode[length] = 0x03;
        }
        reset_stack(in);
        try {
            evaluate(in, in.bytecode, 0, 0);
            ++finished;
        } catch (const FatalError& e) {
            EXPECT_TRUE(e.number == 15 || e.number == 21 || e.number == 68) << e.number;
        }
        ASSERT_GE(in.evaluation.stack_top, -1);
        ASSERT_LT(in.evaluation.stack_top, stack_capacity);
        if (stack_depth(in) > 0) {
            const std::string text = Program::format_top(in);
            EXPECT_LE(text.size(), std::size_t{work_buffer_size});
        }
    }
    EXPECT_GT(finished, 200);
}

}  // namespace
}  // namespace kalven

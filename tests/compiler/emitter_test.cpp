// The emitter's bytes written at once against one emit_byte a byte
// (differential::check_emit_bytes), at write positions anywhere in the
// bytecode buffer and where the bytes no longer fit, to its end and past it.
#include <gtest/gtest.h>

#include <random>

#include "compiler_support.h"
#include "differential.h"

namespace kalven {
namespace {

TEST(Emitter, BytesAtOnceAgreeWithOneByOne) {
    testing::MessageCapture quiet;  // a full buffer reports its internal error
    Instance& in = testing::compiler_instance();
    std::mt19937_64 random(0x454D4954);  // fixed seed
    for (int i = 0; i < 3000; ++i) {
        const auto at = static_cast<std::uint16_t>(i % 2 ? random() % bytecode_buffer_size
                                                         : bytecode_buffer_size + 1 - random() % 12);
        const int n = static_cast<int>(random() % 9);
        ASSERT_EQ(differential::check_emit_bytes(in, at, random(), n), "");
    }
    EXPECT_GT(quiet.count, 0);
}

}  // namespace
}  // namespace kalven

// The calls of the interface beside the original entry points: the result
// texts and the version.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "kalven/kalven.h"

namespace {

TEST(Interface, EveryResultCodeHasItsOwnText) {
    const std::uint16_t named[] = {KALVEN_OK,
                                   KALVEN_ERROR_BYTECODE_FULL,
                                   KALVEN_ERROR_OPERATOR_STACK_FULL,
                                   KALVEN_ERROR_LINK_DRIVE,
                                   KALVEN_ERROR_STACK_FULL,
                                   KALVEN_NOT_A_FORMULA,
                                   KALVEN_ERROR_UNDEFINED_BYTECODE,
                                   KALVEN_ERROR_LINK_NAME_TOO_LONG,
                                   KALVEN_ERROR_NO_STRING_MEMORY,
                                   KALVEN_NO_INSTANCE};
    const std::string unknown = kalven_result_text(2);
    EXPECT_FALSE(unknown.empty());
    std::set<std::string> texts{unknown};
    for (const std::uint16_t code : named) {
        const char* text = kalven_result_text(code);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(texts.insert(text).second) << code << ' ' << text;
    }
    EXPECT_STREQ(kalven_result_text(KALVEN_OK), "success");
    EXPECT_STREQ(kalven_result_text(KALVEN_NOT_A_FORMULA), "not a formula");
    EXPECT_STREQ(kalven_result_text(KALVEN_ERROR_STACK_FULL), "evaluation stack full");
    for (const std::uint16_t other : {3, 18, 20, 69, 71, 0xFFFF}) EXPECT_EQ(kalven_result_text(other), unknown);
}

TEST(Interface, OneVersion) {
    char composed[32];
    std::snprintf(composed, sizeof composed, "%d.%d.%d", KALVEN_VERSION_MAJOR, KALVEN_VERSION_MINOR,
                  KALVEN_VERSION_PATCH);
    EXPECT_STREQ(composed, KALVEN_VERSION);
    EXPECT_STREQ(kalven_version(), KALVEN_VERSION);
}

}  // namespace

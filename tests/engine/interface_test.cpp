// The calls of the interface beside the original entry points.
#include <gtest/gtest.h>

#include <cstdio>

#include "kalven/kalven.h"

namespace {

TEST(Interface, OneVersion) {
    char composed[32];
    std::snprintf(composed, sizeof composed, "%d.%d.%d", KALVEN_VERSION_MAJOR, KALVEN_VERSION_MINOR,
                  KALVEN_VERSION_PATCH);
    EXPECT_STREQ(composed, KALVEN_VERSION);
    EXPECT_STREQ(kalven_version(), KALVEN_VERSION);
}

}  // namespace

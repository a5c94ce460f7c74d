#include "collect/platform/gtk/dialog_units.h"

#include <gtest/gtest.h>

namespace gathra {
namespace {

// A font 6.5 pixels wide on average and 13 high: a unit is 1.625 pixels
// either way.
constexpr DialogUnitScale scale{6656, 13312};

TEST(DialogUnitsTest, PixelsOfTheEdges) {
    EXPECT_EQ(dialog_x_pixels(scale, 0), 0);
    EXPECT_EQ(dialog_x_pixels(scale, 196), 319);  // 318.5 rounds up
    EXPECT_EQ(dialog_y_pixels(scale, 48), 78);
    EXPECT_EQ(dialog_x_pixels(scale, -4), -7);  // -6.5 rounds away from zero
}

// Neighbouring controls share their edge: "Copy to Scrivo" ends where
// "Done" begins, whatever the rounding.
TEST(DialogUnitsTest, NeighboursShareTheirEdge) {
    const std::int32_t done_top = dialog_y_pixels(scale, 11 + 14);
    const std::int32_t copy_bottom = dialog_y_pixels(scale, 25);
    EXPECT_EQ(done_top, copy_bottom);
    EXPECT_EQ(dialog_y_pixels(scale, 26 + 14) - dialog_y_pixels(scale, 26), 23);
}

}  // namespace
}  // namespace gathra

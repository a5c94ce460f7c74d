/*
 * Turns dialog units into whole pixels with integer arithmetic, one shared rounding step serving
 * both axes.
 */
#include "collect/platform/gtk/dialog_units.h"

namespace gathra {
namespace {

constexpr std::int64_t pango_scale = 1024;

// units * size / (divisor * 1024), rounded half away from zero.
std::int32_t scaled(std::int32_t units, std::int32_t size, std::int64_t divisor) {
    // Widened before multiplying, so the product cannot overflow 32 bits.
    const std::int64_t numerator = static_cast<std::int64_t>(units) * size;
    const std::int64_t denominator = divisor * pango_scale;
    const std::int64_t half = denominator / 2;
    // With 18 units, a width of 7168 and divisor 4, 129024 / 4096 is 31.5 and gives 32; -18 units
    // give -32.
    return static_cast<std::int32_t>(numerator >= 0 ? (numerator + half) / denominator
                                                    : -((-numerator + half) / denominator));
}

}  // namespace

std::int32_t dialog_x_pixels(const DialogUnitScale& scale, std::int32_t units) {
    return scaled(units, scale.char_width, 4);
}

std::int32_t dialog_y_pixels(const DialogUnitScale& scale, std::int32_t units) {
    return scaled(units, scale.char_height, 8);
}

}  // namespace gathra

// Dialog units on the X11 desktop. A dialog template measures in units of
// its font, "8.Helv": a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its height (ascent plus
// descent). On the X11 desktop that font is dialog_font: Helvetica at
// 8 points, which fontconfig resolves to the system's Helvetica-like sans
// font (Nimbus Sans, Liberation Sans, ...) or else its default sans font.
// The average character width is that of dialog_unit_sample, the 52
// letters. The sizes come in Pango units (1/1024 pixel).
#pragma once

#include <cstdint>

namespace gathra {

inline constexpr char dialog_font[] = "Helvetica, Sans 8";
inline constexpr char dialog_unit_sample[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

struct DialogUnitScale {
    std::int32_t char_width;   // average character width, 1/1024 pixel
    std::int32_t char_height;  // ascent plus descent, 1/1024 pixel
};

// The pixel at which a coordinate of `units` dialog units lies, rounded to
// the nearest. A control's size is the difference of its two edges, so
// neighbouring controls neither overlap nor leave gaps through rounding.
std::int32_t dialog_x_pixels(const DialogUnitScale& scale, std::int32_t units);
std::int32_t dialog_y_pixels(const DialogUnitScale& scale, std::int32_t units);

}  // namespace gathra

// Dialog units under GTK. A dialog template measures in units of the
// desktop's system font, as the presentation manager's do: a horizontal
// unit is a quarter of the font's average character width, a vertical unit
// an eighth of its height (ascent plus descent). Here that font is the
// desktop's default font (GTK's gtk-font-name, "Sans 10" unless the desktop
// sets another), so the layout keeps the room its author gave it: the
// handouts pictures, 30 pixels high, stand 18 units apart. The controls'
// texts are drawn in the template's own font, "8.Helv": dialog_font,
// Helvetica at 8 points, which fontconfig resolves to the system's
// Helvetica-like sans font (Nimbus Sans, Liberation Sans, ...) or else its
// default sans font. The average character width is that of
// dialog_unit_sample, the 52 letters. The sizes come in Pango units
// (1/1024 pixel).
#pragma once

#include <cstdint>

namespace gathra {

inline constexpr char dialog_font[] = "Helvetica, Sans 8";
// The system font when the desktop names none.
inline constexpr char default_system_font[] = "Sans 10";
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

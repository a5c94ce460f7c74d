// The dialogs' look under GTK: the dialog units measured from the desktop's
// system font, and the style sheet that gives every control the template's
// font and no more room than its template gives it.
#pragma once

#include <optional>

#include "collect/platform/gtk/dialog_units.h"

typedef struct _GdkDisplay GdkDisplay;

namespace gathra {

// The dialog units of the desktop's system font on this display; nothing
// when the font gives no sizes.
std::optional<DialogUnitScale> measure_dialog_units();

// Makes the dialogs' style sheet apply on the display's screen.
void apply_dialog_style(GdkDisplay* display);

}  // namespace gathra

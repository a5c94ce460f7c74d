// Labels of buttons. A template may give an automatic radio button no text
// and set its words in a static text beside it, as dialog 101 does
// ("One per page (portrait)" right of button 108). Such a static is the
// button's label: the user who clicks it clicks the button.
#pragma once

#include <cstdint>

#include "collect/resources/dialog_templates.h"

namespace gathra {

// The id of the button whose label control `label` is in `dialog`: an
// automatic radio button without text whose right edge the static text's
// left edge meets (within two dialog units) on the same line. 0 for none.
std::uint16_t button_labelled_by(const DialogTemplate& dialog, std::uint16_t label);

}  // namespace gathra

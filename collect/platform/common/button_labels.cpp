/*
 * Finds the radio button that a separate text control labels, judging by their positions in the
 * dialog template alone. The label is looked up by id first, then the buttons are tried in
 * template order and the first that fits wins; 0 means none.
 */
#include "collect/platform/common/button_labels.h"

namespace gathra {

using namespace pm;

namespace {

// How far a label may stand from its button's right edge, in dialog units.
constexpr std::int32_t label_gap = 2;

bool is_text(const ControlTemplate& c) {
    return c.window_class == WindowClass::static_control && (c.style & SS_PRIMARYSTYLES) == SS_TEXT &&
           c.text[0] != '\0';
}

// A button with a text of its own needs no separate label and is passed over.
bool is_bare_radio_button(const ControlTemplate& c) {
    return c.window_class == WindowClass::button && (c.style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON &&
           c.text[0] == '\0';
}

}  // namespace

std::uint16_t button_labelled_by(const DialogTemplate& dialog, std::uint16_t label) {
    const ControlTemplate* text = nullptr;
    for (const ControlTemplate& c : dialog.controls)
        if (c.id == label && is_text(c)) text = &c;
    if (text == nullptr) return 0;
    for (const ControlTemplate& b : dialog.controls) {
        if (!is_bare_radio_button(b)) continue;
        const std::int32_t right = b.x + b.cx;
        // A button at x = 10 with width 12 ends at 22, so its label may start from 21 to 24.
        const bool beside = text->x >= right - 1 && text->x <= right + label_gap;
        // The vertical extents must truly overlap; edges that merely touch do not count.
        const bool same_line = text->y < b.y + b.cy && b.y < text->y + text->cy;
        if (beside && same_line) return b.id;
    }
    return 0;
}

}  // namespace gathra

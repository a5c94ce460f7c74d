// The "Prepare Meeting Handouts" dialog (dialog 101): the user picks one of
// three handout layouts with the radio buttons and ends with OK or Cancel.
// It starts hidden, waits for the source window and floats like the
// collect-and-copy dialog.
#pragma once

#include <array>
#include <cstdint>

#include "collect/platform/platform.h"

namespace gathra {

struct HandoutLayout {
    std::uint32_t layout;  // the layout choice, 1 to 3
    std::uint16_t radio_button;
    std::uint16_t label;
    std::uint16_t picture;  // the static control that shows the bitmap
    std::uint16_t bitmap;   // bitmap resource id
    std::int16_t width;     // bitmap size in pixels
    std::int16_t height;
};

inline constexpr std::array<HandoutLayout, 3> handout_layouts{{
    {1, 108, 115, 111, 8500, 25, 30},  // "One per page (portrait)"
    {2, 109, 116, 112, 8501, 25, 30},  // "Three per page (portrait)"
    {3, 110, 117, 113, 8502, 30, 25},  // "Two per page (landscape)"
}};

inline constexpr std::uint32_t ok_button_id = 1;
inline constexpr std::uint32_t cancel_button_id = 2;

pm::MRESULT handouts_dialog_procedure(pm::Platform& pm, pm::HWND dialog, std::uint32_t msg, pm::MPARAM mp1,
                                      pm::MPARAM mp2);

}  // namespace gathra

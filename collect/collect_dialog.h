// The "Collect & Copy" dialog (dialog 100): waits hidden for the source
// window, then floats at the bottom right; "Copy to Scrivo" makes the
// source copy its selection and saves the clipboard's metafile beside the
// library; Done tells the source the exchange is over.
#pragma once

#include <cstdint>

#include "collect/platform/platform.h"

namespace gathra {

// Ids of the dialog's controls and the commands it sends to the source.
inline constexpr std::uint32_t copy_button_id = 1;  // "Copy to Scrivo"
inline constexpr std::uint32_t done_button_id = 2;  // "Done", also the cancel command
inline constexpr std::uint32_t first_step_text_id = 103;
inline constexpr std::uint16_t spreadsheet_copy_command = 771;   // 0x0303
inline constexpr std::uint16_t presentation_copy_command = 832;  // 0x0340

// Dismiss values.
inline constexpr std::uint32_t collect_copied = 1;
inline constexpr std::uint32_t collect_done = 0;

pm::MRESULT collect_dialog_procedure(pm::Platform& pm, pm::HWND dialog, std::uint32_t msg, pm::MPARAM mp1,
                                     pm::MPARAM mp2);

}  // namespace gathra

// The request block: what the entry point hands to its dialog as the
// creation parameter, and what the dialog keeps in its window's user word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "collect/platform/pm_types.h"

namespace gathra {

// Modes of SHOWCCDIALOG. Any other value is the collect-and-copy dialog
// with the metafile step only.
inline constexpr std::uint32_t mode_no_copy = 0;       // collect-and-copy dialog, no copy action
inline constexpr std::uint32_t mode_spreadsheet = 1;   // the source is the spreadsheet (range or chart)
inline constexpr std::uint32_t mode_presentation = 2;  // the source is the presentation program (slide)
inline constexpr std::uint32_t mode_handouts = 3;      // the handouts dialog

inline constexpr std::size_t title_size = 256;  // terminator included

struct RequestBlock {
    std::uint32_t mode = 0;
    char title[title_size] = {};      // exact window text of the source window
    pm::HWND source_window = 0;       // 0 until the search finds it
    std::uint32_t caller_value = 0;   // stored, never read
    pm::RECTL dialog_rectangle = {};  // the dialog's own rectangle as created
    pm::HMODULE library_handle = 0;   // this library's module, for its bitmaps
};

}  // namespace gathra

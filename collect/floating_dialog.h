// What both dialogs share: the hidden start, the search for the source
// window by its exact window text every second, the placement at the bottom
// right of the desktop and the keep-on-top behaviour.
#pragma once

#include <cstdint>

#include "collect/platform/platform.h"
#include "collect/request_block.h"

namespace gathra {

inline constexpr std::uint32_t keep_on_top_request = pm::WM_USER + 0x64;  // 0x1064
inline constexpr std::uint32_t search_timer_id = 1;
inline constexpr std::uint32_t search_interval_ms = 1000;
// The dialog's bottom edge lies this far above the desktop's bottom.
inline constexpr std::int32_t bottom_margin = 20;

// The request block in the dialog's user word, or nullptr.
RequestBlock* request_of(pm::Platform& pm, pm::HWND dialog);

// Saves the dialog's rectangle in the request, hides the dialog (bottom of
// the window order, size 0 x 0), stores the request in the user word and
// starts the search timer.
void start_hidden(pm::Platform& pm, pm::HWND dialog, RequestBlock& request);

// Looks for the desktop child whose window text is exactly the request's
// title; on the first match stores it and shows the dialog at its saved
// size at the bottom right, on top. Does nothing once the source is known.
void search_source_window(pm::Platform& pm, pm::HWND dialog, RequestBlock& request);

// Handles WM_TIMER, WM_SETFOCUS and the keep-on-top request. Returns false
// for any other message. The caller then passes the message on to the
// default dialog procedure in every case.
bool handle_floating_message(pm::Platform& pm, pm::HWND dialog, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);

}  // namespace gathra

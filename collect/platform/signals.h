// Timers, the alarm and message boxes, a part of GATHRA's platform.
//
// What every implementation must give:
//   - A timer posts WM_TIMER (first parameter its id) to its window every
//     interval while it runs, with at most one tick waiting in the queue.
//   - WinMessageBox shows the text modally, owned by `owner`, and returns
//     the id of the button that ended it (MBID_ERROR when it cannot be
//     shown); nothing else happens in the dialogs meanwhile.
#pragma once

#include <cstdint>

#include "collect/platform/pm_types.h"

namespace gathra::pm {

class Signals {
public:
    virtual ~Signals() = default;

    virtual std::uint32_t WinStartTimer(HWND hwnd, std::uint32_t id, std::uint32_t milliseconds) = 0;
    virtual BOOL WinStopTimer(HWND hwnd, std::uint32_t id) = 0;
    virtual BOOL WinAlarm(HWND desktop, std::uint32_t type) = 0;
    virtual std::uint32_t WinMessageBox(HWND parent, HWND owner, const char* text, const char* caption,
                                        std::uint32_t id, std::uint32_t style) = 0;
};

}  // namespace gathra::pm

/*
 * Keeps a clock that moves only in advance, which posts the earliest due tick and has the windows
 * handle it before looking for the next. Handlers may start or stop timers meanwhile, so timers_
 * is searched afresh on each pass.
 */
#include "collect/platform/sim/sim_signals.h"

#include <algorithm>

#include "collect/platform/sim/sim_windows.h"

namespace gathra {

using namespace pm;

void SimSignals::advance(std::uint64_t milliseconds) {
    const std::uint64_t target = now_ + milliseconds;
    for (;;) {
        // The timers of windows that are gone went with them.
        std::erase_if(timers_, [&](const Timer& t) { return !windows_.exists(t.hwnd); });
        auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == timers_.end() || next->due > target) break;
        now_ = next->due;
        // Done before delivery, as a handler may change timers_ and invalidate next. Counting from
        // the due time keeps the rhythm: interval 100 and advance(250) from 0 tick at 100 and 200
        // and leave 300 due.
        next->due += next->interval;
        windows_.post_tick(next->hwnd, next->id);
        windows_.dispatch_pending();
    }
    now_ = target;
}

std::uint32_t SimSignals::WinStartTimer(HWND hwnd, std::uint32_t id, std::uint32_t milliseconds) {
    if (!windows_.exists(hwnd)) return 0;
    std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // With an interval of 0 the due time would never pass the target, and advance would not end.
    const std::uint32_t interval = std::max<std::uint32_t>(milliseconds, 1);
    timers_.push_back({hwnd, id, interval, now_ + interval});
    return id;
}

BOOL SimSignals::WinStopTimer(HWND hwnd, std::uint32_t id) {
    const auto removed = std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return removed != 0 ? TRUE : FALSE;
}

BOOL SimSignals::WinAlarm(HWND, std::uint32_t type) {
    alarms_.push_back(type);
    return TRUE;
}

std::uint32_t SimSignals::WinMessageBox(HWND, HWND owner, const char* text, const char* caption, std::uint32_t,
                                        std::uint32_t style) {
    message_boxes_.push_back({owner, text == nullptr ? "" : text, caption == nullptr ? "" : caption, style});
    return MBID_OK;
}

}  // namespace gathra

// The simulated desktop's timers, alarms and message boxes. Time stands
// still unless advanced; advancing delivers each timer tick due on the way,
// in order, each with the messages it causes. Alarms and message boxes are
// recorded; a message box is answered at once with its OK button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "collect/platform/signals.h"

namespace gathra {

class SimWindows;

struct SimMessageBox {
    pm::HWND owner;
    std::string text;
    std::string caption;
    std::uint32_t style;
};

class SimSignals : public pm::Signals {
public:
    explicit SimSignals(SimWindows& windows) : windows_(windows) {}

    std::uint32_t WinStartTimer(pm::HWND hwnd, std::uint32_t id, std::uint32_t milliseconds) override;
    pm::BOOL WinStopTimer(pm::HWND hwnd, std::uint32_t id) override;
    pm::BOOL WinAlarm(pm::HWND desktop, std::uint32_t type) override;
    std::uint32_t WinMessageBox(pm::HWND parent, pm::HWND owner, const char* text, const char* caption,
                                std::uint32_t id, std::uint32_t style) override;

    // Moves the clock on, delivering every timer tick due on the way.
    void advance(std::uint64_t milliseconds);
    std::uint64_t now() const { return now_; }
    const std::vector<std::uint32_t>& alarms() const { return alarms_; }
    const std::vector<SimMessageBox>& message_boxes() const { return message_boxes_; }

private:
    struct Timer {
        pm::HWND hwnd;
        std::uint32_t id;
        std::uint32_t interval;
        std::uint64_t due;
    };

    SimWindows& windows_;
    std::vector<Timer> timers_;
    std::uint64_t now_ = 0;
    std::vector<std::uint32_t> alarms_;
    std::vector<SimMessageBox> message_boxes_;
};

}  // namespace gathra

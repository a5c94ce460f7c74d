// Timers, the alarm and message boxes for the GTK dialogs: a timer is a
// GLib timeout source that posts its tick into the dialogs' queue, the
// alarm is the display's bell, a message box a modal GtkMessageDialog above
// its owner.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "collect/platform/gtk/gtk_windows.h"
#include "collect/platform/signals.h"

namespace gathra {

class GtkSignals : public pm::Signals {
public:
    GtkSignals(GdkDisplay* display, GtkWindows& windows);
    ~GtkSignals() override;
    GtkSignals(const GtkSignals&) = delete;
    GtkSignals& operator=(const GtkSignals&) = delete;

    std::uint32_t WinStartTimer(pm::HWND hwnd, std::uint32_t id, std::uint32_t milliseconds) override;
    pm::BOOL WinStopTimer(pm::HWND hwnd, std::uint32_t id) override;
    pm::BOOL WinAlarm(pm::HWND desktop, std::uint32_t type) override;
    std::uint32_t WinMessageBox(pm::HWND parent, pm::HWND owner, const char* text, const char* caption,
                                std::uint32_t id, std::uint32_t style) override;

    // Ends a message box that waits for its answer (the display is gone).
    void abort_message_box();

private:
    struct Timer {
        GtkWindows* windows;
        pm::HWND hwnd;
        std::uint32_t id;
        guint source;
    };

    static gboolean on_timer(gpointer data);
    void stop_timers_of(pm::HWND hwnd);

    GdkDisplay* display_;
    GtkWindows& windows_;
    std::map<std::pair<pm::HWND, std::uint32_t>, std::unique_ptr<Timer>> timers_;
    GtkWidget* box_ = nullptr;  // the message box that runs
};

}  // namespace gathra

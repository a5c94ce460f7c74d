/*
 * Runs the desktop's timers on the GLib main loop and shows message boxes in a nested loop. A
 * timer only posts ticks to the windows object, and a window's destruction stops its timers
 * through a callback registered there. The windows object must therefore outlive this one.
 */
#include "collect/platform/gtk/gtk_signals.h"

#include <algorithm>

#include "collect/platform/common/system_code_page.h"

namespace gathra {

using namespace pm;

GtkSignals::GtkSignals(GdkDisplay* display, GtkWindows& windows) : display_(display), windows_(windows) {
    windows_.on_destroy([this](HWND hwnd) { stop_timers_of(hwnd); });
}

GtkSignals::~GtkSignals() {
    // The callback holds this object's address, so it is withdrawn before the object goes.
    windows_.on_destroy(nullptr);
    for (auto& [key, timer] : timers_) g_source_remove(timer->source);
}

gboolean GtkSignals::on_timer(gpointer data) {
    auto* t = static_cast<Timer*>(data);
    t->windows->post_tick(t->hwnd, t->id);
    return G_SOURCE_CONTINUE;
}

std::uint32_t GtkSignals::WinStartTimer(HWND hwnd, std::uint32_t id, std::uint32_t milliseconds) {
    if (!windows_.exists(hwnd)) return 0;
    // Starting a running timer again replaces it, so one source exists for each window and id.
    WinStopTimer(hwnd, id);
    auto timer = std::make_unique<Timer>(Timer{&windows_, hwnd, id, 0});
    // GLib keeps the raw pointer as callback data. The map owns the Timer through a unique_ptr, so
    // its address stays fixed until the source is removed. An interval of 0 becomes 1 millisecond.
    timer->source = g_timeout_add(std::max<std::uint32_t>(milliseconds, 1), on_timer, timer.get());
    timers_[{hwnd, id}] = std::move(timer);
    return id;
}

BOOL GtkSignals::WinStopTimer(HWND hwnd, std::uint32_t id) {
    auto it = timers_.find({hwnd, id});
    if (it == timers_.end()) return FALSE;
    // The source goes before the Timer it points to is freed.
    g_source_remove(it->second->source);
    timers_.erase(it);
    return TRUE;
}

void GtkSignals::stop_timers_of(HWND hwnd) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == hwnd) {
            g_source_remove(it->second->source);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

BOOL GtkSignals::WinAlarm(HWND, std::uint32_t) {
    gdk_display_beep(display_);
    return TRUE;
}

std::uint32_t GtkSignals::WinMessageBox(HWND, HWND owner, const char* text, const char* caption, std::uint32_t,
                                        std::uint32_t style) {
    const std::string code_page = system_code_page();
    GtkWindow* parent = windows_.gtk_window(owner);
    GtkWidget* box =
        gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               (style & MB_ERROR) != 0 ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                               code_page_to_utf8(text == nullptr ? "" : text, code_page).c_str());
    if (box == nullptr) return MBID_ERROR;
    gtk_window_set_title(GTK_WINDOW(box), code_page_to_utf8(caption == nullptr ? "" : caption, code_page).c_str());
    gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    // While the box waits for its answer, the dialogs get nothing.
    GtkWindows::Block block(windows_);
    box_ = box;
    const gint response = gtk_dialog_run(GTK_DIALOG(box));
    // Cleared once the loop has ended, so a later abort_message_box does nothing.
    box_ = nullptr;
    gtk_widget_destroy(box);
    // GTK_RESPONSE_NONE is what abort_message_box sends; other responses, closing the box
    // included, count as OK.
    return response == GTK_RESPONSE_NONE ? MBID_ERROR : MBID_OK;
}

void GtkSignals::abort_message_box() {
    // The response ends the nested loop in WinMessageBox, which then cleans up and returns
    // MBID_ERROR.
    if (box_ != nullptr) gtk_dialog_response(GTK_DIALOG(box_), GTK_RESPONSE_NONE);
}

}  // namespace gathra

/*
 * Gives the dialogs' side access to other applications' X11 windows: listing them, reading their
 * properties and sending them messages. Sending with an answer wanted is made synchronous by a
 * nested main loop, which the event filter ends once a result with the awaited serial number
 * arrives. The awaited serial, the answer and the loop are fields because the filter, called by
 * GDK, has no other way to reach the waiting call.
 */
#include "collect/platform/x11/x11_sources.h"

#include <algorithm>

#include "collect/platform/x11/x11_protocol.h"
#include "collect/platform/x11/x11_windows.h"

namespace gathra {

using namespace pm;

X11Sources::X11Sources(GdkDisplay* display) : display_(display) {
    // With no window given, the filter sees the events of all windows, so an answer is caught
    // whichever window it was addressed to. Removing it takes the same function and data pointer,
    // and must happen before the object is gone.
    gdk_window_add_filter(nullptr, filter_answers, this);
}

X11Sources::~X11Sources() { gdk_window_remove_filter(nullptr, filter_answers, this); }

// X window ids have 29 bits; the library's own handles lie above them.
bool X11Sources::is_source(HWND hwnd) const { return hwnd > HWND_BOTTOM && hwnd < 0x20000000; }

NativeWindow X11Sources::native_id(GdkWindow* window) const {
    return window == nullptr ? 0 : static_cast<NativeWindow>(gdk_x11_window_get_xid(window));
}

std::vector<NativeWindow> X11Sources::top_level_windows() {
    std::vector<NativeWindow> list;
    for (Window xid : x11::top_level_windows(display_)) list.push_back(static_cast<NativeWindow>(xid));
    return list;
}

NativeWindow X11Sources::active_window() { return static_cast<NativeWindow>(x11::active_window(display_)); }

std::optional<std::string> X11Sources::window_text(NativeWindow window) { return x11::window_name(display_, window); }

FrameExtents X11Sources::frame_extents(NativeWindow window) { return x11::frame_extents(display_, window); }

bool X11Sources::menu_item_disabled(NativeWindow window, std::uint16_t item) {
    const std::vector<std::uint32_t> disabled = x11::disabled_menu_items(display_, window);
    return std::find(disabled.begin(), disabled.end(), item) != disabled.end();
}

bool X11Sources::post(NativeWindow to, std::uint32_t msg, std::uint32_t mp1, std::uint32_t mp2) {
    // None as the answering window tells the source that nobody waits. The serial still comes from
    // the counter that send uses, so posted and sent messages do not share a number.
    return x11::send_message(display_, to, msg, mp1, mp2, None, next_serial_++);
}

std::optional<std::uint32_t> X11Sources::send(NativeWindow to, std::uint32_t msg, std::uint32_t mp1, std::uint32_t mp2,
                                              NativeWindow answer_to) {
    const std::uint32_t serial = next_serial_++;
    if (!x11::send_message(display_, to, msg, mp1, mp2, answer_to, serial)) return std::nullopt;
    // The message has gone out at this point, so an empty result does not mean that it was not
    // sent, only that there is no answer to report.
    if (answer_to == 0) return std::nullopt;
    // The answer can be noted only while the loop below dispatches events, so setting these fields
    // after the message was sent loses nothing.
    awaited_serial_ = serial;
    answered_ = false;
    answer_ = 0;
    answer_loop_ = g_main_loop_new(nullptr, FALSE);
    const guint timeout = g_timeout_add(
        x11_protocol::answer_timeout_ms,
        [](gpointer data) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
        },
        answer_loop_);
    g_main_loop_run(answer_loop_);
    // Without an answer the timeout ended the wait and removed itself.
    if (answered_) g_source_remove(timeout);
    g_main_loop_unref(answer_loop_);
    answer_loop_ = nullptr;
    awaited_serial_ = 0;
    // A flag of its own is needed because 0 is a valid result: a source that answers 0 gives a
    // value of 0, while silence gives nothing.
    if (!answered_) return std::nullopt;
    return static_cast<std::uint32_t>(answer_);
}

void X11Sources::give_up_waiting() {
    if (answer_loop_ != nullptr) g_main_loop_quit(answer_loop_);
}

GdkFilterReturn X11Sources::filter_answers(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11Sources*>(data);
    const XEvent* e = static_cast<const XEvent*>(xevent);
    if (e->type != ClientMessage ||
        e->xclient.message_type != gdk_x11_get_xatom_by_name_for_display(self->display_, x11_protocol::result_atom))
        return GDK_FILTER_CONTINUE;
    // Answers that come too late are told apart by serial: if 7 timed out and 8 is awaited, the
    // answer to 7 changes nothing. The cast matters because Xlib hands 32-bit data over as long,
    // where a serial with its top bit set may arrive negative.
    if (self->awaited_serial_ != 0 && static_cast<std::uint32_t>(e->xclient.data.l[0]) == self->awaited_serial_) {
        self->answered_ = true;
        self->answer_ = e->xclient.data.l[1];
        if (self->answer_loop_ != nullptr) g_main_loop_quit(self->answer_loop_);
    }
    // Result messages end here, matched or not; other events were passed on to GTK above.
    return GDK_FILTER_REMOVE;
}

}  // namespace gathra

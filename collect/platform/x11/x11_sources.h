// The other applications' windows on the X11 desktop, for the GTK dialogs:
// the top-level windows and their names through Xlib (x11_windows.h), and
// the messages and answers of x11_protocol.h. A window's handle is its X
// window id (29 bits), so it never meets the library's own handles.
#pragma once

#include "collect/platform/gtk/source_windows.h"

// After the presentation-manager vocabulary: GLib's TRUE and FALSE are
// macros of the same values.
#include <gdk/gdkx.h>

namespace gathra {

class X11Sources : public SourceWindows {
public:
    explicit X11Sources(GdkDisplay* display);
    ~X11Sources() override;
    X11Sources(const X11Sources&) = delete;
    X11Sources& operator=(const X11Sources&) = delete;

    bool is_source(pm::HWND hwnd) const override;
    NativeWindow native_id(GdkWindow* window) const override;
    std::vector<NativeWindow> top_level_windows() override;
    NativeWindow active_window() override;
    std::optional<std::string> window_text(NativeWindow window) override;
    FrameExtents frame_extents(NativeWindow window) override;
    bool menu_item_disabled(NativeWindow window, std::uint16_t item) override;
    bool post(NativeWindow to, std::uint32_t msg, std::uint32_t mp1, std::uint32_t mp2) override;
    std::optional<std::uint32_t> send(NativeWindow to, std::uint32_t msg, std::uint32_t mp1, std::uint32_t mp2,
                                      NativeWindow answer_to) override;

    // Ends a wait for an answer at once (the display is gone).
    void give_up_waiting();

private:
    static GdkFilterReturn filter_answers(GdkXEvent* xevent, GdkEvent* event, gpointer data);

    GdkDisplay* display_;
    std::uint32_t next_serial_ = 1;
    std::uint32_t awaited_serial_ = 0;
    bool answered_ = false;
    long answer_ = 0;
    GMainLoop* answer_loop_ = nullptr;
};

}  // namespace gathra

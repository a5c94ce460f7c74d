// The other applications' windows on the X11 desktop, through Xlib where
// the toolkit has no call: the top-level windows in stacking order, their
// names, the active window, messages and the menu property of
// x11_protocol.h. Every call tolerates a window that has gone away.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collect/platform/gtk/source_windows.h"

// After the presentation-manager vocabulary: GLib's TRUE and FALSE are
// macros of the same values.
#include <gdk/gdkx.h>

namespace gathra::x11 {

// The top-level windows, top of the stacking order first: the window
// manager's _NET_CLIENT_LIST_STACKING when it keeps one, else the root's
// children (each replaced by the client window inside it, the one that
// carries WM_STATE, when a window manager framed it).
std::vector<Window> top_level_windows(GdkDisplay* display);

// The window's name in UTF-8: _NET_WM_NAME, else WM_NAME (Latin-1 or
// compound text converted); nothing when it has neither.
std::optional<std::string> window_name(GdkDisplay* display, Window window);

// _NET_ACTIVE_WINDOW of the root; 0 when no window manager keeps it.
Window active_window(GdkDisplay* display);

// The widths of the window manager's frame around the window
// (_NET_FRAME_EXTENTS); all 0 when it has none.
FrameExtents frame_extents(GdkDisplay* display, Window window);

// Sends a GATHRA_WM_COMMAND client message. False when the window is gone.
bool send_message(GdkDisplay* display, Window to, std::uint32_t msg, std::uint32_t mp1, std::uint32_t mp2,
                  Window answer_to, std::uint32_t serial);

// The menu items GATHRA_MENU_DISABLED lists (empty when it is missing).
std::vector<std::uint32_t> disabled_menu_items(GdkDisplay* display, Window window);

}  // namespace gathra::x11

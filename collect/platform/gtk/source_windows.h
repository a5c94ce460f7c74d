// The other applications' windows, as the toolkit's dialogs need them:
// what lies below the toolkit, in the window system (on the X11 desktop,
// x11/x11_sources.h). Windows are named by native ids, which are also
// their handles; the library's own dialogs are among them, under the
// native ids of their toolkit windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collect/platform/pm_types.h"

typedef struct _GdkWindow GdkWindow;

namespace gathra {

using NativeWindow = std::uint32_t;

// The widths of the window manager's frame around a window; all 0 when it
// has none.
struct FrameExtents {
    long left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

class SourceWindows {
public:
    virtual ~SourceWindows() = default;

    // Whether the handle can name another application's window.
    virtual bool is_source(pm::HWND hwnd) const = 0;
    // The native id of a toolkit window; 0 when it has none yet.
    virtual NativeWindow native_id(GdkWindow* window) const = 0;

    // The desktop's top-level windows, top of the stacking order first.
    virtual std::vector<NativeWindow> top_level_windows() = 0;
    // The active window; 0 when no window manager tells it.
    virtual NativeWindow active_window() = 0;
    // The window's text in UTF-8; nothing when it has none.
    virtual std::optional<std::string> window_text(NativeWindow window) = 0;
    virtual FrameExtents frame_extents(NativeWindow window) = 0;
    // Whether the window's menu item is disabled now.
    virtual bool menu_item_disabled(NativeWindow window, std::uint16_t item) = 0;

    // Posts the message to the window; false when the window is gone.
    virtual bool post(NativeWindow to, std::uint32_t msg, std::uint32_t mp1, std::uint32_t mp2) = 0;
    // Sends it and waits for the answer, which comes to `answer_to`; the
    // result, or nothing when the window is gone or did not answer in time.
    virtual std::optional<std::uint32_t> send(NativeWindow to, std::uint32_t msg, std::uint32_t mp1, std::uint32_t mp2,
                                              NativeWindow answer_to) = 0;
};

}  // namespace gathra

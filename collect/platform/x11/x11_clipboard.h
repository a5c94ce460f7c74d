// The clipboard of the X11 desktop: the CLIPBOARD selection, read through
// GTK's clipboard. Opening it asks the owner for TARGETS (nothing is
// cached); each target becomes a format (clipboard_targets.h); the
// metafile is the picture target's bytes. While the owner is asked, the
// dialogs get nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "collect/platform/common/clipboard_bookkeeping.h"
#include "collect/platform/gtk/gtk_windows.h"
#include "collect/platform/x11/clipboard_targets.h"

namespace gathra {

class X11Clipboard : public ClipboardBookkeeping {
public:
    X11Clipboard(GdkDisplay* display, GtkWindows& windows, pm::Files& files);

    pm::BOOL WinOpenClipbrd() override;
    pm::BOOL WinCloseClipbrd() override;
    std::uintptr_t WinQueryClipbrdData(pm::ATOM format) override;

private:
    std::optional<std::vector<std::uint8_t>> clipboard_bytes(const char* target);

    GdkDisplay* display_;
    GtkWindows& windows_;
    std::vector<ClipboardFormat> targets_;  // the formats on offer, as formats_ lists them
    std::vector<pm::HMF> metafiles_;        // read while open, dropped at close
};

}  // namespace gathra

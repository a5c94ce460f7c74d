// Real windows on the X11 desktop: the platform whose dialogs are GTK 3
// windows (gtk/gtk_windows.h) among the other applications' X11 windows
// (x11_sources.h), with the CLIPBOARD selection (x11_clipboard.h), GLib
// timers and GTK message boxes (gtk/gtk_signals.h), the host's files
// (common/host_files.h) and the library-wide flags shared by the user's
// processes (common/shared_flags.h).
//
// GTK's X11 backend is forced; the host's locale is the host's (the library
// never sets it).
//
// When the library opened the display itself, losing it (the X server ends)
// does not end the process, as GTK would: the dialog that waits ends with
// its cancel command, the loss goes to standard error in one line, and the
// desktop is gone for the rest of the process.
#pragma once

#include <string>

#include "collect/platform/common/host_files.h"
#include "collect/platform/gtk/dialog_units.h"
#include "collect/platform/gtk/gtk_signals.h"
#include "collect/platform/gtk/gtk_windows.h"
#include "collect/platform/platform.h"
#include "collect/platform/x11/x11_clipboard.h"
#include "collect/platform/x11/x11_sources.h"

namespace gathra {

class X11Desktop : public pm::Platform {
public:
    // Opens the display DISPLAY names through GTK; nullptr when it cannot,
    // with the reason in `failure`.
    static X11Desktop* open(std::string& failure);

    // Whether the display was lost; then `failure` says so.
    bool lost(std::string& failure) const;

private:
    X11Desktop(GdkDisplay* display, DialogUnitScale scale, bool own_display);

    static int on_io_error(Display* display);
    static void on_io_error_exit(Display* display, void* data);

    GdkDisplay* display_;
    std::string name_;
    bool lost_ = false;

    HostFiles files_;
    X11Sources sources_;
    GtkWindows windows_;
    X11Clipboard clipboard_;
    GtkSignals signals_;
};

}  // namespace gathra

#include "collect/platform/x11/x11_desktop.h"

#include <cstdlib>

#include "collect/platform/common/shared_flags.h"
#include "collect/platform/gtk/dialog_style.h"
#include "collect/platform/x11/x11_platform.h"

namespace gathra {

X11Desktop* X11Desktop::open() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return nullptr;
    gdk_set_allowed_backends("x11");
    // The host's locale is the host's: the library never sets it.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    const std::optional<DialogUnitScale> scale = measure_dialog_units();
    if (!scale) return nullptr;
    apply_dialog_style(display);
    return new X11Desktop(display, *scale);
}

X11Desktop::X11Desktop(GdkDisplay* display, DialogUnitScale scale)
    : sources_(display),
      windows_(*this, display, scale, sources_),
      clipboard_(display, windows_, files_),
      signals_(display, windows_) {
    attach(windows_, clipboard_, files_, signals_, SharedFlags::of_this_process());
}

// Opened once and kept to the end of the process: GTK cannot be closed.
pm::Platform* x11_desktop() {
    static X11Desktop* const desktop = X11Desktop::open();
    return desktop;
}

}  // namespace gathra

#include "collect/platform/x11/x11_desktop.h"

#include <cstdlib>

#include "collect/platform/common/shared_flags.h"
#include "collect/platform/gtk/dialog_style.h"
#include "collect/platform/x11/display_probe.h"
#include "collect/platform/x11/x11_platform.h"

namespace gathra {

namespace {

// How long opening the display may take: a server that accepts the
// connection and never answers is given up after this.
constexpr int display_answer_timeout_ms = 3000;

}  // namespace

X11Desktop* X11Desktop::open(std::string& failure) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        failure = "cannot open display: DISPLAY is not set";
        return nullptr;
    }
    const std::string cannot_open = std::string("cannot open display \"") + name + "\"";
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        // GTK is not running in this process yet: it opens the display.
        if (!x11::x_server_answers(name, display_answer_timeout_ms)) {
            failure = cannot_open;
            return nullptr;
        }
        gdk_set_allowed_backends("x11");
        // The host's locale is the host's: the library never sets it.
        gtk_disable_setlocale();
        if (!gtk_init_check(nullptr, nullptr) || (display = gdk_display_get_default()) == nullptr) {
            failure = cannot_open;
            return nullptr;
        }
    }
    if (!GDK_IS_X11_DISPLAY(display)) {
        failure = "the host's GTK runs on a display that is not X11";
        return nullptr;
    }
    const std::optional<DialogUnitScale> scale = measure_dialog_units();
    if (!scale) {
        failure = "the dialog font has no sizes on display \"" + std::string(name) + "\"";
        return nullptr;
    }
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
// Until it opens, each call tries again.
pm::Platform* x11_desktop(std::string& failure) {
    static X11Desktop* desktop = nullptr;
    if (desktop == nullptr) desktop = X11Desktop::open(failure);
    return desktop;
}

}  // namespace gathra

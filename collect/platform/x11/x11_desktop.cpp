#include "collect/platform/x11/x11_desktop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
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

// The desktop whose display's loss the Xlib handlers below take care of.
X11Desktop* watched = nullptr;
XIOErrorHandler earlier_io_error_handler = nullptr;

}  // namespace

X11Desktop* X11Desktop::open(std::string& failure) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        failure = "cannot open display: DISPLAY is not set";
        return nullptr;
    }
    const std::string cannot_open = std::string("cannot open display \"") + name + "\"";
    GdkDisplay* display = gdk_display_get_default();
    const bool own_display = display == nullptr;
    if (own_display) {
        // GTK is not running in this process yet: it opens the display,
        // while the probe's connection keeps the server from resetting.
        int probe = -1;
        if (!x11::x_server_answers(name, display_answer_timeout_ms, &probe)) {
            failure = cannot_open;
            return nullptr;
        }
        gdk_set_allowed_backends("x11");
        // The host's locale is the host's: the library never sets it.
        gtk_disable_setlocale();
        const bool opened = gtk_init_check(nullptr, nullptr) && (display = gdk_display_get_default()) != nullptr;
        if (probe >= 0) close(probe);
        if (!opened) {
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
    return new X11Desktop(display, *scale, own_display);
}

X11Desktop::X11Desktop(GdkDisplay* display, DialogUnitScale scale, bool own_display)
    : display_(display),
      name_(gdk_display_get_name(display)),
      sources_(display),
      windows_(*this, display, scale, sources_),
      clipboard_(display, windows_, files_),
      signals_(display, windows_) {
    attach(windows_, clipboard_, files_, signals_, SharedFlags::of_this_process());
    windows_.on_give_up([this] { signals_.abort_message_box(); });
    // A display the host opened is the host's to lose; one the library
    // opened must not take the host with it. GTK ends the process from its
    // Xlib I/O error handler, and Xlib after every such handler, unless the
    // display has an exit handler that returns.
    if (own_display) {
        watched = this;
        earlier_io_error_handler = XSetIOErrorHandler(on_io_error);
        XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display), on_io_error_exit, this);
    }
}

bool X11Desktop::lost(std::string& failure) const {
    if (lost_) failure = "cannot open display \"" + name_ + "\": its connection was lost";
    return lost_;
}

int X11Desktop::on_io_error(Display* display) {
    if (watched != nullptr && display == gdk_x11_display_get_xdisplay(watched->display_)) return 0;
    return earlier_io_error_handler != nullptr ? earlier_io_error_handler(display) : 0;
}

// Xlib calls this after the I/O error handler, where it would end the
// process: the display is dead from now on (Xlib does nothing more on it),
// the toolkit's wait for its connection is put to sleep for good, and every
// wait of the dialogs ends.
void X11Desktop::on_io_error_exit(Display* display, void* data) {
    auto* self = static_cast<X11Desktop*>(data);
    if (self->lost_) return;
    self->lost_ = true;
    std::fprintf(stderr, "gathra: lost the display \"%s\"\n", self->name_.c_str());
    // The dead connection would wake the main loop without end: a pipe that
    // never becomes readable takes its place (its write end stays open, so
    // it never reads as ended).
    int never[2];
    if (pipe2(never, O_CLOEXEC) == 0) {
        dup2(never[0], ConnectionNumber(display));
        close(never[0]);
    }
    self->sources_.give_up_waiting();
    self->signals_.abort_message_box();
    self->windows_.display_lost();
}

// Opened once and kept to the end of the process: GTK cannot be closed.
// Until it opens, each call tries again.
pm::Platform* x11_desktop(std::string& failure) {
    static X11Desktop* desktop = nullptr;
    if (desktop == nullptr) desktop = X11Desktop::open(failure);
    if (desktop != nullptr && desktop->lost(failure)) return nullptr;
    return desktop;
}

}  // namespace gathra

/*
 * Runs presentation-manager dialogs and window calls on GTK over X11. Each dialog and template
 * control has a record in windows_, found by handle through own(); handles in the range of X
 * window ids go to the Xlib helpers instead. WinDlgBox builds the widgets, lets the dialog
 * procedure initialise them, then runs a GLib loop until WinDismissDlg quits it. Posted messages
 * wait in queue_ and leave one at a time from an idle source, while sent ones reach the procedure
 * directly. A raised blocked_ holds that delivery back during waits, and whoever lowers it must
 * call schedule_delivery again.
 */
#include "collect/platform/x11_desktop.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "collect/platform/platform_files.h"
#include "collect/platform/system_code_page.h"
#include "collect/platform/x11_protocol.h"
#include "collect/platform/x11_windows.h"

namespace gathra {

using namespace pm;

namespace {

// Must match the selector in dialog_css. The style sheet is installed for the whole screen, and
// this name is what confines it to the library's dialogs when the host has GTK windows of its own.
constexpr char dialog_widget_name[] = "gathra-dialog";

// The dialogs' look: the template font for every control, and controls no
// larger than their template sizes.
constexpr char dialog_css[] =
    "#gathra-dialog, #gathra-dialog * { font-family: Helvetica, sans-serif; font-size: 8pt; }\n"
    "#gathra-dialog button { min-height: 0; min-width: 0; padding: 0 2px; }\n"
    "#gathra-dialog radiobutton { min-height: 0; min-width: 0; padding: 0; }\n"
    "#gathra-dialog radiobutton radio { margin: 0; }\n";

// GTK's signal handlers have many types; GCallback stands for them all.
template <typename F>
GCallback callback(F* f) {
    // The cast hides a wrong signature from the compiler, so each handler's parameters and result
    // must be checked by hand against the signal it is connected to.
    return reinterpret_cast<GCallback>(reinterpret_cast<void (*)()>(f));
}

std::int32_t screen_height() { return gdk_window_get_height(gdk_get_default_root_window()); }
std::int32_t screen_width() { return gdk_window_get_width(gdk_get_default_root_window()); }

// Expands the palette image to 24-bit RGB. The caller owns the pixbuf and must unref it; an empty
// image gives null. An index beyond the palette comes out black.
GdkPixbuf* pixbuf_of(const BitmapImage& image) {
    if (image.width == 0 || image.height == 0) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, image.width, image.height);
    if (pixbuf == nullptr) return nullptr;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t index = image.pixel(x, y);
            const PaletteEntry colour = index < image.palette.size() ? image.palette[index] : PaletteEntry{0, 0, 0};
            // Rows can be padded, so they are stepped by the pixbuf's stride and not by width * 3.
            guchar* p = pixels + y * stride + x * 3;
            p[0] = colour.red;
            p[1] = colour.green;
            p[2] = colour.blue;
        }
    }
    return pixbuf;
}

}  // namespace

// ---- Opening ----

std::unique_ptr<X11Desktop> X11Desktop::open() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return nullptr;
    // This and the locale call below take effect only when they come before GTK is initialised.
    gdk_set_allowed_backends("x11");
    // The host's locale is the host's: the library never sets it.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    GdkDisplay* display = gdk_display_get_default();
    // The rest of the class calls gdk_x11 functions on this display, so a display of another
    // backend is refused here.
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return nullptr;

    PangoContext* context = gdk_pango_context_get();
    PangoFontDescription* font = pango_font_description_from_string(dialog_font);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, dialog_unit_sample, -1);
    int sample_width = 0;
    pango_layout_get_size(layout, &sample_width, nullptr);
    const int sample_length = static_cast<int>(std::strlen(dialog_unit_sample));
    // The average character width, rounded to the nearest Pango unit by adding half the divisor: a
    // sample of 4 characters 4106 units wide gives (4106 + 2) / 4 = 1027, where plain division
    // would give 1026. The height is ascent plus descent, in the same units.
    const DialogUnitScale scale{(sample_width + sample_length / 2) / sample_length,
                                pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)};
    g_object_unref(layout);
    pango_font_metrics_unref(metrics);
    pango_font_description_free(font);
    g_object_unref(context);
    if (scale.char_width <= 0 || scale.char_height <= 0) return nullptr;

    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, dialog_css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_display_get_default_screen(display), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference to the provider, so the style stays in force after this
    // one is dropped.
    g_object_unref(css);
    return std::unique_ptr<X11Desktop>(new X11Desktop(display, scale));
}

X11Desktop::X11Desktop(GdkDisplay* display, DialogUnitScale scale)
    : display_(display), scale_(scale), code_page_(system_code_page()) {
    // A null window makes the filter see the X events of all windows, so an answer is caught
    // whichever dialog it is addressed to. The filter keeps `this`, and the destructor must remove
    // it with the same function and pointer.
    gdk_window_add_filter(nullptr, filter_answers, this);
}

X11Desktop::~X11Desktop() { gdk_window_remove_filter(nullptr, filter_answers, this); }

// ---- Handles ----

X11Desktop::Own* X11Desktop::own(HWND hwnd) {
    // Null stands for other applications' windows, made-up menu handles and windows already
    // destroyed. A found pointer is good only until destroy_dialog erases the entry, so code that
    // ran a dialog procedure in between should look the handle up again.
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
}

// X window ids have 29 bits; the library's own handles lie above them.
bool X11Desktop::foreign(HWND hwnd) { return hwnd > HWND_BOTTOM && hwnd < 0x20000000; }

// Turns an X window into the handle callers know: one of the library's realized dialogs gives its
// own handle, any other window its X id. Without this a dialog would appear to its owner as a
// foreign window.
HWND X11Desktop::handle_of_xid(unsigned long xid) const {
    for (const auto& [handle, w] : windows_) {
        if (w.kind == Kind::dialog && w.widget != nullptr) {
            GdkWindow* g = gtk_widget_get_window(w.widget);
            if (g != nullptr && gdk_x11_window_get_xid(g) == xid) return handle;
        }
    }
    return static_cast<HWND>(xid);
}

// The way back from handle_of_xid. The result is 0 for a control, for an unknown handle and for a
// dialog that is not realized yet; send_foreign takes 0 to mean that nobody can receive an answer.
unsigned long X11Desktop::xid_of(HWND hwnd) const {
    if (foreign(hwnd)) return hwnd;
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || it->second.kind != Kind::dialog) return 0;
    GdkWindow* g = gtk_widget_get_window(it->second.widget);
    return g == nullptr ? 0 : gdk_x11_window_get_xid(g);
}

// ---- Dialogs ----

void X11Desktop::create_control(Own& dialog, const ControlTemplate& c, GSList*& group, GtkWidget*& group_none) {
    // The caller passes `group` and `group_none` from one control to the next, which is how radio
    // buttons in template order end up in one GTK group.
    Own control;
    control.desktop = this;
    control.parent = dialog.handle;
    control.id = c.id;
    control.text = c.text;
    control.style = c.style;
    control.visible = (c.style & WS_VISIBLE) != 0;
    control.x = dialog_x_pixels(scale_, c.x);
    control.y = dialog_y_pixels(scale_, c.y);
    // The size is the distance between two converted edges, not the converted size, so neighbours
    // meet without a gap or overlap. If a unit were 1.5 pixels, rounded down, a control at 1 with
    // width 1 would span pixels 1 to 3, and its neighbour at 2 would start at 3.
    control.cx = dialog_x_pixels(scale_, c.x + c.cx) - control.x;
    control.cy = dialog_y_pixels(scale_, c.y + c.cy) - control.y;
    const std::string label = code_page_to_utf8(c.text, code_page_);
    // A control with the group style ends the group before it, and the next radio button then
    // starts a new one with its own hidden member.
    if (c.style & WS_GROUP) {
        group = nullptr;
        group_none = nullptr;
    }
    const bool button = c.window_class == WindowClass::button;
    if (button && (c.style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON) {
        control.kind = Kind::radio_button;
        if (group_none == nullptr) {
            // A GTK group always has a checked member; this one stands for none.
            group_none = gtk_radio_button_new(nullptr);
            // The hidden button is put in no container, so nothing else would own it. The
            // reference taken here is released through `unseen` in destroy_dialog.
            g_object_ref_sink(group_none);
            dialog.unseen.push_back(group_none);
            group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(group_none));
        }
        control.widget =
            label.empty() ? gtk_radio_button_new(group) : gtk_radio_button_new_with_label(group, label.c_str());
        // GTK puts a new member at the head of the list, so the old pointer no longer names the
        // whole group and must be read again.
        group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(control.widget));
        // BM_SETCHECK unchecks this button by checking the hidden one.
        control.group_none = group_none;
    } else if (button) {
        control.kind = Kind::push_button;
        control.widget = gtk_button_new_with_label(label.c_str());
    } else {
        control.kind = Kind::static_control;
        control.widget = gtk_label_new(label.c_str());
        gtk_label_set_xalign(GTK_LABEL(control.widget), 0.0f);
        gtk_label_set_yalign(GTK_LABEL(control.widget), 0.0f);
        // An ellipsized label may become narrower than its text, so long text does not push the
        // control beyond its template width.
        gtk_label_set_ellipsize(GTK_LABEL(control.widget), PANGO_ELLIPSIZE_END);
    }
    gtk_widget_set_can_focus(control.widget, (c.style & WS_TABSTOP) != 0);
    const HWND handle = new_handle();
    control.handle = handle;
    // The record moves into the map, and from here on `w` must be used. The signal handlers below
    // receive its address, so the entry has to stay where it is until the widget is destroyed.
    auto [it, inserted] = windows_.emplace(handle, std::move(control));
    Own& w = it->second;
    dialog.children.push_back(handle);
    gtk_fixed_put(GTK_FIXED(dialog.fixed), w.widget, 0, 0);
    if (w.kind == Kind::push_button) g_signal_connect(w.widget, "clicked", callback(on_push_button), &w);
    if (w.kind == Kind::radio_button) g_signal_connect(w.widget, "clicked", callback(on_radio_button), &w);
    place(w);
}

// Puts a control at its place in the dialog: its y counts from the bottom.
void X11Desktop::place(Own& control) {
    Own* dialog = own(control.parent);
    if (dialog == nullptr || control.widget == nullptr) return;
    // At least 1, because GTK reads -1 as a wish for the widget's natural size.
    gtk_widget_set_size_request(control.widget, std::max(control.cx, 1), std::max(control.cy, 1));
    // GTK counts from the top. In a dialog 200 high, a control at y 10 with height 14 gets its top
    // at 200 - 10 - 14 = 176. The picture below keeps its own height instead: one 32 high goes to
    // 200 - 10 - 32 = 158, with its lower edge on the control's.
    gtk_fixed_move(GTK_FIXED(dialog->fixed), control.widget, control.x, dialog->cy - control.y - control.cy);
    if (control.image != nullptr) {
        GdkPixbuf* pixbuf = gtk_image_get_pixbuf(GTK_IMAGE(control.image));
        const int height = pixbuf == nullptr ? 0 : gdk_pixbuf_get_height(pixbuf);
        gtk_fixed_move(GTK_FIXED(dialog->fixed), control.image, control.x, dialog->cy - control.y - height);
    }
    refresh_static(control);
}

void X11Desktop::lay_out(Own& dialog) {
    if (dialog.cx > 0 && dialog.cy > 0) gtk_widget_set_size_request(dialog.fixed, dialog.cx, dialog.cy);
    // The controls' positions are worked out from the dialog's height, so all of them are placed
    // again, also those that did not change.
    for (HWND child : dialog.children)
        if (Own* c = own(child)) place(*c);
}

// A static shows its text, or in the bitmap style its bitmap.
void X11Desktop::refresh_static(Own& control) {
    // Other kinds of control come through here too, since place ends with this call; for them just
    // the visible flag counts.
    if (control.kind != Kind::static_control) {
        gtk_widget_set_visible(control.widget, control.visible);
        return;
    }
    const bool picture = (control.style & SS_PRIMARYSTYLES) == SS_BITMAP;
    gtk_widget_set_visible(control.widget, control.visible && !picture);
    if (control.image != nullptr) gtk_widget_set_visible(control.image, control.visible && picture);
}

void X11Desktop::show_dialog(Own& dialog) {
    GtkWindow* window = GTK_WINDOW(dialog.widget);
    // Controls are laid out and the window is moved before it is shown, so it does not appear
    // first at another place or size. Clearing the focus afterwards leaves no control focused at
    // the start.
    lay_out(dialog);
    gtk_window_set_keep_above(window, TRUE);
    move_dialog(dialog);
    gtk_widget_show(dialog.widget);
    gtk_window_set_focus(window, nullptr);
}

// The window goes where its frame's bottom-right corner falls on the
// dialog rectangle's, so the frame's right and bottom edges lie where the
// rectangle's were asked to be. The window manager tells its frame's
// widths; a dialog placed before they were known is placed again once it is
// mapped. (Without a window manager there is no frame.)
void X11Desktop::move_dialog(Own& dialog) {
    GdkWindow* g = gtk_widget_get_window(dialog.widget);
    if (g == nullptr) return;
    const x11::FrameExtents frame = x11::frame_extents(display_, gdk_x11_window_get_xid(g));
    // Remembered so that fit_frame can tell whether the manager has reported other widths since.
    dialog.placed_with = frame;
    gtk_window_set_gravity(GTK_WINDOW(dialog.widget), GDK_GRAVITY_STATIC);
    // Static gravity makes the coordinates those of the window inside the frame. On a screen 768
    // high, a dialog at y 100, 200 high, with a lower frame edge of 4 goes to 768 - 100 - 200 - 4
    // = 464. Its frame then ends at 668, which is 100 above the screen's bottom.
    gtk_window_move(GTK_WINDOW(dialog.widget), dialog.x - static_cast<std::int32_t>(frame.right),
                    screen_height() - dialog.y - dialog.cy - static_cast<std::int32_t>(frame.bottom));
}

void X11Desktop::fit_frame(Own& dialog) {
    GdkWindow* g = gtk_widget_get_window(dialog.widget);
    if (g == nullptr) return;
    if (x11::frame_extents(display_, gdk_x11_window_get_xid(g)) != dialog.placed_with) move_dialog(dialog);
}

gboolean X11Desktop::on_map(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Own*>(data);
    w->desktop->fit_frame(*w);
    return FALSE;
}

// Runs a dialog from creation to destruction and returns the result given to WinDismissDlg. It
// does not return before the dialog is dismissed, and a procedure may call it again for a nested
// dialog. A missing template or procedure, or a parent other than the desktop, gives DID_ERROR
// before anything is created.
std::uint32_t X11Desktop::WinDlgBox(HWND parent, HWND, PFNWP procedure, HMODULE module, std::uint32_t dialog_id,
                                    void* create_params) {
    const DialogTemplate* t = dialog_template(module, dialog_id);
    if (t == nullptr || procedure == nullptr || parent != HWND_DESKTOP) return DID_ERROR;

    const HWND handle = new_handle();
    Own& dialog = windows_[handle];
    dialog.desktop = this;
    dialog.handle = handle;
    dialog.parent = HWND_DESKTOP;
    dialog.id = dialog_id;
    dialog.kind = Kind::dialog;
    dialog.text = t->title;
    dialog.style = t->frame_style | WS_VISIBLE;
    dialog.visible = true;
    dialog.x = dialog_x_pixels(scale_, t->x);
    dialog.y = dialog_y_pixels(scale_, t->y);
    dialog.cx = dialog_x_pixels(scale_, t->x + t->cx) - dialog.x;
    dialog.cy = dialog_y_pixels(scale_, t->y + t->cy) - dialog.y;
    dialog.procedure = procedure;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    dialog.widget = window;
    gtk_widget_set_name(window, dialog_widget_name);
    gtk_window_set_title(GTK_WINDOW(window), code_page_to_utf8(t->title, code_page_).c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_deletable(GTK_WINDOW(window), (t->frame_creation_flags & FCF_SYSMENU) != 0);
    gtk_window_set_decorated(GTK_WINDOW(window), (t->frame_creation_flags & FCF_TITLEBAR) != 0);
    dialog.fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), dialog.fixed);
    gtk_widget_show(dialog.fixed);
    GSList* group = nullptr;
    GtkWidget* group_none = nullptr;
    for (const ControlTemplate& c : t->controls) create_control(windows_[handle], c, group, group_none);
    Own& d = windows_[handle];
    lay_out(d);
    // The handlers keep the address of the dialog's record, which must not move before
    // destroy_dialog destroys the widget.
    g_signal_connect(window, "delete-event", callback(on_delete), &d);
    g_signal_connect(window, "focus-in-event", callback(on_focus_in), &d);
    g_signal_connect(window, "focus-out-event", callback(on_focus_out), &d);
    g_signal_connect(window, "map-event", callback(on_map), &d);
    // Creates the X window without showing it. The decoration calls below need it, and so does
    // WM_INITDLG: a procedure that sends to another application there already has a window to
    // receive the answer.
    gtk_widget_realize(window);
    // A dialog frame has its title bar and system menu, and neither minimise
    // nor maximise buttons.
    const bool system_menu = (t->frame_creation_flags & FCF_SYSMENU) != 0;
    gdk_window_set_decorations(
        gtk_widget_get_window(window),
        static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE | (system_menu ? GDK_DECOR_MENU : 0)));
    gdk_window_set_functions(gtk_widget_get_window(window),
                             static_cast<GdkWMFunction>(GDK_FUNC_MOVE | (system_menu ? GDK_FUNC_CLOSE : 0)));

    // Pushed before WM_INITDLG, because schedule_delivery does nothing without a running dialog
    // and messages posted during initialisation would stay unscheduled.
    running_dialogs_.push_back(handle);
    procedure(*this, handle, WM_INITDLG, MPFROMHWND(0), MPFROMP(create_params));
    // A procedure may dismiss the dialog during WM_INITDLG. There is no loop to quit then, so the
    // dialog is neither shown nor run, and its result is returned directly.
    if (Own* w = own(handle); w != nullptr && !w->dismissed) {
        // The procedure may also have hidden it through WinSetWindowPos; the loop runs all the
        // same, and a later SWP_SHOW brings it up.
        if (w->visible) show_dialog(*w);
        w->loop = g_main_loop_new(nullptr, FALSE);
        schedule_delivery();
        g_main_loop_run(w->loop);
        g_main_loop_unref(w->loop);
        w->loop = nullptr;
    }
    // Read before destroy_dialog erases the record that holds it.
    const std::uint32_t result = own(handle)->result;
    running_dialogs_.pop_back();
    destroy_dialog(handle);
    // Messages for an outer dialog may still be queued, and its loop goes on once this call
    // returns.
    schedule_delivery();
    return result;
}

void X11Desktop::destroy_dialog(HWND dialog) {
    Own* d = own(dialog);
    if (d == nullptr) return;
    // The timer source goes before its entry: erasing the entry frees the Timer that the source's
    // callback points to.
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == dialog) {
            g_source_remove(it->second->source);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    const std::vector<HWND> children = d->children;
    // Messages still queued for the dialog or its controls are dropped along with them.
    std::erase_if(queue_, [&](const Queued& q) {
        return q.hwnd == dialog || std::find(children.begin(), children.end(), q.hwnd) != children.end();
    });
    // The widgets go before the records, since their signal handlers point into windows_. The
    // dialog's widget takes the controls inside it along; the hidden radio buttons lie outside it
    // and are destroyed and released separately.
    gtk_widget_destroy(d->widget);
    for (GtkWidget* unseen : d->unseen) {
        gtk_widget_destroy(unseen);
        g_object_unref(unseen);
    }
    // The bitmaps its pictures showed are nobody else's.
    for (HWND child : children) {
        if (const Own* c = own(child); c != nullptr && c->bitmap != 0) bitmaps_.erase(c->bitmap);
        windows_.erase(child);
    }
    windows_.erase(dialog);
    gdk_display_flush(display_);
}

// Hides the dialog and ends its loop, but leaves the record and widgets to WinDlgBox, as the
// caller is often the dialog's own procedure. A second call returns FALSE and keeps the first
// result.
BOOL X11Desktop::WinDismissDlg(HWND dialog, std::uint32_t result) {
    Own* d = own(dialog);
    if (d == nullptr || d->kind != Kind::dialog || d->dismissed) return FALSE;
    d->dismissed = true;
    d->result = result;
    d->visible = false;
    gtk_widget_hide(d->widget);
    if (d->loop != nullptr) g_main_loop_quit(d->loop);
    return TRUE;
}

// ---- Window calls ----

HWND X11Desktop::WinWindowFromID(HWND parent, std::uint32_t id) {
    // For a foreign window the menu gets a made-up handle, remembered in menus_, so that
    // WinSendMsg can later trace it to the window whose property lists the disabled items. Asking
    // again gives the same handle.
    if (const Own* p = own(parent)) return child_with_id(*p, id);
    if (foreign(parent) && id == FID_MENU) {
        for (const auto& [menu, xid] : menus_)
            if (xid == parent) return menu;
        const HWND menu = next_menu_++;
        menus_[menu] = parent;
        return menu;
    }
    return 0;
}

BOOL X11Desktop::WinSetWindowText(HWND hwnd, const char* text) {
    Own* w = own(hwnd);
    if (w == nullptr) return FALSE;
    // The record keeps the text in the code page, as WinQueryWindowText hands it back; GTK gets a
    // UTF-8 copy. Null counts as empty text.
    w->text = text == nullptr ? "" : text;
    const std::string utf8 = code_page_to_utf8(w->text, code_page_);
    if (w->kind == Kind::dialog)
        gtk_window_set_title(GTK_WINDOW(w->widget), utf8.c_str());
    else if (w->kind == Kind::static_control)
        gtk_label_set_text(GTK_LABEL(w->widget), utf8.c_str());
    else
        gtk_button_set_label(GTK_BUTTON(w->widget), utf8.c_str());
    return TRUE;
}

std::int32_t X11Desktop::WinQueryWindowText(HWND hwnd, std::int32_t size, char* buffer) {
    if (size <= 0 || buffer == nullptr) return 0;
    std::string text;
    if (const Own* w = own(hwnd)) {
        text = w->text;
    } else if (foreign(hwnd)) {
        if (const std::optional<std::string> name = x11::window_name(display_, hwnd))
            text = utf8_to_code_page(*name, code_page_);
    }
    copy_bounded(text, buffer, static_cast<std::size_t>(size));
    // The length is that of the text in the buffer, which may have been cut to fit, and not that
    // of the full title.
    return static_cast<std::int32_t>(std::strlen(buffer));
}

// The rectangle is relative to the window itself, so its origin is 0, 0 and only the size tells
// anything. Other applications' windows give FALSE.
BOOL X11Desktop::WinQueryWindowRect(HWND hwnd, RECTL* rect) {
    if (rect == nullptr) return FALSE;
    if (hwnd == HWND_DESKTOP) {
        *rect = RECTL{0, 0, screen_width(), screen_height()};
        return TRUE;
    }
    const Own* w = own(hwnd);
    if (w == nullptr) return FALSE;
    *rect = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}

BOOL X11Desktop::WinSetWindowPos(HWND hwnd, HWND behind, std::int32_t x, std::int32_t y, std::int32_t cx,
                                 std::int32_t cy, std::uint32_t flags) {
    Own* w = own(hwnd);
    if (w == nullptr) return FALSE;
    move_and_size(*w, x, y, cx, cy, flags);
    if (w->kind != Kind::dialog) {
        if (flags & SWP_SHOW) w->visible = true;
        if (flags & SWP_HIDE) w->visible = false;
        place(*w);
        return TRUE;
    }
    GtkWindow* window = GTK_WINDOW(w->widget);
    // Taken before the flags are applied. A dialog that is not mapped just has its new place
    // recorded, and show_dialog uses it when the dialog appears.
    const bool mapped = gtk_widget_get_mapped(w->widget);
    if (flags & SWP_HIDE) {
        w->visible = false;
        gtk_widget_hide(w->widget);
    }
    // A dismissed dialog is not shown again, even when its procedure still asks for it on the way
    // out.
    if ((flags & SWP_SHOW) && !w->visible && !w->dismissed) {
        w->visible = true;
        show_dialog(*w);
    } else if (mapped && (flags & (SWP_SIZE | SWP_MOVE)) && w->visible) {
        lay_out(*w);
        move_dialog(*w);
    }
    if ((flags & SWP_ZORDER) && gtk_widget_get_realized(w->widget)) {
        GdkWindow* g = gtk_widget_get_window(w->widget);
        // Top and bottom are the places in the order that are honoured; any other window in
        // `behind` leaves the order alone.
        if (behind == HWND_BOTTOM)
            gdk_window_lower(g);
        else if (behind == HWND_TOP)
            gdk_window_raise(g);
    }
    if ((flags & SWP_ACTIVATE) && w->visible) gtk_window_present(window);
    gdk_display_flush(display_);
    return TRUE;
}

// Climbs the parents through the records: a control counts as visible when it and its dialog both
// are. The flags decide, not whether GTK has mapped the window, and a foreign window gives FALSE.
BOOL X11Desktop::WinIsWindowVisible(HWND hwnd) {
    for (const Own* w = own(hwnd); w != nullptr; w = own(w->parent)) {
        if (!w->visible) return FALSE;
        if (w->parent == HWND_DESKTOP) return TRUE;
    }
    return FALSE;
}

HWND X11Desktop::WinQueryActiveWindow(HWND) {
    const Window active = x11::active_window(display_);
    return active == None ? 0 : handle_of_xid(active);
}

void X11Desktop::style_changed(HWND hwnd) {
    // place ends in refresh_static, which chooses between text and picture by the new style.
    if (Own* w = own(hwnd); w != nullptr && w->kind != Kind::dialog) place(*w);
}

// Fills the list at once, so windows opened or closed during the enumeration do not change it. The
// desktop gives its windows topmost first, with the library's dialogs under their own handles; a
// dialog gives its controls in template order.
HENUM X11Desktop::WinBeginEnumWindows(HWND parent) {
    std::vector<HWND> list;
    if (parent == HWND_DESKTOP) {
        for (Window xid : x11::top_level_windows(display_)) list.push_back(handle_of_xid(xid));
    } else if (const Own* p = own(parent)) {
        list = p->children;
    } else {
        return 0;
    }
    return begin_enumeration(std::move(list));
}

// ---- Messages ----

MRESULT X11Desktop::control_procedure(Own& w, std::uint32_t msg, MPARAM mp1, MPARAM) {
    switch (msg) {
        case BM_SETCHECK: {
            if (w.kind != Kind::radio_button) return 0;
            const bool was = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.widget)) != FALSE;
            // GTK emits "clicked" also when a program changes the check. This flag makes
            // on_radio_button ignore that, so the dialog is not told of its own change.
            setting_check_ = true;
            // GTK has no way to leave a group without a checked member, so a checked button is
            // unchecked by checking the hidden one. Unchecking a button that is not checked does
            // nothing, and the result is the earlier state.
            if (SHORT1FROMMP(mp1) != 0)
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.widget), TRUE);
            else if (was)
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.group_none), TRUE);
            setting_check_ = false;
            return was ? 1 : 0;
        }
        case BM_QUERYCHECK:
            return w.kind == Kind::radio_button && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.widget)) ? 1 : 0;
        case SM_SETHANDLE: {
            if (w.kind != Kind::static_control) return FALSE;
            w.bitmap = static_cast<HBITMAP>(LONGFROMMP(mp1));
            GdkPixbuf* pixbuf = nullptr;
            // An unknown handle leaves the pixbuf null, which empties the picture.
            if (auto it = bitmaps_.find(w.bitmap); it != bitmaps_.end()) pixbuf = pixbuf_of(it->second);
            if (w.image == nullptr) {
                w.image = gtk_image_new();
                gtk_fixed_put(GTK_FIXED(own(w.parent)->fixed), w.image, 0, 0);
            }
            gtk_image_set_from_pixbuf(GTK_IMAGE(w.image), pixbuf);
            // The image widget holds its own reference by now. The placing that follows is needed
            // because the new picture's height decides where its top goes.
            if (pixbuf != nullptr) g_object_unref(pixbuf);
            place(w);
            return TRUE;
        }
        case SM_QUERYHANDLE:
            return w.bitmap;
        default:
            return 0;
    }
}

void X11Desktop::deliver(const Queued& q) {
    Own* w = own(q.hwnd);
    // The window may have been destroyed, or the dialog dismissed, since the message was posted;
    // then it is dropped.
    if (w == nullptr) return;
    if (w->kind == Kind::dialog) {
        if (!w->dismissed) w->procedure(*this, q.hwnd, q.msg, q.mp1, q.mp2);
    } else {
        control_procedure(*w, q.msg, q.mp1, q.mp2);
    }
}

void X11Desktop::schedule_delivery() {
    // At most one idle source exists at a time. Nothing else watches these conditions, so code
    // that fills the queue, ends a wait or starts or ends a dialog has to call this itself.
    if (delivery_source_ != 0 || queue_.empty() || blocked_ > 0 || running_dialogs_.empty()) return;
    delivery_source_ = g_idle_add(deliver_next, this);
}

gboolean X11Desktop::deliver_next(gpointer data) {
    auto* self = static_cast<X11Desktop*>(data);
    // Cleared before delivering, because the procedure may open a nested dialog whose loop needs
    // an idle source of its own while this call is still running.
    self->delivery_source_ = 0;
    if (self->blocked_ == 0 && !self->queue_.empty()) {
        // Copied and taken off the queue first: the procedure may post more messages or run a loop
        // that delivers the next ones.
        const Queued q = self->queue_.front();
        self->queue_.pop_front();
        self->deliver(q);
    }
    self->schedule_delivery();
    return G_SOURCE_REMOVE;
}

// A notification the dialog gets at once, unless a sent message is waiting
// for its answer: then it waits in the queue.
void X11Desktop::notify_dialog(HWND dialog, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    if (blocked_ > 0) {
        WinPostMsg(dialog, msg, mp1, mp2);
    } else {
        WinSendMsg(dialog, msg, mp1, mp2);
    }
}

MRESULT X11Desktop::WinSendMsg(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    if (Own* w = own(hwnd)) {
        // The procedure is called directly, ahead of whatever is still queued, and its result goes
        // straight back to the sender.
        if (w->kind == Kind::dialog) return w->dismissed ? 0 : w->procedure(*this, hwnd, msg, mp1, mp2);
        return control_procedure(*w, msg, mp1, mp2);
    }
    if (auto menu = menus_.find(hwnd); menu != menus_.end()) {
        // A made-up menu handle answers this one message. The item counts as disabled when the
        // foreign window's property lists it, and the result holds just the bits the caller asked
        // for in mp2.
        if (msg != MM_QUERYITEMATTR) return 0;
        const std::vector<std::uint32_t> disabled = x11::disabled_menu_items(display_, menu->second);
        const bool off = std::find(disabled.begin(), disabled.end(), SHORT1FROMMP(mp1)) != disabled.end();
        return off ? (MIA_DISABLED & SHORT1FROMMP(mp2)) : 0;
    }
    if (foreign(hwnd)) return send_foreign(hwnd, msg, mp1, mp2);
    return 0;
}

// Sends the message to another application's window and waits for its
// answer, delivering nothing of the library's own meanwhile.
MRESULT X11Desktop::send_foreign(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    // The answer is addressed to the running dialog's X window. Without one the message is still
    // sent, but the result is 0 at once.
    const unsigned long answer_to = xid_of(running_dialog());
    const std::uint32_t serial = next_serial_++;
    if (!x11::send_message(display_, hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2), answer_to, serial)) return 0;
    if (answer_to == 0) return 0;
    ++blocked_;
    // Setting this after the send loses no answer: the filter runs when GDK reads events, which
    // happens in the loop below.
    awaited_serial_ = serial;
    answered_ = false;
    answer_ = 0;
    answer_loop_ = g_main_loop_new(nullptr, FALSE);
    // Bounds the wait for an application that does not answer; the result is then 0.
    const guint timeout = g_timeout_add(
        x11_protocol::answer_timeout_ms,
        [](gpointer data) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
        },
        answer_loop_);
    g_main_loop_run(answer_loop_);
    if (!answered_) {
        // The timeout ended the wait and removed itself.
    } else {
        // When an answer ended the wait the timeout is still pending and would quit a loop that is
        // about to be freed.
        g_source_remove(timeout);
    }
    g_main_loop_unref(answer_loop_);
    answer_loop_ = nullptr;
    awaited_serial_ = 0;
    --blocked_;
    schedule_delivery();
    return answered_ ? static_cast<MRESULT>(static_cast<std::uint32_t>(answer_)) : 0;
}

GdkFilterReturn X11Desktop::filter_answers(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11Desktop*>(data);
    const XEvent* e = static_cast<const XEvent*>(xevent);
    if (e->type != ClientMessage ||
        e->xclient.message_type != gdk_x11_get_xatom_by_name_for_display(self->display_, x11_protocol::result_atom))
        return GDK_FILTER_CONTINUE;
    // Xlib may give the 32-bit value sign-extended in a long: serial 0xFFFFFFFE can arrive as -2,
    // and the cast makes them equal again. An answer that comes after its wait ended does not
    // match and is swallowed.
    if (self->awaited_serial_ != 0 && static_cast<std::uint32_t>(e->xclient.data.l[0]) == self->awaited_serial_) {
        self->answered_ = true;
        self->answer_ = e->xclient.data.l[1];
        if (self->answer_loop_ != nullptr) g_main_loop_quit(self->answer_loop_);
    }
    return GDK_FILTER_REMOVE;
}

BOOL X11Desktop::WinPostMsg(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    // The library's own windows get the message later from the queue, even when the caller is that
    // window's procedure. A foreign window gets it as a client message with no window to answer
    // to.
    if (own(hwnd) != nullptr) {
        queue_.push_back({hwnd, msg, mp1, mp2});
        schedule_delivery();
        return TRUE;
    }
    if (!foreign(hwnd)) return FALSE;
    // The terminate message names the dialog: the source knows it by its X window.
    const std::uint32_t first = msg == WM_DDE_TERMINATE && own(static_cast<HWND>(mp1)) != nullptr
                                    ? static_cast<std::uint32_t>(xid_of(static_cast<HWND>(mp1)))
                                    : LONGFROMMP(mp1);
    return x11::send_message(display_, hwnd, msg, first, LONGFROMMP(mp2), None, next_serial_++) ? TRUE : FALSE;
}

// ---- The user's actions ----

void X11Desktop::on_push_button(GtkButton*, gpointer data) {
    auto* w = static_cast<Own*>(data);
    // Posted rather than sent, so the procedure runs from the idle source and not inside GTK's
    // click handling, where dismissing the dialog would act on the button being clicked.
    w->desktop->WinPostMsg(w->parent, WM_COMMAND, MPFROMSHORT(static_cast<std::uint16_t>(w->id)),
                           MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
}

// An automatic radio button the user clicks is checked (GTK has done so)
// and tells its dialog.
void X11Desktop::on_radio_button(GtkButton* button, gpointer data) {
    auto* w = static_cast<Own*>(data);
    // GTK also emits "clicked" for the button that loses its check; the test for the active state
    // drops that one, so the dialog hears once per choice.
    if (w->desktop->setting_check_ || !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))) return;
    w->desktop->notify_dialog(w->parent, WM_CONTROL, MPFROM2SHORT(static_cast<std::uint16_t>(w->id), BN_CLICKED),
                              MPFROMHWND(w->handle));
}

gboolean X11Desktop::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Own*>(data);
    w->desktop->WinPostMsg(w->handle, WM_CLOSE, 0, 0);
    // TRUE stops GTK from destroying the window. The procedure decides on WM_CLOSE whether the
    // dialog ends.
    return TRUE;
}

gboolean X11Desktop::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Own*>(data);
    w->desktop->notify_dialog(w->handle, WM_SETFOCUS, MPFROMHWND(0), MPFROMSHORT(TRUE));
    return FALSE;
}

gboolean X11Desktop::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Own*>(data);
    w->desktop->notify_dialog(w->handle, WM_SETFOCUS, MPFROMHWND(0), MPFROMSHORT(FALSE));
    return FALSE;
}

// ---- Timers ----

gboolean X11Desktop::on_timer(gpointer data) {
    auto* t = static_cast<Timer*>(data);
    X11Desktop* self = t->desktop;
    // While a tick of this timer still waits, further ones are skipped, so a slow procedure or a
    // long wait does not pile them up in the queue.
    if (!self->tick_waiting(t->hwnd, t->id))
        self->WinPostMsg(t->hwnd, WM_TIMER, MPFROMSHORT(static_cast<std::uint16_t>(t->id)), 0);
    return G_SOURCE_CONTINUE;
}

std::uint32_t X11Desktop::WinStartTimer(HWND hwnd, std::uint32_t id, std::uint32_t milliseconds) {
    if (own(hwnd) == nullptr) return 0;
    // Starting a timer that already runs replaces it, with the new interval counted from now.
    WinStopTimer(hwnd, id);
    auto timer = std::make_unique<Timer>(Timer{this, hwnd, id, 0});
    // An interval of 0 is raised to 1 millisecond. The source keeps a plain pointer to the Timer,
    // whose address stays the same when the unique_ptr moves into the map.
    timer->source = g_timeout_add(std::max<std::uint32_t>(milliseconds, 1), on_timer, timer.get());
    timers_[{hwnd, id}] = std::move(timer);
    return id;
}

BOOL X11Desktop::WinStopTimer(HWND hwnd, std::uint32_t id) {
    auto it = timers_.find({hwnd, id});
    if (it == timers_.end()) return FALSE;
    // The source is removed first, since erasing the entry frees the Timer it points to.
    g_source_remove(it->second->source);
    timers_.erase(it);
    return TRUE;
}

// ---- Clipboard and atoms ----

// The bytes the clipboard's owner gives for `target`; nothing when there is
// no owner or it gives none. Waits for the owner, delivering nothing
// meanwhile.
std::optional<std::vector<std::uint8_t>> X11Desktop::clipboard_bytes(const char* target) {
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display_, GDK_SELECTION_CLIPBOARD);
    // GTK runs the main loop while it waits for the owner. Raising blocked_ keeps dialog
    // procedures from being called in the middle of the caller's clipboard work.
    ++blocked_;
    GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(target, FALSE));
    --blocked_;
    schedule_delivery();
    if (data == nullptr) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    const gint length = gtk_selection_data_get_length(data);
    // A negative length means that the owner gave no data; 0 is a valid, empty answer.
    if (length >= 0) {
        const guchar* p = gtk_selection_data_get_data(data);
        bytes.emplace(p, p + length);
    }
    if (std::strcmp(target, "TARGETS") == 0) {
        // The list of atoms, as names joined by zeros.
        GdkAtom* atoms = nullptr;
        gint count = 0;
        bytes.reset();
        if (gtk_selection_data_get_targets(data, &atoms, &count)) {
            bytes.emplace();
            for (gint i = 0; i < count; ++i) {
                gchar* name = gdk_atom_name(atoms[i]);
                // The terminating zero is copied too, since WinOpenClipbrd splits the list at it.
                bytes->insert(bytes->end(), name, name + std::strlen(name) + 1);
                g_free(name);
            }
            g_free(atoms);
        }
    }
    gtk_selection_data_free(data);
    return bytes;
}

BOOL X11Desktop::WinOpenClipbrd() {
    if (clipboard_open_) return FALSE;
    clipboard_open_ = true;
    clipboard_formats_.clear();
    clipboard_atoms_.clear();
    std::vector<std::string> targets;
    if (const auto names = clipboard_bytes("TARGETS")) {
        // Splits at the zeros: for AB, zero, C, zero the first name ends at 2 and the next starts
        // at 3, ends at 4, and the loop stops at 5. An owner that lists nothing leaves the
        // clipboard open with no formats.
        for (std::size_t at = 0; at < names->size();) {
            const auto end = std::find(names->begin() + static_cast<std::ptrdiff_t>(at), names->end(), 0);
            targets.emplace_back(names->begin() + static_cast<std::ptrdiff_t>(at), end);
            at = static_cast<std::size_t>(end - names->begin()) + 1;
        }
    }
    clipboard_formats_ = clipboard_formats(targets);
    for (const ClipboardFormat& f : clipboard_formats_)
        clipboard_atoms_.push_back(f.fixed != 0 ? f.fixed : register_atom(f.name));
    return TRUE;
}

BOOL X11Desktop::WinCloseClipbrd() {
    if (!clipboard_open_) return FALSE;
    clipboard_open_ = false;
    // Metafiles handed out since the clipboard was opened are freed here, except those
    // GpiSaveMetaFile has taken off the list.
    for (HMF hmf : clipboard_metafiles_) drop_metafile(hmf);
    clipboard_metafiles_.clear();
    return TRUE;
}

std::uintptr_t X11Desktop::WinQueryClipbrdData(ATOM format) {
    if (!clipboard_open_ || format != CF_METAFILE) return 0;
    // A second query gives the same handle, without asking the owner again, until the metafile is
    // saved or the clipboard is closed.
    if (!clipboard_metafiles_.empty()) return clipboard_metafiles_.front();
    for (const ClipboardFormat& f : clipboard_formats_) {
        if (f.fixed != CF_METAFILE) continue;
        std::optional<std::vector<std::uint8_t>> bytes = clipboard_bytes(f.target.c_str());
        if (!bytes) return 0;
        const HMF hmf = new_metafile(std::move(*bytes));
        clipboard_metafiles_.push_back(hmf);
        return hmf;
    }
    return 0;
}

ATOM X11Desktop::WinEnumClipbrdFmts(ATOM previous) {
    if (!clipboard_open_ || clipboard_atoms_.empty()) return 0;
    if (previous == 0) return clipboard_atoms_.front();
    // The last format and one that is not in the list both give 0, which ends the caller's
    // enumeration.
    for (std::size_t i = 0; i + 1 < clipboard_atoms_.size(); ++i)
        if (clipboard_atoms_[i] == previous) return clipboard_atoms_[i + 1];
    return 0;
}

// ---- Metafiles and bitmaps ----

BOOL X11Desktop::GpiSaveMetaFile(HMF metafile, const char* file_name) {
    const std::optional<bool> saved = save_metafile(metafile, file_name);
    if (!saved) return FALSE;
    // The handle leaves the list whether or not the file could be written, so WinCloseClipbrd does
    // not drop it again.
    std::erase(clipboard_metafiles_, metafile);
    return *saved ? TRUE : FALSE;
}

HBITMAP X11Desktop::GpiLoadBitmap(HPS hps, HMODULE module, std::uint32_t id, std::int32_t width, std::int32_t height) {
    std::optional<BitmapImage> image = load_bitmap(hps, module, id, width, height);
    if (!image) return 0;
    // The image stays in bitmaps_ under this handle until a dialog that shows it is destroyed.
    const HBITMAP handle = next_bitmap_++;
    bitmaps_[handle] = std::move(*image);
    return handle;
}

// ---- Base services ----

APIRET X11Desktop::DosDelete(const char* file_name) { return delete_file(file_name); }

BOOL X11Desktop::WinAlarm(HWND, std::uint32_t) {
    gdk_display_beep(display_);
    return TRUE;
}

// ---- The platform of this process ----

// Opened once and kept to the end of the process: GTK cannot be closed.
pm::Platform* x11_desktop() {
    // When open() fails the null is kept too, so later calls return null without trying again.
    static X11Desktop* const desktop = X11Desktop::open().release();
    return desktop;
}

}  // namespace gathra

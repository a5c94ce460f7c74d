/*
 * Runs each modal dialog as a nested GLib main loop over records kept in one map. WinDlgBox fills
 * the records and builds the widgets, whose signal handlers get a record's address as their data,
 * so a record must outlive its widget. What the user does becomes a message, either queued by
 * WinPostMsg or handed over at once by notify_dialog. Idle callbacks take the queue down through
 * deliver_next while blocked_ is zero. WinDismissDlg merely marks the dialog and quits its loop;
 * WinDlgBox then reads the result and destroys widgets and records.
 */
#include "collect/platform/gtk/gtk_windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "collect/platform/common/button_labels.h"
#include "collect/platform/common/host_files.h"
#include "collect/platform/common/system_code_page.h"

namespace gathra {

using namespace pm;

namespace {

// A GTK style sheet can address the dialogs by this name, as #gathra-dialog.
constexpr char dialog_widget_name[] = "gathra-dialog";

// GTK's signal handlers have many types; GCallback stands for them all.
template <typename F>
GCallback callback(F* f) {
    // The cast drops the signature, so the compiler can't catch a handler whose parameters differ
    // from those its signal passes.
    return reinterpret_cast<GCallback>(reinterpret_cast<void (*)()>(f));
}

// Read from the root window at each call rather than kept, so a placement counts with the size the
// screen has at that moment.
std::int32_t screen_height() { return gdk_window_get_height(gdk_get_default_root_window()); }
std::int32_t screen_width() { return gdk_window_get_width(gdk_get_default_root_window()); }

// Expands a palette image to 24-bit RGB. The caller owns the returned reference; an image without
// width or height, or a failed allocation, gives nullptr.
GdkPixbuf* pixbuf_of(const BitmapImage& image) {
    if (image.width == 0 || image.height == 0) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, image.width, image.height);
    if (pixbuf == nullptr) return nullptr;
    // Rows may be padded, so they are stepped by the stride and not by width * 3. With a width of
    // 5 and a stride of 16, pixel (3, 2) starts at byte 2 * 16 + 3 * 3 = 41.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t index = image.pixel(x, y);
            // An index beyond the palette is drawn black instead of reading past the palette's
            // end.
            const PaletteEntry colour = index < image.palette.size() ? image.palette[index] : PaletteEntry{0, 0, 0};
            guchar* p = pixels + y * stride + x * 3;
            p[0] = colour.red;
            p[1] = colour.green;
            p[2] = colour.blue;
        }
    }
    return pixbuf;
}

}  // namespace

// The display and the sources are kept by pointer and reference, so both must outlive this object.
// The code page is read once here and serves the later conversions of titles, labels and window
// texts.
GtkWindows::GtkWindows(Platform& platform, GdkDisplay* display, DialogUnitScale scale, SourceWindows& sources)
    : DesktopBookkeeping(platform),
      display_(display),
      scale_(scale),
      sources_(sources),
      code_page_(system_code_page()) {}

// Blocks nest by counting. Messages queued meanwhile have no idle source, because
// schedule_delivery refuses to add one while the count is above zero; without this call they would
// wait for the next post.
GtkWindows::Block::~Block() {
    --windows_.blocked_;
    windows_.schedule_delivery();
}

// ---- Handles ----

GtkWindows::Own* GtkWindows::own(HWND hwnd) {
    // The pointer stays good while other windows are added, since a std::map doesn't move its
    // elements. It ends when destroy_dialog erases the record.
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
}

// The inverse of native_of for dialogs, found by searching the realized ones. A native window that
// is none of them keeps its own id as its handle, so callers can compare handles without knowing
// whose window it is.
HWND GtkWindows::handle_of(NativeWindow native) const {
    for (const auto& [handle, w] : windows_) {
        if (w.kind == Kind::dialog && w.widget != nullptr) {
            GdkWindow* g = gtk_widget_get_window(w.widget);
            if (g != nullptr && sources_.native_id(g) == native) return handle;
        }
    }
    return static_cast<HWND>(native);
}

// Gives 0 for a control, for an unknown handle and for a dialog that has no GdkWindow yet.
NativeWindow GtkWindows::native_of(HWND hwnd) const {
    if (sources_.is_source(hwnd)) return hwnd;
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || it->second.kind != Kind::dialog) return 0;
    GdkWindow* g = gtk_widget_get_window(it->second.widget);
    return g == nullptr ? 0 : sources_.native_id(g);
}

GtkWindow* GtkWindows::gtk_window(HWND dialog) {
    Own* d = own(dialog);
    return d != nullptr && d->kind == Kind::dialog ? GTK_WINDOW(d->widget) : nullptr;
}

// ---- Dialogs ----

void GtkWindows::create_control(Own& dialog, const ControlTemplate& c, GSList*& group, GtkWidget*& group_none) {
    // Makes one control's record and widget. group and group_none carry the current radio group
    // from one call to the next, so controls must be created in template order. The dialog's
    // record must already be in the map with its height set, because place looks it up there.
    Own control;
    control.windows = this;
    control.parent = dialog.handle;
    control.id = c.id;
    control.text = c.text;
    control.style = c.style;
    control.visible = (c.style & WS_VISIBLE) != 0;
    control.x = dialog_x_pixels(scale_, c.x);
    control.y = dialog_y_pixels(scale_, c.y);
    // Both edges are converted and then subtracted, rather than the width converted alone, so
    // controls that touch in dialog units touch in pixels too. If a scale of 1.5 rounded down,
    // units 1 to 2 would become pixels 1 to 3, and a neighbour starting at unit 2 would start at
    // pixel 3.
    control.cx = dialog_x_pixels(scale_, c.x + c.cx) - control.x;
    control.cy = dialog_y_pixels(scale_, c.y + c.cy) - control.y;
    const std::string label = code_page_to_utf8(c.text, code_page_);
    // Any control with the group style ends the running radio group, not just a radio button; the
    // next radio button then starts a fresh one.
    if (c.style & WS_GROUP) {
        group = nullptr;
        group_none = nullptr;
    }
    const bool button = c.window_class == WindowClass::button;
    // The primary style is a value within a mask and not a single bit, hence the comparison. Every
    // other button style becomes a push button below.
    if (button && (c.style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON) {
        control.kind = Kind::radio_button;
        if (group_none == nullptr) {
            // A GTK group always has a checked member; this one stands for none.
            group_none = gtk_radio_button_new(nullptr);
            // The unseen button goes into no container that would take its floating reference.
            // Sinking it makes the reference the dialog's own, which destroy_dialog gives back.
            g_object_ref_sink(group_none);
            dialog.unseen.push_back(group_none);
            group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(group_none));
        }
        control.widget =
            label.empty() ? gtk_radio_button_new(group) : gtk_radio_button_new_with_label(group, label.c_str());
        // Adding a member changes the head of GTK's group list, so the head is fetched again for
        // the next button; the old pointer would not lead to the whole group.
        group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(control.widget));
        control.group_none = group_none;
    } else if (button) {
        control.kind = Kind::push_button;
        control.widget = gtk_button_new_with_label(label.c_str());
    } else {
        control.kind = Kind::static_control;
        control.widget = gtk_label_new(label.c_str());
        gtk_label_set_xalign(GTK_LABEL(control.widget), 0.0f);
        gtk_label_set_yalign(GTK_LABEL(control.widget), 0.0f);
        // Lets the label be narrower than its text. Otherwise the text's width would be its
        // minimum, and a long text would grow past the control's rectangle.
        gtk_label_set_ellipsize(GTK_LABEL(control.widget), PANGO_ELLIPSIZE_END);
    }
    gtk_widget_set_can_focus(control.widget, (c.style & WS_TABSTOP) != 0);
    const HWND handle = new_handle();
    control.handle = handle;
    // The record is moved into the map before any signal is connected, since the handlers keep its
    // address: that of the local variable would dangle once this method returns.
    auto [it, inserted] = windows_.emplace(handle, std::move(control));
    Own& w = it->second;
    dialog.children.push_back(handle);
    // The position is provisional. gtk_fixed_move works only on a widget the container already
    // holds, so the widget is put in first and place moves it.
    gtk_fixed_put(GTK_FIXED(dialog.fixed), w.widget, 0, 0);
    if (w.kind == Kind::push_button) g_signal_connect(w.widget, "clicked", callback(on_push_button), &w);
    if (w.kind == Kind::radio_button) g_signal_connect(w.widget, "clicked", callback(on_radio_button), &w);
    place(w);
}

// Every static text that labels a button takes the clicks on its text and
// clicks the button.
void GtkWindows::label_buttons(Own& dialog, const DialogTemplate& t) {
    // Runs after all controls exist, because a label and its button are both looked up among the
    // dialog's children.
    for (const ControlTemplate& c : t.controls) {
        const std::uint16_t button = button_labelled_by(t, c.id);
        Own* label = own(child_with_id(dialog, c.id));
        if (button == 0 || label == nullptr) continue;
        label->labelled = child_with_id(dialog, button);
        // A GtkLabel has no window of its own to receive mouse events. The event box, with its
        // window invisible, lies over the label and catches them while the text shows through.
        label->clicker = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(label->clicker), FALSE);
        gtk_widget_add_events(label->clicker, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        gtk_fixed_put(GTK_FIXED(dialog.fixed), label->clicker, 0, 0);
        g_signal_connect(label->clicker, "button-release-event", callback(on_label_click), label);
        place(*label);
    }
}

gboolean GtkWindows::on_label_click(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* label = static_cast<Own*>(data);
    Own* button = label->windows->own(label->labelled);
    // Returning FALSE passes the event on. The button is looked up by handle at each click, and an
    // insensitive one ignores clicks on its label as it does those on itself.
    if (event->button != 1 || button == nullptr || !gtk_widget_is_sensitive(button->widget)) return FALSE;
    // Emits the button's own "clicked" signal, so the click takes the same path through
    // on_push_button or on_radio_button as a direct one.
    gtk_button_clicked(GTK_BUTTON(button->widget));
    return TRUE;
}

// Puts a control at its place in the dialog: its y counts from the bottom.
void GtkWindows::place(Own& control) {
    // GtkFixed counts y from the top, so the top edge is the dialog's height less the control's y
    // and height: in a dialog 200 high, a control at y 10 and 30 high goes to 200 - 10 - 30 = 160.
    Own* dialog = own(control.parent);
    if (dialog == nullptr || control.widget == nullptr) return;
    // To GTK a request of -1 means no request at all and anything lower is an error, so an empty
    // or negative size becomes 1.
    gtk_widget_set_size_request(control.widget, std::max(control.cx, 1), std::max(control.cy, 1));
    gtk_fixed_move(GTK_FIXED(dialog->fixed), control.widget, control.x, dialog->cy - control.y - control.cy);
    if (control.clicker != nullptr) {
        gtk_widget_set_size_request(control.clicker, std::max(control.cx, 1), std::max(control.cy, 1));
        gtk_fixed_move(GTK_FIXED(dialog->fixed), control.clicker, control.x, dialog->cy - control.y - control.cy);
    }
    if (control.image != nullptr) {
        // The image keeps its bitmap's size whatever the control's, so its own height sets the top
        // edge: a bitmap 48 high at y 10 in a dialog 200 high goes to 142. An image without a
        // bitmap counts as 0 high.
        GdkPixbuf* pixbuf = gtk_image_get_pixbuf(GTK_IMAGE(control.image));
        const int height = pixbuf == nullptr ? 0 : gdk_pixbuf_get_height(pixbuf);
        gtk_fixed_move(GTK_FIXED(dialog->fixed), control.image, control.x, dialog->cy - control.y - height);
    }
    refresh_static(control);
}

void GtkWindows::lay_out(Own& dialog) {
    // The children are placed again even if only the dialog's height changed, since their distance
    // from the top depends on it: growing from 200 to 220 moves a control from 160 to 180.
    if (dialog.cx > 0 && dialog.cy > 0) gtk_widget_set_size_request(dialog.fixed, dialog.cx, dialog.cy);
    for (HWND child : dialog.children)
        if (Own* c = own(child)) place(*c);
}

// A static shows its text, or in the bitmap style its bitmap.
void GtkWindows::refresh_static(Own& control) {
    // For buttons just the visible flag counts.
    if (control.kind != Kind::static_control) {
        gtk_widget_set_visible(control.widget, control.visible);
        return;
    }
    // Label and image are separate widgets at the same place, so one is hidden whenever the other
    // may show. The click catcher goes with the text, and a picture therefore passes no clicks on.
    const bool picture = (control.style & SS_PRIMARYSTYLES) == SS_BITMAP;
    gtk_widget_set_visible(control.widget, control.visible && !picture);
    if (control.clicker != nullptr) gtk_widget_set_visible(control.clicker, control.visible && !picture);
    if (control.image != nullptr) gtk_widget_set_visible(control.image, control.visible && picture);
}

// The window is moved before it is shown so that it needn't appear elsewhere first. Focus is
// cleared last, because GTK gives it to a control while showing the window.
void GtkWindows::show_dialog(Own& dialog) {
    GtkWindow* window = GTK_WINDOW(dialog.widget);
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
void GtkWindows::move_dialog(Own& dialog) {
    GdkWindow* g = gtk_widget_get_window(dialog.widget);
    if (g == nullptr) return;
    const FrameExtents frame = sources_.frame_extents(sources_.native_id(g));
    // Remembered so that fit_frame can tell whether the widths have changed since this placement.
    dialog.placed_with = frame;
    // With static gravity the coordinates mean the window's own corner and not its frame's. On a
    // screen 1080 high, a dialog at y 100, 200 high, with a bottom frame of 4, gets its top at
    // 1080 - 100 - 200 - 4 = 776. The window then ends at 976 and the frame at 980, which is 100
    // above the screen's bottom.
    gtk_window_set_gravity(GTK_WINDOW(dialog.widget), GDK_GRAVITY_STATIC);
    gtk_window_move(GTK_WINDOW(dialog.widget), dialog.x - static_cast<std::int32_t>(frame.right),
                    screen_height() - dialog.y - dialog.cy - static_cast<std::int32_t>(frame.bottom));
}

// Moves the dialog just when the frame widths differ from those last counted with, so a dialog
// that is mapped again with the same frame stays where it is.
void GtkWindows::fit_frame(Own& dialog) {
    GdkWindow* g = gtk_widget_get_window(dialog.widget);
    if (g == nullptr) return;
    if (sources_.frame_extents(sources_.native_id(g)) != dialog.placed_with) move_dialog(dialog);
}

gboolean GtkWindows::on_map(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Own*>(data);
    w->windows->fit_frame(*w);
    return FALSE;
}

// Returns the result given to WinDismissDlg, or DID_ERROR if the template is unknown, there is no
// procedure or the parent isn't the desktop. Calls can nest, one dialog's procedure running
// another; running_dialogs_ is the stack of them. The record is looked up by handle again after
// each stretch in which the procedure may have run.
std::uint32_t GtkWindows::WinDlgBox(HWND parent, HWND, PFNWP procedure, HMODULE module, std::uint32_t dialog_id,
                                    void* create_params) {
    const DialogTemplate* t = dialog_template(module, dialog_id);
    if (t == nullptr || procedure == nullptr || parent != HWND_DESKTOP) return DID_ERROR;

    const HWND handle = new_handle();
    // Creates the record in place in the map, so its address can serve as signal data until
    // destroy_dialog erases it.
    Own& dialog = windows_[handle];
    dialog.windows = this;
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
    label_buttons(d, *t);
    lay_out(d);
    g_signal_connect(window, "delete-event", callback(on_delete), &d);
    g_signal_connect(window, "focus-in-event", callback(on_focus_in), &d);
    g_signal_connect(window, "focus-out-event", callback(on_focus_out), &d);
    g_signal_connect(window, "map-event", callback(on_map), &d);
    g_signal_connect(window, "key-press-event", callback(on_key_press), &d);
    // Creates the GdkWindow without showing it. The decoration calls below need one, and so does
    // native_of if the procedure sends messages during WM_INITDLG.
    gtk_widget_realize(window);
    // A dialog frame has its title bar and system menu, and neither minimise
    // nor maximise buttons.
    const bool system_menu = (t->frame_creation_flags & FCF_SYSMENU) != 0;
    gdk_window_set_decorations(
        gtk_widget_get_window(window),
        static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE | (system_menu ? GDK_DECOR_MENU : 0)));
    gdk_window_set_functions(gtk_widget_get_window(window),
                             static_cast<GdkWMFunction>(GDK_FUNC_MOVE | (system_menu ? GDK_FUNC_CLOSE : 0)));

    // Pushed before WM_INITDLG so that calls the procedure makes there already find this dialog
    // running.
    running_dialogs_.push_back(handle);
    procedure(platform(), handle, WM_INITDLG, MPFROMHWND(0), MPFROMP(create_params));
    // The procedure may dismiss the dialog during WM_INITDLG, when there is no loop to quit yet.
    // Starting one afterwards would leave nothing to end it.
    if (Own* w = own(handle); w != nullptr && !w->dismissed) {
        // The visible flag has been true since the record was filled, so SWP_SHOW during
        // WM_INITDLG doesn't map the window early; it appears here with its texts and positions
        // set. A procedure that hid it keeps it hidden.
        if (w->visible) show_dialog(*w);
        if (const std::uint32_t ms = dialog_timeout_ms(); ms != 0) w->timeout = g_timeout_add(ms, on_timeout, w);
        w->loop = g_main_loop_new(nullptr, FALSE);
        schedule_delivery();
        g_main_loop_run(w->loop);
        g_main_loop_unref(w->loop);
        // Cleared so that a dismissal after this point, as from the cancel command below, doesn't
        // quit a freed loop.
        w->loop = nullptr;
    }
    // Reached undismissed when display_lost ended the loop. The procedure is called directly, as
    // this dialog's loop no longer runs to deliver a posted message.
    if (Own* w = own(handle); display_lost_ && w != nullptr && !w->dismissed) {
        w->procedure(platform(), handle, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        if (!w->dismissed) {
            w->dismissed = true;
            w->result = 0;
        }
    }
    // Must be read before destroy_dialog, which erases the record.
    const std::uint32_t result = own(handle)->result;
    running_dialogs_.pop_back();
    destroy_dialog(handle);
    schedule_delivery();
    return result;
}

// The order matters. The hook runs while the dialog still exists; the timeout and the queued
// messages go next, since they refer to it; widgets go before records, because handlers that GTK
// runs during destruction still use the records.
void GtkWindows::destroy_dialog(HWND dialog) {
    Own* d = own(dialog);
    if (d == nullptr) return;
    if (destroyed_) destroyed_(dialog);
    if (d->timeout != 0) g_source_remove(d->timeout);
    std::vector<HWND> gone = d->children;
    gone.push_back(dialog);
    drop_queued(gone);
    gtk_widget_destroy(d->widget);
    // These buttons are not in the window, so destroying it doesn't reach them. The unref gives
    // back the reference sunk in create_control.
    for (GtkWidget* unseen : d->unseen) {
        gtk_widget_destroy(unseen);
        g_object_unref(unseen);
    }
    // The bitmaps its pictures showed are nobody else's.
    for (HWND child : d->children) {
        if (const Own* c = own(child); c != nullptr && c->bitmap != 0) drop_bitmap(c->bitmap);
        windows_.erase(child);
    }
    windows_.erase(dialog);
    // Sends the requests out now: after the outermost dialog no loop may run that would flush
    // them, and the window would linger on the screen.
    gdk_display_flush(display_);
}

// The flag is set before the loops are quit, as it is what tells each WinDlgBox on its way out to
// send the cancel command. Every nested loop is quit, not just the innermost.
void GtkWindows::display_lost() {
    display_lost_ = true;
    for (HWND dialog : running_dialogs_)
        if (Own* d = own(dialog); d != nullptr && d->loop != nullptr) g_main_loop_quit(d->loop);
}

// Widgets and record stay until WinDlgBox has read the result. A second dismissal returns FALSE
// and leaves the first result standing.
BOOL GtkWindows::WinDismissDlg(HWND dialog, std::uint32_t result) {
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

HWND GtkWindows::WinWindowFromID(HWND parent, std::uint32_t id) {
    // A foreign window's menu has no handle of its own here, so one is made up from next_menu_ and
    // remembered: the first is 0x60000001, the next 0x60000002. Asking again for the same window
    // gives the same handle, which WinSendMsg understands.
    if (const Own* p = own(parent)) return child_with_id(*p, id);
    if (sources_.is_source(parent) && id == FID_MENU) {
        for (const auto& [menu, window] : menus_)
            if (window == parent) return menu;
        const HWND menu = next_menu_++;
        menus_[menu] = parent;
        return menu;
    }
    return 0;
}

BOOL GtkWindows::WinSetWindowText(HWND hwnd, const char* text) {
    Own* w = own(hwnd);
    if (w == nullptr) return FALSE;
    // The record keeps the text in the code page, so WinQueryWindowText returns the same bytes
    // without a trip through UTF-8. A null text counts as empty.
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

std::int32_t GtkWindows::WinQueryWindowText(HWND hwnd, std::int32_t size, char* buffer) {
    if (size <= 0 || buffer == nullptr) return 0;
    std::string text;
    if (const Own* w = own(hwnd)) {
        text = w->text;
    } else if (sources_.is_source(hwnd)) {
        if (const std::optional<std::string> name = sources_.window_text(hwnd))
            text = utf8_to_code_page(*name, code_page_);
    }
    copy_bounded(text, buffer, static_cast<std::size_t>(size));
    // Counts what is in the buffer and not the full text, so a shortened text gives the shortened
    // length. An unknown window gives an empty text and 0.
    return static_cast<std::int32_t>(std::strlen(buffer));
}

// A dialog's or control's rectangle is in its own coordinates and starts at 0, 0, so it tells the
// size but not the position. Other applications' windows give FALSE.
BOOL GtkWindows::WinQueryWindowRect(HWND hwnd, RECTL* rect) {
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
// The record is updated first and the widgets then follow it. For a dialog that isn't mapped, the
// new position just stays in the record until show_dialog uses it.
BOOL GtkWindows::WinSetWindowPos(HWND hwnd, HWND behind, std::int32_t x, std::int32_t y, std::int32_t cx,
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
    const bool mapped = gtk_widget_get_mapped(w->widget);
    if (flags & SWP_HIDE) {
        w->visible = false;
        gtk_widget_hide(w->widget);
    }
    // A dismissed dialog is not brought back, although its record still exists. Showing already
    // lays out and moves the window, hence the else.
    if ((flags & SWP_SHOW) && !w->visible && !w->dismissed) {
        w->visible = true;
        show_dialog(*w);
    } else if (mapped && (flags & (SWP_SIZE | SWP_MOVE)) && w->visible) {
        lay_out(*w);
        move_dialog(*w);
    }
    if ((flags & SWP_ZORDER) && gtk_widget_get_realized(w->widget)) {
        GdkWindow* g = gtk_widget_get_window(w->widget);
        if (behind == HWND_BOTTOM)
            gdk_window_lower(g);
        else if (behind == HWND_TOP)
            gdk_window_raise(g);
    }
    if ((flags & SWP_ACTIVATE) && w->visible) gtk_window_present(window);
    // Makes the change reach the display even if the caller goes on working without returning to
    // the main loop.
    gdk_display_flush(display_);
    return TRUE;
}

HWND GtkWindows::WinQueryActiveWindow(HWND) {
    const NativeWindow active = sources_.active_window();
    return active == 0 ? 0 : handle_of(active);
}

void GtkWindows::style_changed(HWND hwnd) {
    // Placing the control ends in refresh_static, so switching a static to or from SS_BITMAP swaps
    // its text and its picture at once.
    if (Own* w = own(hwnd); w != nullptr && w->kind != Kind::dialog) place(*w);
}

HENUM GtkWindows::WinBeginEnumWindows(HWND parent) {
    std::vector<HWND> list;
    if (parent == HWND_DESKTOP) {
        // The window system lists the dialogs' native windows too; handle_of turns those into the
        // library's handles, so a caller can recognise its own dialog in the list.
        for (NativeWindow native : sources_.top_level_windows()) list.push_back(handle_of(native));
    } else if (const Own* p = own(parent)) {
        list = p->children;
    } else {
        return 0;
    }
    return begin_enumeration(std::move(list));
}

// ---- Messages ----

MRESULT GtkWindows::control_message(WindowRecord& control, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    // The cast holds because record() hands out Own objects and nothing else.
    return control_procedure(static_cast<Own&>(control), msg, mp1, mp2);
}

MRESULT GtkWindows::control_procedure(Own& w, std::uint32_t msg, MPARAM mp1, MPARAM) {
    switch (msg) {
        case BM_SETCHECK: {
            if (w.kind != Kind::radio_button) return 0;
            // The state before the change is the message's answer.
            const bool was = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.widget)) != FALSE;
            // GTK emits "clicked" for changes made by code as well. The flag keeps on_radio_button
            // from reporting them to the dialog as the user's.
            setting_check_ = true;
            // GTK won't uncheck a radio button by itself, so the unseen member is checked in its
            // place. That is done just if this button was checked; otherwise it would clear the
            // check of another button in the group.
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
            // A handle that names no loaded bitmap leaves the pixbuf null, which empties the
            // picture.
            if (const LoadedBitmap* b = bitmap(w.bitmap)) pixbuf = pixbuf_of(b->image);
            if (w.image == nullptr) {
                w.image = gtk_image_new();
                gtk_fixed_put(GTK_FIXED(own(w.parent)->fixed), w.image, 0, 0);
            }
            gtk_image_set_from_pixbuf(GTK_IMAGE(w.image), pixbuf);
            // The image widget holds its own reference, so the one from pixbuf_of is given back.
            if (pixbuf != nullptr) g_object_unref(pixbuf);
            // The new bitmap may differ in height, and the picture is aligned by its bottom edge.
            place(w);
            return TRUE;
        }
        case SM_QUERYHANDLE:
            return w.bitmap;
        default:
            return 0;
    }
}

void GtkWindows::schedule_delivery() {
    // At most one idle source exists at a time. It is safe to call this after any change to the
    // queue, the blocks or the dialogs, since it does nothing unless delivery is possible.
    if (delivery_source_ != 0 || queue_.empty() || blocked_ > 0 || running_dialogs_.empty()) return;
    delivery_source_ = g_idle_add(deliver_next, this);
}

gboolean GtkWindows::deliver_next(gpointer data) {
    auto* self = static_cast<GtkWindows*>(data);
    // Cleared before delivering, because the message may open another dialog whose loop runs
    // inside deliver(). That loop needs a new idle source: GLib doesn't enter this one again while
    // it is being dispatched.
    self->delivery_source_ = 0;
    // Checked again, as a block may have begun after the source was added. The message is copied
    // and removed first, since its handling may change the queue.
    if (self->blocked_ == 0 && !self->queue_.empty()) {
        const Queued q = self->queue_.front();
        self->queue_.pop_front();
        self->deliver(q);
    }
    self->schedule_delivery();
    return G_SOURCE_REMOVE;
}

// A notification the dialog gets at once, unless delivery is blocked: then
// it waits in the queue.
void GtkWindows::notify_dialog(HWND dialog, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    if (blocked_ > 0) {
        WinPostMsg(dialog, msg, mp1, mp2);
    } else {
        WinSendMsg(dialog, msg, mp1, mp2);
    }
}

// The handle decides the route: a dialog's procedure is called directly, a control is answered by
// control_procedure, a made-up menu handle can be asked for an item's state, and a foreign window
// is asked through sources_. Anything else gives 0, as does a dismissed dialog.
MRESULT GtkWindows::WinSendMsg(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    if (Own* w = own(hwnd)) {
        if (w->kind == Kind::dialog) return w->dismissed ? 0 : w->procedure(platform(), hwnd, msg, mp1, mp2);
        return control_procedure(*w, msg, mp1, mp2);
    }
    if (auto menu = menus_.find(hwnd); menu != menus_.end()) {
        if (msg != MM_QUERYITEMATTR) return 0;
        // The caller's mask in mp2 decides whether the disabled bit is reported: an item that is
        // disabled still gives 0 if MIA_DISABLED wasn't asked for.
        return sources_.menu_item_disabled(menu->second, SHORT1FROMMP(mp1)) ? (MIA_DISABLED & SHORT1FROMMP(mp2)) : 0;
    }
    if (!sources_.is_source(hwnd)) return 0;
    // The answer comes to the dialog that waits for it; meanwhile nothing of
    // the library's own is delivered.
    const NativeWindow answer_to = native_of(running_dialog());
    Block block(*this);
    const std::optional<std::uint32_t> answer = sources_.send(hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2), answer_to);
    // No answer looks the same to the caller as an answer of 0.
    return answer ? static_cast<MRESULT>(*answer) : 0;
}

BOOL GtkWindows::WinPostMsg(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    if (own(hwnd) != nullptr) {
        queue_.push_back({hwnd, msg, mp1, mp2});
        schedule_delivery();
        return TRUE;
    }
    if (!sources_.is_source(hwnd)) return FALSE;
    // The terminate message names the dialog: the source knows it by its native window.
    const std::uint32_t first = msg == WM_DDE_TERMINATE && own(static_cast<HWND>(mp1)) != nullptr
                                    ? native_of(static_cast<HWND>(mp1))
                                    : LONGFROMMP(mp1);
    return sources_.post(hwnd, msg, first, LONGFROMMP(mp2)) ? TRUE : FALSE;
}

// ---- The user's actions ----

void GtkWindows::on_push_button(GtkButton*, gpointer data) {
    // Posted rather than sent, so the dialog's procedure runs from the queue after GTK has
    // finished with the click, and waits while delivery is blocked.
    auto* w = static_cast<Own*>(data);
    w->windows->WinPostMsg(w->parent, WM_COMMAND, MPFROMSHORT(static_cast<std::uint16_t>(w->id)),
                           MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
}

// An automatic radio button the user clicks is checked (GTK has done so)
// and tells its dialog.
void GtkWindows::on_radio_button(GtkButton* button, gpointer data) {
    auto* w = static_cast<Own*>(data);
    // GTK emits "clicked" for the member that loses its check as well; the test for being active
    // lets just the newly checked one report.
    if (w->windows->setting_check_ || !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))) return;
    w->windows->notify_dialog(w->parent, WM_CONTROL, MPFROM2SHORT(static_cast<std::uint16_t>(w->id), BN_CLICKED),
                              MPFROMHWND(w->handle));
}

gboolean GtkWindows::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Own*>(data);
    w->windows->WinPostMsg(w->handle, WM_CLOSE, 0, 0);
    // TRUE keeps GTK from destroying the window, to which the record still points. Whether the
    // dialog closes is up to its procedure when WM_CLOSE arrives.
    return TRUE;
}

gboolean GtkWindows::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Own*>(data);
    w->windows->notify_dialog(w->handle, WM_SETFOCUS, MPFROMHWND(0), MPFROMSHORT(TRUE));
    return FALSE;
}

gboolean GtkWindows::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    auto* w = static_cast<Own*>(data);
    w->windows->notify_dialog(w->handle, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, VK_ESC));
    return TRUE;
}

// The whole text must be a number above 0 and at most 86400, a day in seconds: "2.5" gives 2500,
// while "5s", "-1" and "nan" give 0. Writing the test as !(seconds > 0) is what turns away "nan".
// The upper limit keeps the milliseconds within 32 bits.
std::uint32_t GtkWindows::dialog_timeout_ms() {
    const char* text = nullptr;
    if (platform().DosScanEnv("GATHRA_DIALOG_TIMEOUT", &text) != NO_ERROR || text == nullptr) return 0;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(seconds > 0) || seconds > 24 * 60 * 60) return 0;
    return static_cast<std::uint32_t>(seconds * 1000 + 0.5);
}

gboolean GtkWindows::on_timeout(gpointer data) {
    auto* w = static_cast<Own*>(data);
    // The source ends with this call, so its id is forgotten; otherwise destroy_dialog would try
    // to remove a source that is gone.
    w->timeout = 0;
    // Comes before the post because a wait for the user may be blocking delivery. The cancel
    // command stays in the queue until that block has ended.
    if (w->windows->give_up_) w->windows->give_up_();
    w->windows->WinPostMsg(w->handle, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    return G_SOURCE_REMOVE;
}

gboolean GtkWindows::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    // Hiding a dismissed dialog can still bring this event; WinSendMsg then returns 0 without
    // calling the procedure.
    auto* w = static_cast<Own*>(data);
    w->windows->notify_dialog(w->handle, WM_SETFOCUS, MPFROMHWND(0), MPFROMSHORT(FALSE));
    return FALSE;
}

}  // namespace gathra

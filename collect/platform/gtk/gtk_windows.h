// The library's dialogs as GTK 3 windows, and the other applications'
// windows through the window system below GTK (source_windows.h).
//
// How it behaves:
//   - WinDlgBox builds the dialog from its template as a GtkWindow holding a
//     GtkFixed: every control at its template position, y from the bottom,
//     dialog units converted to pixels with the scale it was given
//     (dialog_units.h). Push buttons are GtkButtons, static texts GtkLabels,
//     automatic radio buttons GtkRadioButtons grouped as the dialog's groups
//     run (WS_GROUP starts one), a static in the bitmap style shows its
//     bitmap as a GtkImage with its bottom-left corner on the control's. A
//     button's label (common/button_labels.h) passes its clicks on to the
//     button. The
//     window manager's close button posts WM_CLOSE. There is no initial
//     focus; Tab moves it through the controls with WS_TABSTOP and Space
//     presses the focused button (GTK's own keys), and Escape goes to the
//     dialog as WM_CHAR (the default dialog procedure makes it the cancel
//     command).
//   - The environment variable GATHRA_DIALOG_TIMEOUT (seconds) gives a dialog
//     up after that long: it gets its cancel command, as if control 2 were
//     pressed (gathra-show --timeout).
//   - The modal loop is a nested GMainLoop, ended by WinDismissDlg. Posted
//     messages to the dialog and its controls wait in a queue that the loop
//     delivers, one message per turn, while nothing blocks delivery (a sent
//     message waiting for its answer, the clipboard's owner, a message box).
//   - The desktop's windows are the window system's top-level windows; a
//     foreign window's handle is its native id. Messages to them and the
//     menu query go through SourceWindows.
//   - The desktop's rectangle is the screen's, origin at its bottom left;
//     the dialog's rectangle is its window without the window manager's
//     frame, placed so that the frame's right and bottom edges lie where
//     the rectangle's would.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "collect/platform/common/desktop_bookkeeping.h"
#include "collect/platform/common/window_record.h"
#include "collect/platform/gtk/dialog_units.h"
#include "collect/platform/gtk/source_windows.h"
#include "collect/resources/dialog_templates.h"

// After the presentation-manager vocabulary: GLib's TRUE and FALSE are
// macros of the same values.
#include <gtk/gtk.h>

namespace gathra {

class GtkWindows : public DesktopBookkeeping {
public:
    GtkWindows(pm::Platform& platform, GdkDisplay* display, DialogUnitScale scale, SourceWindows& sources);
    GtkWindows(const GtkWindows&) = delete;
    GtkWindows& operator=(const GtkWindows&) = delete;

    std::uint32_t WinDlgBox(pm::HWND parent, pm::HWND owner, pm::PFNWP procedure, pm::HMODULE module,
                            std::uint32_t dialog_id, void* create_params) override;
    pm::BOOL WinDismissDlg(pm::HWND dialog, std::uint32_t result) override;
    pm::HWND WinWindowFromID(pm::HWND parent, std::uint32_t id) override;
    pm::BOOL WinSetWindowText(pm::HWND hwnd, const char* text) override;
    std::int32_t WinQueryWindowText(pm::HWND hwnd, std::int32_t size, char* buffer) override;
    pm::BOOL WinQueryWindowRect(pm::HWND hwnd, pm::RECTL* rect) override;
    pm::BOOL WinSetWindowPos(pm::HWND hwnd, pm::HWND behind, std::int32_t x, std::int32_t y, std::int32_t cx,
                             std::int32_t cy, std::uint32_t flags) override;
    pm::HWND WinQueryActiveWindow(pm::HWND desktop) override;
    pm::HENUM WinBeginEnumWindows(pm::HWND parent) override;
    pm::MRESULT WinSendMsg(pm::HWND hwnd, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
    pm::BOOL WinPostMsg(pm::HWND hwnd, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) override;

    // While a block lives, nothing is delivered to the dialogs: a call waits
    // for another application, and the user's clicks wait in the queue.
    class Block {
    public:
        explicit Block(GtkWindows& windows) : windows_(windows) { ++windows_.blocked_; }
        ~Block();
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

    private:
        GtkWindows& windows_;
    };

    // The display has gone: every running modal loop ends, and its dialog
    // gets the cancel command once the loop has returned (ending as if its
    // cancel button were pressed, else with 0).
    void display_lost();

    // The GtkWindow of one of the library's dialogs; nullptr for none.
    GtkWindow* gtk_window(pm::HWND dialog);
    // Called with each dialog's handle as it is destroyed.
    void on_destroy(std::function<void(pm::HWND)> hook) { destroyed_ = std::move(hook); }
    // Called when a dialog is given up after GATHRA_DIALOG_TIMEOUT, before
    // it gets its cancel command: whatever waits for the user ends.
    void on_give_up(std::function<void()> hook) { give_up_ = std::move(hook); }

protected:
    WindowRecord* record(pm::HWND hwnd) override { return own(hwnd); }
    // Other applications' windows are given as the window system listed them.
    bool window_exists(pm::HWND hwnd) override { return sources_.is_source(hwnd) || own(hwnd) != nullptr; }
    // A control whose style changes shows it at once.
    void style_changed(pm::HWND hwnd) override;
    pm::MRESULT control_message(WindowRecord& control, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) override;

private:
    enum class Kind : std::uint8_t { dialog, push_button, radio_button, static_control };

    // A window of this library: a dialog or one of its controls.
    struct Own : WindowRecord {
        GtkWindows* windows = nullptr;
        Kind kind = Kind::static_control;
        GtkWidget* widget = nullptr;      // the GtkWindow, GtkButton, GtkRadioButton or GtkLabel
        GtkWidget* image = nullptr;       // statics in the bitmap style
        GtkWidget* fixed = nullptr;       // dialogs
        GtkWidget* group_none = nullptr;  // radio buttons: the group's unseen member, checked when none is
        GtkWidget* clicker = nullptr;     // a button's label: takes the clicks over the text
        pm::HWND labelled = 0;            // a button's label: the button
        // Dialogs.
        GMainLoop* loop = nullptr;
        FrameExtents placed_with;        // the frame widths the last placement counted with
        guint timeout = 0;               // the source that gives the dialog up
        std::vector<GtkWidget*> unseen;  // the groups' unseen members, owned here
    };

    Own* own(pm::HWND hwnd);
    pm::HWND handle_of(NativeWindow native) const;
    NativeWindow native_of(pm::HWND hwnd) const;

    void create_control(Own& dialog, const ControlTemplate& c, GSList*& group, GtkWidget*& group_none);
    void label_buttons(Own& dialog, const DialogTemplate& t);
    void place(Own& control);
    void lay_out(Own& dialog);
    void show_dialog(Own& dialog);
    void fit_frame(Own& dialog);
    void move_dialog(Own& dialog);
    void refresh_static(Own& control);
    void destroy_dialog(pm::HWND dialog);

    pm::MRESULT control_procedure(Own& w, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);
    void schedule_delivery();
    static gboolean deliver_next(gpointer data);
    void notify_dialog(pm::HWND dialog, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);

    static void on_push_button(GtkButton* button, gpointer data);
    static void on_radio_button(GtkButton* button, gpointer data);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data);
    static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer data);
    static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, gpointer data);
    static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer data);
    static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data);
    static gboolean on_label_click(GtkWidget* widget, GdkEventButton* event, gpointer data);
    static gboolean on_timeout(gpointer data);
    // GATHRA_DIALOG_TIMEOUT in milliseconds; 0 for none.
    std::uint32_t dialog_timeout_ms();

    GdkDisplay* display_;
    DialogUnitScale scale_;
    SourceWindows& sources_;
    std::string code_page_;
    std::map<pm::HWND, Own> windows_;
    std::map<pm::HWND, NativeWindow> menus_;  // menu handle -> the window whose menu it is
    pm::HWND next_menu_ = 0x60000001;
    guint delivery_source_ = 0;
    int blocked_ = 0;  // while > 0 nothing is delivered
    bool setting_check_ = false;
    bool display_lost_ = false;
    std::function<void(pm::HWND)> destroyed_;
    std::function<void()> give_up_;
};

}  // namespace gathra

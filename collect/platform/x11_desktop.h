// Real windows on the X11 desktop through GTK 3.
//
// How it behaves:
//   - WinDlgBox builds the dialog from its template as a GtkWindow holding a
//     GtkFixed: every control at its template position, y from the bottom,
//     dialog units converted to pixels with dialog_font (dialog_units.h).
//     Push buttons are GtkButtons, static texts GtkLabels, automatic radio
//     buttons GtkRadioButtons grouped as the dialog's groups run (WS_GROUP
//     starts one), a static in the bitmap style shows its bitmap as a
//     GtkImage with its bottom-left corner on the control's. The window
//     manager's close button posts WM_CLOSE. There is no initial focus.
//   - The modal loop is a nested GMainLoop, ended by WinDismissDlg. Posted
//     messages to the dialog and its controls wait in a queue that the loop
//     delivers, one message per turn, while no sent message is waiting for
//     its answer; a timer puts at most one WM_TIMER into it at a time.
//   - The desktop's windows are the X11 top-level windows (x11_windows.h);
//     a foreign window's handle is its X window id. Messages to them and the
//     menu query follow x11_protocol.h; a sent message waits for its answer
//     for at most answer_timeout_ms, delivering nothing meanwhile.
//   - The desktop's rectangle is the screen's, origin at its bottom left;
//     the dialog's rectangle is its window without the window manager's
//     frame, placed so that the frame's right and bottom edges lie where
//     the rectangle's would.
//   - The clipboard is the CLIPBOARD selection; its formats are its TARGETS
//     (clipboard_targets.h); the metafile is the picture target's bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collect/platform/bitmap_file.h"
#include "collect/platform/clipboard_targets.h"
#include "collect/platform/desktop_bookkeeping.h"
#include "collect/platform/dialog_units.h"
#include "collect/platform/window_record.h"
#include "collect/platform/x11_windows.h"
#include "resources/gathra/dialog_templates.h"

// After the presentation-manager vocabulary: GLib's TRUE and FALSE are
// macros of the same values.
#include <gtk/gtk.h>

namespace gathra {

class X11Desktop : public DesktopBookkeeping {
public:
    // Opens the default X11 display through GTK; nullptr when there is none.
    static std::unique_ptr<X11Desktop> open();
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    std::uint32_t WinDlgBox(pm::HWND parent, pm::HWND owner, pm::PFNWP procedure, pm::HMODULE module,
                            std::uint32_t dialog_id, void* create_params) override;
    pm::BOOL WinDismissDlg(pm::HWND dialog, std::uint32_t result) override;
    pm::HWND WinWindowFromID(pm::HWND parent, std::uint32_t id) override;
    pm::BOOL WinSetWindowText(pm::HWND hwnd, const char* text) override;
    std::int32_t WinQueryWindowText(pm::HWND hwnd, std::int32_t size, char* buffer) override;
    pm::BOOL WinQueryWindowRect(pm::HWND hwnd, pm::RECTL* rect) override;
    pm::BOOL WinSetWindowPos(pm::HWND hwnd, pm::HWND behind, std::int32_t x, std::int32_t y, std::int32_t cx,
                             std::int32_t cy, std::uint32_t flags) override;
    pm::BOOL WinIsWindowVisible(pm::HWND hwnd) override;
    pm::HWND WinQueryActiveWindow(pm::HWND desktop) override;
    pm::HENUM WinBeginEnumWindows(pm::HWND parent) override;
    pm::MRESULT WinSendMsg(pm::HWND hwnd, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
    pm::BOOL WinPostMsg(pm::HWND hwnd, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
    std::uint32_t WinStartTimer(pm::HWND hwnd, std::uint32_t id, std::uint32_t milliseconds) override;
    pm::BOOL WinStopTimer(pm::HWND hwnd, std::uint32_t id) override;
    pm::BOOL WinOpenClipbrd() override;
    pm::BOOL WinCloseClipbrd() override;
    std::uintptr_t WinQueryClipbrdData(pm::ATOM format) override;
    pm::ATOM WinEnumClipbrdFmts(pm::ATOM previous) override;
    pm::BOOL GpiSaveMetaFile(pm::HMF metafile, const char* file_name) override;
    pm::HBITMAP GpiLoadBitmap(pm::HPS hps, pm::HMODULE module, std::uint32_t id, std::int32_t width,
                              std::int32_t height) override;
    pm::APIRET DosDelete(const char* file_name) override;
    pm::BOOL WinAlarm(pm::HWND desktop, std::uint32_t type) override;

protected:
    WindowRecord* record(pm::HWND hwnd) override { return own(hwnd); }
    // Other applications' windows are given as the X server listed them.
    bool window_exists(pm::HWND hwnd) override { return foreign(hwnd) || own(hwnd) != nullptr; }
    // A control whose style changes shows it at once.
    void style_changed(pm::HWND hwnd) override;

private:
    enum class Kind : std::uint8_t { dialog, push_button, radio_button, static_control };

    // A window of this library: a dialog or one of its controls.
    struct Own : WindowRecord {
        X11Desktop* desktop = nullptr;
        Kind kind = Kind::static_control;
        GtkWidget* widget = nullptr;      // the GtkWindow, GtkButton, GtkRadioButton or GtkLabel
        GtkWidget* image = nullptr;       // statics in the bitmap style
        GtkWidget* fixed = nullptr;       // dialogs
        GtkWidget* group_none = nullptr;  // radio buttons: the group's unseen member, checked when none is
        // Dialogs.
        GMainLoop* loop = nullptr;
        x11::FrameExtents placed_with;   // the frame widths the last placement counted with
        std::vector<GtkWidget*> unseen;  // the groups' unseen members, owned here
    };
    struct Timer {
        X11Desktop* desktop;
        pm::HWND hwnd;
        std::uint32_t id;
        guint source;
    };

    X11Desktop(GdkDisplay* display, DialogUnitScale scale);

    Own* own(pm::HWND hwnd);
    static bool foreign(pm::HWND hwnd);
    pm::HWND handle_of_xid(unsigned long xid) const;
    unsigned long xid_of(pm::HWND hwnd) const;

    void create_control(Own& dialog, const ControlTemplate& c, GSList*& group, GtkWidget*& group_none);
    void place(Own& control);
    void lay_out(Own& dialog);
    void show_dialog(Own& dialog);
    void fit_frame(Own& dialog);
    void move_dialog(Own& dialog);
    void refresh_static(Own& control);
    void destroy_dialog(pm::HWND dialog);

    pm::MRESULT control_procedure(Own& w, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);
    void deliver(const Queued& q);
    void schedule_delivery();
    static gboolean deliver_next(gpointer data);
    void notify_dialog(pm::HWND dialog, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);
    pm::MRESULT send_foreign(pm::HWND hwnd, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);
    static GdkFilterReturn filter_answers(GdkXEvent* xevent, GdkEvent* event, gpointer data);

    static void on_push_button(GtkButton* button, gpointer data);
    static void on_radio_button(GtkButton* button, gpointer data);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data);
    static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer data);
    static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, gpointer data);
    static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer data);
    static gboolean on_timer(gpointer data);

    std::optional<std::vector<std::uint8_t>> clipboard_bytes(const char* target);

    GdkDisplay* display_;
    DialogUnitScale scale_;
    std::string code_page_;
    std::map<pm::HWND, Own> windows_;
    std::map<pm::HWND, unsigned long> menus_;  // menu handle -> the X window whose menu it is
    pm::HWND next_menu_ = 0x60000001;
    guint delivery_source_ = 0;
    int blocked_ = 0;  // while > 0 nothing is delivered: a sent message waits for its answer
    bool setting_check_ = false;
    std::map<std::pair<pm::HWND, std::uint32_t>, std::unique_ptr<Timer>> timers_;

    // Answers to sent messages.
    std::uint32_t next_serial_ = 1;
    std::uint32_t awaited_serial_ = 0;
    bool answered_ = false;
    long answer_ = 0;
    GMainLoop* answer_loop_ = nullptr;

    bool clipboard_open_ = false;
    std::vector<ClipboardFormat> clipboard_formats_;
    std::vector<pm::ATOM> clipboard_atoms_;  // the formats' atoms, in order
    std::vector<pm::HMF> clipboard_metafiles_;

    std::map<pm::HBITMAP, BitmapImage> bitmaps_;
    pm::HBITMAP next_bitmap_ = 0x300;
};

}  // namespace gathra

// The simulated desktop: a platform with no screen behind it, driven from
// outside. A test or a scenario creates the source applications' windows
// with their texts and menus, fills the clipboard, advances the clock and
// clicks the dialog's buttons; it then reads what each window received, the
// dialog's visibility, position and place in the window order, the alarms
// and the files written and deleted.
//
// How it behaves:
//   - The desktop is width x height pixels (1024 x 768 unless told), origin
//     at the bottom left. A dialog unit is 2 x 2 pixels.
//   - WinDlgBox creates the dialog visible and on top, sends WM_INITDLG and
//     runs the modal loop. Each turn delivers one queued message; when the
//     queue is empty, the loop takes the next scripted action (see
//     queue_action) or asks the driver hook (see set_driver). When neither
//     has anything left, the user closes the dialog (WM_CLOSE, which the
//     default dialog procedure turns into the cancel command); a dialog that
//     still does not end is given up and WinDlgBox returns DID_ERROR.
//   - Time stands still unless advanced; advancing delivers each timer tick
//     due on the way, in order, with its queued consequences.
//   - The source applications run elsewhere: a message sent or posted to
//     one of their windows is recorded at once in that window's log. A
//     window's menu answers MM_QUERYITEMATTR from its items; a window can be
//     told to put new contents on the clipboard when it receives a command.
//   - The clipboard's metafile is an opaque byte string; GpiSaveMetaFile
//     writes those bytes to the file (and, like the real call, fails when
//     the file already exists). DosDelete and the files are real.
//   - The library module is "GATHRA"; its full path is the one set with
//     set_library_path, else the one the dynamic loader gives.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "collect/platform/bitmap_file.h"
#include "collect/platform/desktop_bookkeeping.h"
#include "collect/platform/window_record.h"

namespace gathra {

struct SimMessage {
    std::uint32_t msg;
    pm::MPARAM mp1;
    pm::MPARAM mp2;
    bool posted;
};

enum class SimWindowKind : std::uint8_t { desktop, application, menu, dialog, button, static_control };

struct SimWindow : WindowRecord {
    pm::HWND owner = 0;
    SimWindowKind kind = SimWindowKind::application;
    std::map<std::uint16_t, std::uint16_t> menu_items;  // item id -> attributes
    std::vector<SimMessage> received;                   // messages of an application window or menu
    std::uint16_t check = 0;                            // buttons
};

struct SimClipboardContent {
    std::optional<std::vector<std::uint8_t>> metafile;
    std::vector<std::string> formats;  // registered format names, in order
};

struct SimFileEvent {
    enum class Kind : std::uint8_t { saved, deleted, delete_failed, save_failed } kind;
    std::string path;
};

struct SimBitmap {
    std::uint32_t resource_id;
    BitmapImage image;
};

class SimDesktop : public DesktopBookkeeping {
public:
    explicit SimDesktop(std::int32_t width = 1024, std::int32_t height = 768);

    // The desktop's size in pixels.
    void resize(std::int32_t width, std::int32_t height);

    // ---- Driving ----

    // A source application's main window with this text, on top of the window
    // order. It becomes the active window.
    pm::HWND create_window(const std::string& text);
    // Gives the window a menu (FID_MENU) item with these attributes.
    void set_menu_item(pm::HWND window, std::uint16_t item, bool disabled);
    // The window puts `content` on the clipboard when it receives `command`.
    void on_command(pm::HWND window, std::uint16_t command, SimClipboardContent content);
    void destroy_window(pm::HWND window);
    // The user activates the window: it goes to the top of the window order.
    // The dialog losing or gaining the activation gets WM_SETFOCUS.
    void activate(pm::HWND window);

    void clear_clipboard();
    void set_clipboard(const SimClipboardContent& content);
    void put_clipboard_metafile(std::vector<std::uint8_t> bytes);
    void put_clipboard_format(const std::string& name);
    // While busy, WinOpenClipbrd fails.
    void set_clipboard_busy(bool busy);

    void set_library_path(std::string path);
    void set_module_loadable(bool loadable);
    void set_bitmap_missing(std::uint32_t id, bool missing);

    // Moves the clock on, delivering every timer tick due on the way.
    void advance(std::uint64_t milliseconds);
    // The user clicks control `id` of the open dialog: a push button posts its
    // command, an automatic radio button checks itself and notifies the
    // dialog. A visible dialog is activated first. False when there is no
    // such control or no open dialog.
    bool click(std::uint32_t id);
    // The user closes the open dialog from its system menu.
    bool close_dialog();
    // Delivers queued messages until the queue is empty or the dialog ends.
    void dispatch_pending();

    // Actions the modal loop performs, one per turn when its queue is empty.
    void queue_action(std::function<void(SimDesktop&)> action);
    // Asked on each turn of the modal loop when its queue is empty and no
    // action is queued; returns false when it has nothing more to do.
    void set_driver(std::function<bool(SimDesktop&)> driver);

    // ---- Observing ----

    pm::HWND open_dialog() const;
    const SimWindow* window(pm::HWND hwnd) const;
    const std::vector<SimMessage>& received(pm::HWND window) const;
    std::vector<pm::HWND> window_order() const;  // desktop children, top first
    std::uint64_t now() const { return now_; }
    const std::vector<std::uint32_t>& alarms() const { return alarms_; }
    const std::vector<SimFileEvent>& file_events() const { return file_events_; }
    const SimBitmap* bitmap(pm::HBITMAP handle) const;
    std::string library_path() const;
    pm::HMODULE library_module() const { return library_handle; }
    // The desktop's rectangle.
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    // ---- The platform ----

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
    WindowRecord* record(pm::HWND hwnd) override { return find(hwnd); }
    std::string module_path() const override { return library_path(); }
    bool module_loadable() const override { return module_loadable_; }

private:
    struct Timer {
        pm::HWND hwnd;
        std::uint32_t id;
        std::uint32_t interval;
        std::uint64_t due;
    };
    struct ClipboardEntry {
        pm::ATOM format;
        pm::HMF metafile;  // CF_METAFILE only
    };

    SimWindow* find(pm::HWND hwnd);
    pm::HWND new_window(SimWindow w);
    void raise(pm::HWND hwnd);
    void destroy(pm::HWND hwnd);
    bool ours(const SimWindow& w) const;  // the dialog and its controls
    pm::MRESULT control_procedure(SimWindow& w, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);
    pm::MRESULT application_procedure(SimWindow& w, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2, bool posted);
    void deliver(const Queued& q);
    bool next_turn(pm::HWND dialog, bool& close_tried);

    std::int32_t width_;
    std::int32_t height_;
    std::map<pm::HWND, SimWindow> windows_;
    std::vector<pm::HWND> z_order_;  // desktop children, top first
    pm::HWND active_ = 0;
    std::vector<Timer> timers_;
    std::uint64_t now_ = 0;

    std::vector<ClipboardEntry> clipboard_;
    bool clipboard_open_ = false;
    bool clipboard_busy_ = false;
    std::map<std::pair<pm::HWND, std::uint16_t>, SimClipboardContent> copy_reactions_;

    std::map<pm::HBITMAP, SimBitmap> bitmaps_;
    pm::HBITMAP next_bitmap_ = 0x300;
    std::set<std::uint32_t> missing_bitmaps_;

    std::optional<std::string> library_path_;
    bool module_loadable_ = true;

    std::vector<std::uint32_t> alarms_;
    std::vector<SimFileEvent> file_events_;
    std::deque<std::function<void(SimDesktop&)>> actions_;
    std::function<bool(SimDesktop&)> driver_;
};

}  // namespace gathra

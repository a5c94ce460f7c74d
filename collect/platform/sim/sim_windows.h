// The simulated desktop's windows: the source applications' windows that
// the driver creates, with their texts and menus, and the library's dialogs
// with their controls and modal loop.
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
//   - The source applications run elsewhere: a message sent or posted to
//     one of their windows is recorded at once in that window's log. A
//     window's menu answers MM_QUERYITEMATTR from its items; a window can be
//     told to put new contents on the clipboard when it receives a command.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "collect/platform/common/desktop_bookkeeping.h"
#include "collect/platform/common/window_record.h"
#include "collect/platform/sim/sim_clipboard.h"

namespace gathra {

class SimDesktop;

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

class SimWindows : public DesktopBookkeeping {
public:
    SimWindows(SimDesktop& desktop, SimClipboard& clipboard, std::int32_t width, std::int32_t height);

    void resize(std::int32_t width, std::int32_t height);
    pm::HWND create_window(const std::string& text);
    void set_menu_item(pm::HWND window, std::uint16_t item, bool disabled);
    void on_command(pm::HWND window, std::uint16_t command, SimClipboardContent content);
    void destroy_window(pm::HWND window);
    void activate(pm::HWND window);
    void set_bitmap_missing(std::uint32_t id, bool missing);
    bool click(std::uint32_t id);
    bool press_key(std::uint16_t virtual_key);
    pm::HWND focus() const { return focus_; }
    bool close_dialog();
    void dispatch_pending();
    void queue_action(std::function<void(SimDesktop&)> action);
    void set_driver(std::function<bool(SimDesktop&)> driver);

    const SimWindow* window(pm::HWND hwnd) const;
    const std::vector<SimMessage>& received(pm::HWND window) const;
    std::vector<pm::HWND> window_order() const { return z_order_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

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

protected:
    WindowRecord* record(pm::HWND hwnd) override { return find(hwnd); }
    pm::MRESULT control_message(WindowRecord& control, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
    bool bitmap_loadable(std::uint32_t id) const override { return missing_bitmaps_.count(id) == 0; }

private:
    SimWindow* find(pm::HWND hwnd);
    pm::HWND new_window(SimWindow w);
    void raise(pm::HWND hwnd);
    void destroy(pm::HWND hwnd);
    bool ours(const SimWindow& w) const;  // the dialog and its controls
    pm::MRESULT control_procedure(SimWindow& w, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);
    pm::MRESULT application_procedure(SimWindow& w, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2, bool posted);
    bool next_turn(pm::HWND dialog, bool& close_tried);

    SimDesktop& desktop_;
    SimClipboard& clipboard_;
    std::int32_t width_;
    std::int32_t height_;
    std::map<pm::HWND, SimWindow> windows_;
    std::vector<pm::HWND> z_order_;  // desktop children, top first
    pm::HWND active_ = 0;
    pm::HWND focus_ = 0;  // the open dialog's control with the keyboard focus
    std::map<std::pair<pm::HWND, std::uint16_t>, SimClipboardContent> copy_reactions_;
    std::set<std::uint32_t> missing_bitmaps_;
    std::deque<std::function<void(SimDesktop&)>> actions_;
    std::function<bool(SimDesktop&)> driver_;
};

}  // namespace gathra

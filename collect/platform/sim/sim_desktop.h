// The simulated desktop: a platform with no screen behind it, driven from
// outside. A test or a scenario creates the source applications' windows
// with their texts and menus, fills the clipboard, advances the clock and
// clicks the dialog's buttons; it then reads what each window received, the
// dialog's visibility, position and place in the window order, the alarms,
// the message boxes and the files written and deleted.
//
// Its parts: the windows (sim_windows.h), the clipboard (sim_clipboard.h),
// the files (sim_files.h: DosDelete and the files are real, the library's
// path and the environment are the driver's), the timers, alarms and
// message boxes (sim_signals.h), and library-wide flags of its own, unless
// told to use others (use_flags).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "collect/platform/common/process_flags.h"
#include "collect/platform/platform.h"
#include "collect/platform/sim/sim_clipboard.h"
#include "collect/platform/sim/sim_files.h"
#include "collect/platform/sim/sim_signals.h"
#include "collect/platform/sim/sim_windows.h"

namespace gathra {

class SimDesktop : public pm::Platform {
public:
    explicit SimDesktop(std::int32_t width = 1024, std::int32_t height = 768);

    // The desktop's size in pixels.
    void resize(std::int32_t width, std::int32_t height) { windows_.resize(width, height); }
    // The library-wide flags to use instead of the desktop's own; the caller
    // keeps them alive while the desktop lives.
    void use_flags(pm::LibraryFlags& flags) { attach_flags(flags); }

    // ---- Driving ----

    // A source application's main window with this text, on top of the window
    // order. It becomes the active window.
    pm::HWND create_window(const std::string& text) { return windows_.create_window(text); }
    // Gives the window a menu (FID_MENU) item with these attributes.
    void set_menu_item(pm::HWND window, std::uint16_t item, bool disabled) {
        windows_.set_menu_item(window, item, disabled);
    }
    // The window puts `content` on the clipboard when it receives `command`.
    void on_command(pm::HWND window, std::uint16_t command, SimClipboardContent content) {
        windows_.on_command(window, command, std::move(content));
    }
    void destroy_window(pm::HWND window) { windows_.destroy_window(window); }
    // The user activates the window: it goes to the top of the window order.
    // The dialog losing or gaining the activation gets WM_SETFOCUS.
    void activate(pm::HWND window) { windows_.activate(window); }

    void clear_clipboard() { clipboard_.clear(); }
    void set_clipboard(const SimClipboardContent& content) { clipboard_.set(content); }
    void put_clipboard_metafile(std::vector<std::uint8_t> bytes) { clipboard_.put_metafile(std::move(bytes)); }
    void put_clipboard_format(const std::string& name) { clipboard_.put_format(name); }
    // While busy, WinOpenClipbrd fails.
    void set_clipboard_busy(bool busy) { clipboard_.set_busy(busy); }

    void set_library_path(std::string path) { files_.set_library_path(std::move(path)); }
    void set_module_loadable(bool loadable) { files_.set_module_loadable(loadable); }
    // An environment variable as DosScanEnv gives it; nothing unsets it.
    void set_environment(const std::string& name, std::optional<std::string> value) {
        files_.set_environment(name, std::move(value));
    }
    // Variables not set with set_environment are the host process's.
    void use_host_environment() { files_.use_host_environment(); }
    void set_bitmap_missing(std::uint32_t id, bool missing) { windows_.set_bitmap_missing(id, missing); }

    // Moves the clock on, delivering every timer tick due on the way.
    void advance(std::uint64_t milliseconds) { signals_.advance(milliseconds); }
    // The user clicks control `id` of the open dialog: a push button posts its
    // command, an automatic radio button checks itself and notifies the
    // dialog, a button's label clicks the button (common/button_labels.h). A
    // visible dialog is activated first. False when there is no such control
    // or no open dialog.
    bool click(std::uint32_t id) { return windows_.click(id); }
    // The user presses a key (VK_ESC, VK_TAB, VK_SPACE, ...) in the open
    // dialog. False when no dialog is open.
    bool press_key(std::uint16_t virtual_key) { return windows_.press_key(virtual_key); }
    // The open dialog's control with the keyboard focus; 0 for none.
    pm::HWND focus() const { return windows_.focus(); }
    // The user closes the open dialog from its system menu.
    bool close_dialog() { return windows_.close_dialog(); }
    // Delivers queued messages until the queue is empty or the dialog ends.
    void dispatch_pending() { windows_.dispatch_pending(); }

    // Actions the modal loop performs, one per turn when its queue is empty.
    void queue_action(std::function<void(SimDesktop&)> action) { windows_.queue_action(std::move(action)); }
    // Asked on each turn of the modal loop when its queue is empty and no
    // action is queued; returns false when it has nothing more to do.
    void set_driver(std::function<bool(SimDesktop&)> driver) { windows_.set_driver(std::move(driver)); }

    // ---- Observing ----

    pm::HWND open_dialog() const { return windows_.running_dialog(); }
    const SimWindow* window(pm::HWND hwnd) const { return windows_.window(hwnd); }
    const std::vector<SimMessage>& received(pm::HWND window) const { return windows_.received(window); }
    std::vector<pm::HWND> window_order() const { return windows_.window_order(); }  // desktop children, top first
    std::uint64_t now() const { return signals_.now(); }
    const std::vector<std::uint32_t>& alarms() const { return signals_.alarms(); }
    const std::vector<SimMessageBox>& message_boxes() const { return signals_.message_boxes(); }
    const std::vector<SimFileEvent>& file_events() const { return files_.events(); }
    const LoadedBitmap* bitmap(pm::HBITMAP handle) const { return windows_.bitmap(handle); }
    // How many metafiles exist: those on the clipboard and the dialog's copies.
    std::size_t metafile_count() const { return clipboard_.metafile_count(); }
    std::string library_path() const { return files_.library_path(); }
    pm::HMODULE library_module() const { return pm::library_module_handle; }
    // The desktop's rectangle.
    std::int32_t width() const { return windows_.width(); }
    std::int32_t height() const { return windows_.height(); }

private:
    SimFiles files_;
    SimClipboard clipboard_;
    SimWindows windows_;
    SimSignals signals_;
    ProcessFlags own_flags_;
};

}  // namespace gathra

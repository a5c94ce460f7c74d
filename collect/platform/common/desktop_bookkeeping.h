// What every desktop's windows part keeps the same way, whatever shows its
// windows: the window words of its windows, the default dialog procedure,
// window enumerations, presentation spaces and the bitmaps loaded for
// pictures, and the dialogs' message queue with its delivery. A desktop
// derives from it and gives its windows through `record`.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "collect/platform/common/bitmap_file.h"
#include "collect/platform/common/window_record.h"
#include "collect/platform/platform.h"

namespace gathra {

struct DialogTemplate;

// A bitmap GpiLoadBitmap gave: the resource it came from, at the size asked.
struct LoadedBitmap {
    std::uint32_t resource_id;
    BitmapImage image;
};

class DesktopBookkeeping : public pm::Windows {
public:
    // `platform` is the facade the dialog procedures are called with.
    explicit DesktopBookkeeping(pm::Platform& platform) : platform_(platform) {}

    pm::MRESULT WinDefDlgProc(pm::HWND hwnd, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
    pm::BOOL WinIsWindowVisible(pm::HWND hwnd) override;
    std::uint32_t WinQueryWindowULong(pm::HWND hwnd, std::int32_t index) override;
    pm::BOOL WinSetWindowULong(pm::HWND hwnd, std::int32_t index, std::uint32_t value) override;
    void* WinQueryWindowPtr(pm::HWND hwnd, std::int32_t index) override;
    pm::BOOL WinSetWindowPtr(pm::HWND hwnd, std::int32_t index, void* value) override;
    pm::HWND WinGetNextWindow(pm::HENUM henum) override;
    pm::BOOL WinEndEnumWindows(pm::HENUM henum) override;
    pm::HPS WinGetPS(pm::HWND hwnd) override;
    pm::BOOL WinReleasePS(pm::HPS hps) override;
    pm::HBITMAP GpiLoadBitmap(pm::HPS hps, pm::HMODULE module, std::uint32_t id, std::int32_t width,
                              std::int32_t height) override;

    // Posts the tick of timer `id` to `hwnd`, unless one already waits: a
    // timer has at most one tick in the queue.
    void post_tick(pm::HWND hwnd, std::uint32_t id);
    // Whether this desktop holds a window with this handle.
    bool exists(pm::HWND hwnd) { return record(hwnd) != nullptr; }
    // The bitmap behind a handle GpiLoadBitmap gave; nullptr for none.
    const LoadedBitmap* bitmap(pm::HBITMAP handle) const;
    // The dialog whose modal loop runs innermost; 0 for none.
    pm::HWND running_dialog() const { return running_dialogs_.empty() ? 0 : running_dialogs_.back(); }

protected:
    struct Queued {
        pm::HWND hwnd;
        std::uint32_t msg;
        pm::MPARAM mp1;
        pm::MPARAM mp2;
    };

    pm::Platform& platform() { return platform_; }

    // The window of this desktop with this handle; nullptr for none.
    virtual WindowRecord* record(pm::HWND hwnd) = 0;
    // Whether a window an enumeration listed is still there to be given.
    virtual bool window_exists(pm::HWND hwnd) { return record(hwnd) != nullptr; }
    // Called when QWL_STYLE has set the window's style and visibility.
    virtual void style_changed(pm::HWND) {}
    // A message for one of the dialog's controls, delivered from the queue.
    virtual pm::MRESULT control_message(WindowRecord& control, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) = 0;
    // Whether GpiLoadBitmap may give bitmap resource `id`.
    virtual bool bitmap_loadable(std::uint32_t) const { return true; }

    pm::HWND new_handle() { return next_handle_++; }
    // The child of `parent` with this id; 0 for none.
    pm::HWND child_with_id(const WindowRecord& parent, std::uint32_t id);
    // Applies the size and the position of a WinSetWindowPos call, as its
    // flags ask.
    static void move_and_size(WindowRecord& w, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                              std::uint32_t flags);
    // The template of the library's dialog `dialog_id`; nullptr for none.
    static const DialogTemplate* dialog_template(pm::HMODULE module, std::uint32_t dialog_id);
    // Whether a WM_TIMER of this timer waits in the queue.
    bool tick_waiting(pm::HWND hwnd, std::uint32_t id) const;
    // Gives a queued message to its dialog's procedure (unless the dialog
    // has ended) or to its control.
    void deliver(const Queued& q);
    // Drops what waits in the queue for these windows.
    void drop_queued(const std::vector<pm::HWND>& windows);

    pm::HENUM begin_enumeration(std::vector<pm::HWND> windows);
    bool presentation_space(pm::HPS hps) const { return presentation_spaces_.count(hps) != 0; }
    void drop_bitmap(pm::HBITMAP handle) { bitmaps_.erase(handle); }

    std::vector<pm::HWND> running_dialogs_;
    std::deque<Queued> queue_;  // posted to the library's own windows

private:
    pm::Platform& platform_;
    pm::HWND next_handle_ = 0x80000010;
    std::map<pm::HENUM, std::pair<std::vector<pm::HWND>, std::size_t>> enumerations_;
    pm::HENUM next_enum_ = 1;
    std::set<pm::HPS> presentation_spaces_;
    pm::HPS next_ps_ = 0x200;
    std::map<pm::HBITMAP, LoadedBitmap> bitmaps_;
    pm::HBITMAP next_bitmap_ = 0x300;
};

}  // namespace gathra

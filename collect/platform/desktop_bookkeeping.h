// What every desktop keeps the same way, whatever shows its windows: the
// window words of its windows, the default dialog procedure, window
// enumerations, the system atom table, the metafile and presentation-space
// handles, the library module and the dialogs' message queue. A desktop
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

#include "collect/platform/bitmap_file.h"
#include "collect/platform/platform.h"
#include "collect/platform/window_record.h"

namespace gathra {

struct DialogTemplate;

class DesktopBookkeeping : public pm::Platform {
public:
    pm::MRESULT WinDefDlgProc(pm::HWND hwnd, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
    std::uint32_t WinQueryWindowULong(pm::HWND hwnd, std::int32_t index) override;
    pm::BOOL WinSetWindowULong(pm::HWND hwnd, std::int32_t index, std::uint32_t value) override;
    void* WinQueryWindowPtr(pm::HWND hwnd, std::int32_t index) override;
    pm::BOOL WinSetWindowPtr(pm::HWND hwnd, std::int32_t index, void* value) override;
    pm::HWND WinGetNextWindow(pm::HENUM henum) override;
    pm::BOOL WinEndEnumWindows(pm::HENUM henum) override;
    pm::HATOMTBL WinQuerySystemAtomTable() override;
    std::uint32_t WinQueryAtomName(pm::HATOMTBL table, pm::ATOM atom, char* buffer, std::uint32_t size) override;
    pm::HMF GpiCopyMetaFile(pm::HMF metafile) override;
    pm::HPS WinGetPS(pm::HWND hwnd) override;
    pm::BOOL WinReleasePS(pm::HPS hps) override;
    pm::APIRET DosLoadModule(char* failing_name, std::uint32_t size, const char* module_name,
                             pm::HMODULE* module) override;
    pm::APIRET DosQueryModuleName(pm::HMODULE module, std::uint32_t size, char* buffer) override;

    // The handle DosLoadModule gives for the library.
    static constexpr pm::HMODULE library_handle = 0x4D0001;

protected:
    struct Queued {
        pm::HWND hwnd;
        std::uint32_t msg;
        pm::MPARAM mp1;
        pm::MPARAM mp2;
    };

    // Copies at most size - 1 characters of `text` and a terminator.
    static void copy_bounded(const std::string& text, char* buffer, std::size_t size);

    // The window of this desktop with this handle; nullptr for none.
    virtual WindowRecord* record(pm::HWND hwnd) = 0;
    // Whether a window an enumeration listed is still there to be given.
    virtual bool window_exists(pm::HWND hwnd) { return record(hwnd) != nullptr; }
    // Called when QWL_STYLE has set the window's style and visibility.
    virtual void style_changed(pm::HWND) {}
    // The path DosQueryModuleName gives; empty when it is not known.
    virtual std::string module_path() const;
    // Whether DosLoadModule finds the library.
    virtual bool module_loadable() const { return true; }

    pm::HWND new_handle() { return next_handle_++; }
    // The child of `parent` with this id; 0 for none.
    pm::HWND child_with_id(const WindowRecord& parent, std::uint32_t id);
    // Applies the size and the position of a WinSetWindowPos call, as its
    // flags ask.
    static void move_and_size(WindowRecord& w, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                              std::uint32_t flags);
    // The template of the library's dialog `dialog_id`; nullptr for none.
    static const DialogTemplate* dialog_template(pm::HMODULE module, std::uint32_t dialog_id);
    // The dialog whose modal loop runs innermost; 0 for none.
    pm::HWND running_dialog() const { return running_dialogs_.empty() ? 0 : running_dialogs_.back(); }
    // Whether a WM_TIMER of this timer waits in the queue: a timer has at most
    // one tick waiting.
    bool tick_waiting(pm::HWND hwnd, std::uint32_t id) const;

    pm::HENUM begin_enumeration(std::vector<pm::HWND> windows);
    pm::ATOM register_atom(const std::string& name);

    pm::HMF new_metafile(std::vector<std::uint8_t> bytes);
    void replace_metafile(pm::HMF metafile, std::vector<std::uint8_t> bytes);
    void drop_metafile(pm::HMF metafile);
    // GpiSaveMetaFile: consumes the metafile and writes it to a new file.
    // Nothing when there is no such metafile or no file name, else whether
    // the file was written.
    std::optional<bool> save_metafile(pm::HMF metafile, const char* file_name);

    bool presentation_space(pm::HPS hps) const { return presentation_spaces_.count(hps) != 0; }
    // GpiLoadBitmap's picture: the library's bitmap resource `id`, stretched
    // to width x height; nothing when the call cannot give one.
    std::optional<BitmapImage> load_bitmap(pm::HPS hps, pm::HMODULE module, std::uint32_t id, std::int32_t width,
                                           std::int32_t height) const;

    std::vector<pm::HWND> running_dialogs_;
    std::deque<Queued> queue_;  // posted to the library's own windows

private:
    pm::HWND next_handle_ = 0x80000010;
    std::map<pm::HENUM, std::pair<std::vector<pm::HWND>, std::size_t>> enumerations_;
    pm::HENUM next_enum_ = 1;
    std::map<pm::ATOM, std::string> atoms_;
    pm::ATOM next_atom_ = 0xC000;
    std::map<pm::HMF, std::vector<std::uint8_t>> metafiles_;
    pm::HMF next_metafile_ = 0x100;
    std::set<pm::HPS> presentation_spaces_;
    pm::HPS next_ps_ = 0x200;
};

}  // namespace gathra

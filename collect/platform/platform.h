// The platform layer of GATHRA: the presentation-manager and base services
// that the entry point and both dialogs call, and nothing else. The dialog
// procedures reach the host system only through this class; each platform
// (the simulated desktop today, real windows later) implements it once.
//
// The calls carry the names and the meaning of the presentation manager's.
// What every implementation must give:
//   - WinDlgBox loads a dialog template from the module's resources, creates
//     the dialog and its controls, sends WM_INITDLG with the creation
//     parameter as the second parameter, then runs the modal loop (owned by
//     the platform) until WinDismissDlg, and returns the dismiss value
//     (DID_ERROR when the dialog cannot be made).
//   - WinQueryWindowText gives the exact window text.
//   - WinSendMsg is synchronous: it returns when the receiver has processed
//     the message. WinPostMsg queues it and returns at once.
//   - Window enumeration gives the desktop's children from the top of the
//     window order down.
//   - WinQueryClipbrdData(CF_METAFILE) gives a metafile handle or 0;
//     WinEnumClipbrdFmts walks the formats; WinQueryAtomName gives the
//     registered name of a format.
//   - DosQueryModuleName gives the library file's full path.
#pragma once

#include <cstdint>

#include "collect/platform/pm_types.h"

namespace gathra::pm {

class Platform {
public:
    virtual ~Platform() = default;

    // Dialogs.
    virtual std::uint32_t WinDlgBox(HWND parent, HWND owner, PFNWP procedure, HMODULE module, std::uint32_t dialog_id,
                                    void* create_params) = 0;
    virtual MRESULT WinDefDlgProc(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) = 0;
    virtual BOOL WinDismissDlg(HWND dialog, std::uint32_t result) = 0;

    // Windows.
    virtual HWND WinWindowFromID(HWND parent, std::uint32_t id) = 0;
    virtual BOOL WinSetWindowText(HWND hwnd, const char* text) = 0;
    // Copies at most size - 1 characters and a terminator; returns the count.
    virtual std::int32_t WinQueryWindowText(HWND hwnd, std::int32_t size, char* buffer) = 0;
    // The window's own rectangle: (0, 0) to its width and height.
    virtual BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect) = 0;
    virtual BOOL WinSetWindowPos(HWND hwnd, HWND behind, std::int32_t x, std::int32_t y, std::int32_t cx,
                                 std::int32_t cy, std::uint32_t flags) = 0;
    virtual BOOL WinIsWindowVisible(HWND hwnd) = 0;
    virtual HWND WinQueryActiveWindow(HWND desktop) = 0;
    virtual std::uint32_t WinQueryWindowULong(HWND hwnd, std::int32_t index) = 0;
    virtual BOOL WinSetWindowULong(HWND hwnd, std::int32_t index, std::uint32_t value) = 0;
    virtual void* WinQueryWindowPtr(HWND hwnd, std::int32_t index) = 0;
    virtual BOOL WinSetWindowPtr(HWND hwnd, std::int32_t index, void* value) = 0;

    // Window enumeration.
    virtual HENUM WinBeginEnumWindows(HWND parent) = 0;
    virtual HWND WinGetNextWindow(HENUM henum) = 0;
    virtual BOOL WinEndEnumWindows(HENUM henum) = 0;

    // Messages.
    virtual MRESULT WinSendMsg(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) = 0;
    virtual BOOL WinPostMsg(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) = 0;
    MRESULT WinSendDlgItemMsg(HWND dialog, std::uint32_t id, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
        return WinSendMsg(WinWindowFromID(dialog, id), msg, mp1, mp2);
    }

    // Timers.
    virtual std::uint32_t WinStartTimer(HWND hwnd, std::uint32_t id, std::uint32_t milliseconds) = 0;
    virtual BOOL WinStopTimer(HWND hwnd, std::uint32_t id) = 0;

    // Clipboard and the system atom table.
    virtual BOOL WinOpenClipbrd() = 0;
    virtual BOOL WinCloseClipbrd() = 0;
    virtual std::uintptr_t WinQueryClipbrdData(ATOM format) = 0;
    virtual ATOM WinEnumClipbrdFmts(ATOM previous) = 0;
    virtual HATOMTBL WinQuerySystemAtomTable() = 0;
    virtual std::uint32_t WinQueryAtomName(HATOMTBL table, ATOM atom, char* buffer, std::uint32_t size) = 0;

    // Metafiles and bitmaps. GpiSaveMetaFile consumes the metafile it saves.
    virtual HMF GpiCopyMetaFile(HMF metafile) = 0;
    virtual BOOL GpiSaveMetaFile(HMF metafile, const char* file_name) = 0;
    virtual HPS WinGetPS(HWND hwnd) = 0;
    virtual BOOL WinReleasePS(HPS hps) = 0;
    // The bitmap resource `id` of `module`, stretched to width x height.
    virtual HBITMAP GpiLoadBitmap(HPS hps, HMODULE module, std::uint32_t id, std::int32_t width,
                                  std::int32_t height) = 0;

    // Base services.
    virtual APIRET DosLoadModule(char* failing_name, std::uint32_t size, const char* module_name, HMODULE* module) = 0;
    virtual APIRET DosQueryModuleName(HMODULE module, std::uint32_t size, char* buffer) = 0;
    virtual APIRET DosDelete(const char* file_name) = 0;
    virtual BOOL WinAlarm(HWND desktop, std::uint32_t type) = 0;
};

}  // namespace gathra::pm

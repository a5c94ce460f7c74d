// Windows and dialogs, the first part of GATHRA's platform: dialogs from the
// library's templates with their modal loop, the window calls, window
// enumeration, messages, and the presentation spaces and bitmaps the
// dialogs' pictures are drawn with.
//
// What every implementation must give:
//   - WinDlgBox loads a dialog template from the module's resources, creates
//     the dialog and its controls, sends WM_INITDLG with the creation
//     parameter as the second parameter, then runs the modal loop (owned by
//     the platform) until WinDismissDlg, and returns the dismiss value
//     (DID_ERROR when the dialog cannot be made). The dialog procedure gets
//     the platform's facade (platform.h) with every message.
//   - WinDefDlgProc turns WM_CLOSE and the Escape key (WM_CHAR) into the
//     cancel command (WM_COMMAND with DID_CANCEL) and ends the dialog on a
//     command. Tab moves the focus to the next control with WS_TABSTOP,
//     Space presses the focused button.
//   - WinQueryWindowText gives the exact window text.
//   - WinSendMsg is synchronous: it returns when the receiver has processed
//     the message. WinPostMsg queues it and returns at once.
//   - Window enumeration gives the desktop's children from the top of the
//     window order down.
#pragma once

#include <cstdint>

#include "collect/platform/pm_types.h"

namespace gathra::pm {

class Windows {
public:
    virtual ~Windows() = default;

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

    // Presentation spaces and bitmaps.
    virtual HPS WinGetPS(HWND hwnd) = 0;
    virtual BOOL WinReleasePS(HPS hps) = 0;
    // The bitmap resource `id` of `module`, stretched to width x height.
    virtual HBITMAP GpiLoadBitmap(HPS hps, HMODULE module, std::uint32_t id, std::int32_t width,
                                  std::int32_t height) = 0;
};

}  // namespace gathra::pm

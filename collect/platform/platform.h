// The platform layer of GATHRA: the presentation-manager and base services
// that the entry point and both dialogs call, and nothing else. The dialog
// procedures reach the host system only through this facade.
//
// Behind it lie five small parts, each an interface of its own that a
// platform fills in (as a file system fills in SQLite's VFS):
//   windows.h        windows and dialogs, messages, enumeration, bitmaps
//   clipboard.h      the clipboard, the system atom table, metafiles
//   files.h          the library's module, files, the environment
//   signals.h        timers, the alarm, message boxes
//   library_flags.h  the library-wide flags
// A desktop derives from Platform, owns its parts and attaches them
// (sim/sim_desktop.h, x11/x11_desktop.h); a test may attach a part of its
// own beside a desktop's others.
//
// The calls carry the names and the meaning of the presentation manager's;
// each part's header says what its implementations must give.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "collect/platform/clipboard.h"
#include "collect/platform/files.h"
#include "collect/platform/library_flags.h"
#include "collect/platform/pm_types.h"
#include "collect/platform/signals.h"
#include "collect/platform/windows.h"

namespace gathra::pm {

class Platform {
public:
    Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    virtual ~Platform() = default;

    Windows& windows() const { return *windows_; }
    Clipboard& clipboard() const { return *clipboard_; }
    Files& files() const { return *files_; }
    Signals& signals() const { return *signals_; }
    LibraryFlags& flags() const { return *flags_; }

    // ---- Windows and dialogs ----

    std::uint32_t WinDlgBox(HWND parent, HWND owner, PFNWP procedure, HMODULE module, std::uint32_t dialog_id,
                            void* create_params) {
        return windows_->WinDlgBox(parent, owner, procedure, module, dialog_id, create_params);
    }
    MRESULT WinDefDlgProc(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
        return windows_->WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
    BOOL WinDismissDlg(HWND dialog, std::uint32_t result) { return windows_->WinDismissDlg(dialog, result); }
    HWND WinWindowFromID(HWND parent, std::uint32_t id) { return windows_->WinWindowFromID(parent, id); }
    BOOL WinSetWindowText(HWND hwnd, const char* text) { return windows_->WinSetWindowText(hwnd, text); }
    std::int32_t WinQueryWindowText(HWND hwnd, std::int32_t size, char* buffer) {
        return windows_->WinQueryWindowText(hwnd, size, buffer);
    }
    BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect) { return windows_->WinQueryWindowRect(hwnd, rect); }
    BOOL WinSetWindowPos(HWND hwnd, HWND behind, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                         std::uint32_t flags) {
        return windows_->WinSetWindowPos(hwnd, behind, x, y, cx, cy, flags);
    }
    BOOL WinIsWindowVisible(HWND hwnd) { return windows_->WinIsWindowVisible(hwnd); }
    HWND WinQueryActiveWindow(HWND desktop) { return windows_->WinQueryActiveWindow(desktop); }
    std::uint32_t WinQueryWindowULong(HWND hwnd, std::int32_t index) {
        return windows_->WinQueryWindowULong(hwnd, index);
    }
    BOOL WinSetWindowULong(HWND hwnd, std::int32_t index, std::uint32_t value) {
        return windows_->WinSetWindowULong(hwnd, index, value);
    }
    void* WinQueryWindowPtr(HWND hwnd, std::int32_t index) { return windows_->WinQueryWindowPtr(hwnd, index); }
    BOOL WinSetWindowPtr(HWND hwnd, std::int32_t index, void* value) {
        return windows_->WinSetWindowPtr(hwnd, index, value);
    }
    HENUM WinBeginEnumWindows(HWND parent) { return windows_->WinBeginEnumWindows(parent); }
    HWND WinGetNextWindow(HENUM henum) { return windows_->WinGetNextWindow(henum); }
    BOOL WinEndEnumWindows(HENUM henum) { return windows_->WinEndEnumWindows(henum); }
    MRESULT WinSendMsg(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
        return windows_->WinSendMsg(hwnd, msg, mp1, mp2);
    }
    BOOL WinPostMsg(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
        return windows_->WinPostMsg(hwnd, msg, mp1, mp2);
    }
    MRESULT WinSendDlgItemMsg(HWND dialog, std::uint32_t id, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
        return WinSendMsg(WinWindowFromID(dialog, id), msg, mp1, mp2);
    }
    HPS WinGetPS(HWND hwnd) { return windows_->WinGetPS(hwnd); }
    BOOL WinReleasePS(HPS hps) { return windows_->WinReleasePS(hps); }
    HBITMAP GpiLoadBitmap(HPS hps, HMODULE module, std::uint32_t id, std::int32_t width, std::int32_t height) {
        return windows_->GpiLoadBitmap(hps, module, id, width, height);
    }

    // ---- The clipboard, atoms and metafiles ----

    BOOL WinOpenClipbrd() { return clipboard_->WinOpenClipbrd(); }
    BOOL WinCloseClipbrd() { return clipboard_->WinCloseClipbrd(); }
    std::uintptr_t WinQueryClipbrdData(ATOM format) { return clipboard_->WinQueryClipbrdData(format); }
    ATOM WinEnumClipbrdFmts(ATOM previous) { return clipboard_->WinEnumClipbrdFmts(previous); }
    HATOMTBL WinQuerySystemAtomTable() { return clipboard_->WinQuerySystemAtomTable(); }
    std::uint32_t WinQueryAtomName(HATOMTBL table, ATOM atom, char* buffer, std::uint32_t size) {
        return clipboard_->WinQueryAtomName(table, atom, buffer, size);
    }
    HMF GpiCopyMetaFile(HMF metafile) { return clipboard_->GpiCopyMetaFile(metafile); }
    BOOL GpiSaveMetaFile(HMF metafile, const char* file_name) {
        return clipboard_->GpiSaveMetaFile(metafile, file_name);
    }
    BOOL GpiDeleteMetaFile(HMF metafile) { return clipboard_->GpiDeleteMetaFile(metafile); }

    // ---- Modules, files and the environment ----

    APIRET DosLoadModule(char* failing_name, std::uint32_t size, const char* module_name, HMODULE* module) {
        return files_->DosLoadModule(failing_name, size, module_name, module);
    }
    APIRET DosQueryModuleName(HMODULE module, std::uint32_t size, char* buffer) {
        return files_->DosQueryModuleName(module, size, buffer);
    }
    APIRET DosDelete(const char* file_name) { return files_->DosDelete(file_name); }
    APIRET DosScanEnv(const char* name, const char** value) { return files_->DosScanEnv(name, value); }
    // Why the last failed file call failed, in the host's words.
    std::string file_error_text() const { return files_->last_error_text(); }

    // ---- Timers, the alarm, message boxes ----

    std::uint32_t WinStartTimer(HWND hwnd, std::uint32_t id, std::uint32_t milliseconds) {
        return signals_->WinStartTimer(hwnd, id, milliseconds);
    }
    BOOL WinStopTimer(HWND hwnd, std::uint32_t id) { return signals_->WinStopTimer(hwnd, id); }
    BOOL WinAlarm(HWND desktop, std::uint32_t type) { return signals_->WinAlarm(desktop, type); }
    std::uint32_t WinMessageBox(HWND parent, HWND owner, const char* text, const char* caption, std::uint32_t id,
                                std::uint32_t style) {
        return signals_->WinMessageBox(parent, owner, text, caption, id, style);
    }

    // ---- The library-wide flags ----

    std::uint32_t read_flag(LibraryFlag flag) { return flags_->read(flag); }
    void write_flag(LibraryFlag flag, std::uint32_t value) { flags_->write(flag, value); }
    std::uint32_t take_flag(LibraryFlag flag) { return flags_->take(flag); }

protected:
    // Called by the desktop once its parts exist.
    void attach(Windows& windows, Clipboard& clipboard, Files& files, Signals& signals, LibraryFlags& flags) {
        windows_ = &windows;
        clipboard_ = &clipboard;
        files_ = &files;
        signals_ = &signals;
        flags_ = &flags;
    }
    void attach_flags(LibraryFlags& flags) { flags_ = &flags; }

private:
    Windows* windows_ = nullptr;
    Clipboard* clipboard_ = nullptr;
    Files* files_ = nullptr;
    Signals* signals_ = nullptr;
    LibraryFlags* flags_ = nullptr;
};

}  // namespace gathra::pm

// The presentation-manager vocabulary that GATHRA's dialogs speak: handle
// types, message parameters, message numbers, window styles and the flags of
// the window calls. Every platform implementation understands these values.
#pragma once

#include <cstdint>

namespace gathra::pm {

using HWND = std::uint32_t;      // window handle; 0 is no window
using HMODULE = std::uint32_t;   // module handle; 0 is no module
using HENUM = std::uint32_t;     // window enumeration
using HPS = std::uint32_t;       // presentation space
using HMF = std::uint32_t;       // metafile
using HBITMAP = std::uint32_t;   // bitmap
using HATOMTBL = std::uint32_t;  // atom table
using ATOM = std::uint32_t;      // atom (clipboard formats are atoms)
using APIRET = std::uint32_t;    // result of a base service, 0 success
using MPARAM = std::uintptr_t;   // message parameter: wide enough for a pointer
using MRESULT = std::uintptr_t;  // message result
using BOOL = std::uint32_t;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

struct RECTL {
    std::int32_t xLeft;
    std::int32_t yBottom;
    std::int32_t xRight;
    std::int32_t yTop;
};

// A dialog procedure. It receives the platform it runs on, so it never
// reaches the host system except through it.
class Platform;
using PFNWP = MRESULT (*)(Platform& pm, HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2);

// Message parameters: two 16-bit halves, or a pointer.
constexpr MPARAM MPFROMSHORT(std::uint16_t s) { return s; }
constexpr MPARAM MPFROM2SHORT(std::uint16_t low, std::uint16_t high) {
    return static_cast<MPARAM>(low) | (static_cast<MPARAM>(high) << 16);
}
constexpr MPARAM MPFROMLONG(std::uint32_t l) { return l; }
constexpr MPARAM MPFROMHWND(HWND hwnd) { return hwnd; }
inline MPARAM MPFROMP(const void* p) { return reinterpret_cast<MPARAM>(p); }
constexpr std::uint16_t SHORT1FROMMP(MPARAM mp) { return static_cast<std::uint16_t>(mp & 0xFFFF); }
constexpr std::uint16_t SHORT2FROMMP(MPARAM mp) { return static_cast<std::uint16_t>((mp >> 16) & 0xFFFF); }
constexpr std::uint32_t LONGFROMMP(MPARAM mp) { return static_cast<std::uint32_t>(mp); }
inline void* PVOIDFROMMP(MPARAM mp) { return reinterpret_cast<void*>(mp); }

// Special window handles.
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;

// Frame control ids.
inline constexpr std::uint32_t FID_SYSMENU = 0x8002;
inline constexpr std::uint32_t FID_TITLEBAR = 0x8003;
inline constexpr std::uint32_t FID_MENU = 0x8005;
inline constexpr std::uint32_t FID_CLIENT = 0x8008;

// Dialog results and command ids.
inline constexpr std::uint32_t DID_OK = 1;
inline constexpr std::uint32_t DID_CANCEL = 2;
inline constexpr std::uint32_t DID_ERROR = 0xFFFF;

// Messages.
inline constexpr std::uint32_t WM_SETFOCUS = 0x000F;
inline constexpr std::uint32_t WM_COMMAND = 0x0020;
inline constexpr std::uint32_t WM_TIMER = 0x0024;
inline constexpr std::uint32_t WM_CLOSE = 0x0029;
inline constexpr std::uint32_t WM_CONTROL = 0x0030;
inline constexpr std::uint32_t WM_INITDLG = 0x003B;
inline constexpr std::uint32_t WM_CHAR = 0x007A;
inline constexpr std::uint32_t WM_DDE_TERMINATE = 0x00A8;
inline constexpr std::uint32_t SM_SETHANDLE = 0x0100;
inline constexpr std::uint32_t SM_QUERYHANDLE = 0x0101;
inline constexpr std::uint32_t BM_CLICK = 0x0120;
inline constexpr std::uint32_t BM_QUERYCHECK = 0x0124;
inline constexpr std::uint32_t BM_SETCHECK = 0x0125;
inline constexpr std::uint32_t MM_QUERYITEMATTR = 0x0191;
inline constexpr std::uint32_t MM_SETITEMATTR = 0x0192;
inline constexpr std::uint32_t WM_USER = 0x1000;

// WM_CHAR: the first parameter's low half holds the key flags, the second
// parameter's high half the virtual key.
inline constexpr std::uint16_t KC_VIRTUALKEY = 0x0002;
inline constexpr std::uint16_t KC_KEYUP = 0x0040;
inline constexpr std::uint16_t VK_TAB = 0x06;
inline constexpr std::uint16_t VK_ESC = 0x0F;
inline constexpr std::uint16_t VK_SPACE = 0x10;

// Command sources (low half of the second parameter of WM_COMMAND).
inline constexpr std::uint16_t CMDSRC_PUSHBUTTON = 1;
inline constexpr std::uint16_t CMDSRC_MENU = 2;
inline constexpr std::uint16_t CMDSRC_OTHER = 0;

// Button notifications (high half of the first parameter of WM_CONTROL).
inline constexpr std::uint16_t BN_CLICKED = 1;

// Menu item attributes.
inline constexpr std::uint16_t MIA_CHECKED = 0x2000;
inline constexpr std::uint16_t MIA_DISABLED = 0x4000;

// WinSetWindowPos flags.
inline constexpr std::uint32_t SWP_SIZE = 0x0001;
inline constexpr std::uint32_t SWP_MOVE = 0x0002;
inline constexpr std::uint32_t SWP_ZORDER = 0x0004;
inline constexpr std::uint32_t SWP_SHOW = 0x0008;
inline constexpr std::uint32_t SWP_HIDE = 0x0010;
inline constexpr std::uint32_t SWP_ACTIVATE = 0x0080;

// Window words.
inline constexpr std::int32_t QWL_USER = 0;
inline constexpr std::int32_t QWL_STYLE = -2;

// Window styles.
inline constexpr std::uint32_t WS_VISIBLE = 0x80000000;
inline constexpr std::uint32_t WS_DISABLED = 0x40000000;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x10000000;
inline constexpr std::uint32_t WS_SAVEBITS = 0x04000000;
inline constexpr std::uint32_t WS_GROUP = 0x00010000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00020000;

// Frame styles and frame creation flags.
inline constexpr std::uint32_t FS_DLGBORDER = 0x00000080;
inline constexpr std::uint32_t FCF_TITLEBAR = 0x00000001;
inline constexpr std::uint32_t FCF_SYSMENU = 0x00000002;

// Button styles.
inline constexpr std::uint32_t BS_PUSHBUTTON = 0;
inline constexpr std::uint32_t BS_AUTORADIOBUTTON = 4;
inline constexpr std::uint32_t BS_PRIMARYSTYLES = 0x000F;

// Static styles.
inline constexpr std::uint32_t SS_TEXT = 0x0001;
inline constexpr std::uint32_t SS_BITMAP = 0x0004;
inline constexpr std::uint32_t SS_PRIMARYSTYLES = 0x000F;

// Alarm types.
inline constexpr std::uint32_t WA_WARNING = 0;
inline constexpr std::uint32_t WA_NOTE = 1;
inline constexpr std::uint32_t WA_ERROR = 2;

// Message box styles and results.
inline constexpr std::uint32_t MB_OK = 0x0000;
inline constexpr std::uint32_t MB_ERROR = 0x0040;
inline constexpr std::uint32_t MB_MOVEABLE = 0x4000;
inline constexpr std::uint32_t MBID_OK = 1;
inline constexpr std::uint32_t MBID_ERROR = 0xFFFF;

// Clipboard formats with fixed numbers; registered formats are atoms of the
// system atom table.
inline constexpr ATOM CF_TEXT = 1;
inline constexpr ATOM CF_BITMAP = 2;
inline constexpr ATOM CF_METAFILE = 5;

// Base-service results.
inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
inline constexpr APIRET ERROR_ACCESS_DENIED = 5;
inline constexpr APIRET ERROR_BAD_LENGTH = 24;
inline constexpr APIRET ERROR_MOD_NOT_FOUND = 126;
inline constexpr APIRET ERROR_ENVVAR_NOT_FOUND = 203;

// Window classes a dialog template names.
enum class WindowClass : std::uint8_t { frame, button, static_control };

}  // namespace gathra::pm

/*
 * The waiting and floating behaviour lives here, driven by a one-second timer. start_hidden has to
 * run first, because it puts the request block in the user word, where each later tick finds it. A
 * tick walks the desktop's children until one bears the request's title, and the handle stored
 * then ends the searching. The timer goes on ticking after that, to bring the dialog back on top
 * while another window is active.
 */
#include "collect/floating_dialog.h"

#include <cstring>

namespace gathra {

using namespace pm;

RequestBlock* request_of(Platform& pm, HWND dialog) {
    return static_cast<RequestBlock*>(pm.WinQueryWindowPtr(dialog, QWL_USER));
}

void start_hidden(Platform& pm, HWND dialog, RequestBlock& request) {
    // Must come before the next call, which shrinks the window to 0 x 0; show_at_bottom_right
    // restores the size from this rectangle.
    pm.WinQueryWindowRect(dialog, &request.dialog_rectangle);
    pm.WinSetWindowPos(dialog, HWND_BOTTOM, 0, 0, 0, 0, SWP_SIZE | SWP_ZORDER | SWP_HIDE);
    pm.WinSetWindowPtr(dialog, QWL_USER, &request);
    pm.WinStartTimer(dialog, search_timer_id, search_interval_ms);
}

namespace {

// Identical to the terminating zero, byte by byte, case-sensitive.
bool window_text_is(Platform& pm, HWND window, const char* title) {
    char text[title_size] = {};
    pm.WinQueryWindowText(window, sizeof text, text);
    return std::strcmp(text, title) == 0;
}

// The origin is the bottom left corner, so y grows upwards: on a desktop 1024 wide, a dialog 300
// wide is placed at x = 724, y = 20.
void show_at_bottom_right(Platform& pm, HWND dialog, const RequestBlock& request) {
    RECTL desktop{};
    pm.WinQueryWindowRect(HWND_DESKTOP, &desktop);
    const RECTL& saved = request.dialog_rectangle;
    const std::int32_t cx = saved.xRight - saved.xLeft;
    const std::int32_t cy = saved.yTop - saved.yBottom;
    pm.WinSetWindowPos(dialog, HWND_TOP, desktop.xRight - cx, desktop.yBottom + bottom_margin, cx, cy,
                       SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW);
}

void keep_on_top_if_inactive(Platform& pm, HWND dialog) {
    if (pm.WinQueryActiveWindow(HWND_DESKTOP) != dialog) pm.WinPostMsg(dialog, keep_on_top_request, 0, 0);
}

}  // namespace

void search_source_window(Platform& pm, HWND dialog, RequestBlock& request) {
    if (request.source_window != 0) return;
    const HENUM henum = pm.WinBeginEnumWindows(HWND_DESKTOP);
    for (HWND window = pm.WinGetNextWindow(henum); window != 0; window = pm.WinGetNextWindow(henum)) {
        if (window_text_is(pm, window, request.title)) {
            request.source_window = window;
            show_at_bottom_right(pm, dialog, request);
            break;
        }
    }
    // Reached after the break as well, so the enumeration is ended whether or not a window
    // matched.
    pm.WinEndEnumWindows(henum);
}

bool handle_floating_message(Platform& pm, HWND dialog, std::uint32_t msg, MPARAM, MPARAM mp2) {
    switch (msg) {
        case WM_TIMER:
            if (RequestBlock* request = request_of(pm, dialog)) search_source_window(pm, dialog, *request);
            keep_on_top_if_inactive(pm, dialog);
            return true;
        case WM_SETFOCUS:
            // A zero low word means that the dialog is losing the focus.
            if (SHORT1FROMMP(mp2) == FALSE) pm.WinPostMsg(dialog, keep_on_top_request, 0, 0);
            return true;
        case keep_on_top_request:
            // Without the visibility test, SWP_SHOW would reveal the dialog before its source
            // window is found.
            if (pm.WinIsWindowVisible(dialog)) pm.WinSetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW);
            return true;
        default:
            return false;
    }
}

}  // namespace gathra

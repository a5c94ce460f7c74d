/*
 * Runs the handouts dialog and leaves its answer in the shared layout_choice flag, which the entry
 * point clears beforehand and reads afterwards instead of using the dismiss value. Initialisation
 * presets the first layout, a click on a radio button overwrites it, and Cancel puts back 0. Timer
 * and focus messages go to the floating code, and then on to the default procedure.
 */
#include "collect/handouts_dialog.h"

#include "collect/floating_dialog.h"
#include "collect/request_block.h"

namespace gathra {

using namespace pm;

namespace {

// The template gives the picture controls the text style: inverting bit 0
// and setting bit 2 turns SS_TEXT into SS_BITMAP.
std::uint32_t bitmap_style(std::uint32_t style) { return (style ^ 0x0001u) | 0x0004u; }

void show_layout_pictures(Platform& pm, HWND dialog, HMODULE module) {
    const HPS hps = pm.WinGetPS(dialog);
    for (const HandoutLayout& layout : handout_layouts) {
        const HWND picture = pm.WinWindowFromID(dialog, layout.picture);
        // The style changes before the handle is sent, since a static control accepts a bitmap
        // handle only when it has a bitmap style.
        pm.WinSetWindowULong(picture, QWL_STYLE, bitmap_style(pm.WinQueryWindowULong(picture, QWL_STYLE)));
        const HBITMAP bitmap = pm.GpiLoadBitmap(hps, module, layout.bitmap, layout.width, layout.height);
        pm.WinSendMsg(picture, SM_SETHANDLE, MPFROMLONG(bitmap), 0);
    }
    pm.WinReleasePS(hps);
}

MRESULT initialise(Platform& pm, HWND dialog, RequestBlock* request) {
    // The user word stays unset on this path, so end_with later ignores both buttons.
    if (request == nullptr) return FALSE;
    pm.WinSendDlgItemMsg(dialog, handout_layouts[0].radio_button, BM_SETCHECK, MPFROMSHORT(1), 0);
    // Written together with the check mark, so that OK without a single click still gives layout
    // 1.
    pm.write_flag(LibraryFlag::layout_choice, handout_layouts[0].layout);
    start_hidden(pm, dialog, *request);
    show_layout_pictures(pm, dialog, request->library_handle);
    return TRUE;
}

void select_layout(Platform& pm, MPARAM mp1) {
    // The low word of mp1 is the control's id and the high word its notification: a click on 109
    // stores layout 2, and an id outside the table changes nothing.
    if (SHORT2FROMMP(mp1) != BN_CLICKED) return;
    for (const HandoutLayout& layout : handout_layouts) {
        if (SHORT1FROMMP(mp1) == layout.radio_button) pm.write_flag(LibraryFlag::layout_choice, layout.layout);
    }
}

MRESULT end_with(Platform& pm, HWND dialog, std::uint32_t result) {
    if (request_of(pm, dialog) == nullptr) return 0;
    // Erases the preset or clicked layout, which the caller would otherwise read as a choice.
    if (result == 0) pm.write_flag(LibraryFlag::layout_choice, 0);
    pm.WinStopTimer(dialog, search_timer_id);
    pm.WinDismissDlg(dialog, result);
    return 0;
}

}  // namespace

MRESULT handouts_dialog_procedure(Platform& pm, HWND dialog, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            return initialise(pm, dialog, static_cast<RequestBlock*>(PVOIDFROMMP(mp2)));
        case WM_CONTROL:
            select_layout(pm, mp1);
            break;
        case WM_COMMAND:
            // Both buttons return from here because the default dialog procedure would itself
            // dismiss the dialog on WM_COMMAND.
            if (SHORT1FROMMP(mp1) == ok_button_id) return end_with(pm, dialog, 1);
            if (SHORT1FROMMP(mp1) == cancel_button_id) return end_with(pm, dialog, 0);
            break;
        default:
            handle_floating_message(pm, dialog, msg, mp1, mp2);
            break;
    }
    return pm.WinDefDlgProc(dialog, msg, mp1, mp2);
}

}  // namespace gathra

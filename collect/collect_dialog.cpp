#include "collect/collect_dialog.h"

#include <cstring>
#include <optional>
#include <string>

#include "collect/floating_dialog.h"
#include "collect/library_texts.h"
#include "collect/metafile_file.h"
#include "collect/request_block.h"

namespace gathra {

using namespace pm;

namespace {

// The command as the source's own menu would give it: source menu, with
// the pointer flag set.
void send_copy_command(Platform& pm, HWND source, std::uint16_t command) {
    pm.WinSendMsg(source, WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

bool copy_item_disabled(Platform& pm, HWND source) {
    const HWND menu = pm.WinWindowFromID(source, FID_MENU);
    const MRESULT attributes =
        pm.WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(spreadsheet_copy_command, TRUE), MPFROMSHORT(MIA_DISABLED));
    return (attributes & MIA_DISABLED) != 0;
}

void end_dialog(Platform& pm, HWND dialog, std::uint32_t result) {
    pm.WinStopTimer(dialog, search_timer_id);
    pm.WinDismissDlg(dialog, result);
}

enum class MetafileStep { not_written, written, failed, module_missing };

// Saves the clipboard's metafile, if it holds one, as the metafile file.
// When it cannot be saved, `path` names the file (empty when not even its
// name can be had) and `reason` says why.
MetafileStep save_clipboard_metafile(Platform& pm, std::string& path, std::string& reason) {
    if (!pm.WinOpenClipbrd()) return MetafileStep::not_written;
    const HMF metafile = static_cast<HMF>(pm.WinQueryClipbrdData(CF_METAFILE));
    if (metafile == 0) {
        pm.WinCloseClipbrd();
        return MetafileStep::not_written;
    }
    const HMF copy = pm.GpiCopyMetaFile(metafile);
    pm.WinCloseClipbrd();
    const std::optional<std::string> place = locate_metafile(pm);
    if (!place || place->empty()) {
        // The copy goes with the file it was for.
        if (copy != 0) pm.GpiDeleteMetaFile(copy);
        if (!place) return MetafileStep::module_missing;
        reason = pm.file_error_text();
        return MetafileStep::failed;
    }
    path = *place;
    if (copy == 0) {
        reason = "the clipboard's picture cannot be copied";
        return MetafileStep::failed;
    }
    // A file that cannot be deleted tells best why it cannot be replaced.
    const std::string kept = pm.DosDelete(path.c_str()) == ERROR_ACCESS_DENIED ? pm.file_error_text() : "";
    if (pm.GpiSaveMetaFile(copy, path.c_str())) return MetafileStep::written;
    reason = kept.empty() ? pm.file_error_text() : kept;
    return MetafileStep::failed;
}

// The picture cannot be saved: the alarm, and a message naming the file
// and the reason.
void report_not_saved(Platform& pm, HWND dialog, const std::string& path, const std::string& reason) {
    pm.WinAlarm(HWND_DESKTOP, WA_ERROR);
    const std::string text = std::string(picture_not_saved_text) + (path.empty() ? metafile_name : path) + ": " +
                             (reason.empty() ? "unknown error" : reason) + ".";
    pm.WinMessageBox(HWND_DESKTOP, dialog, text.c_str(), picture_not_saved_caption, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}

// Walks the clipboard's formats for the registered name "Rich Text Format".
bool clipboard_offers_rich_text(Platform& pm) {
    if (!pm.WinOpenClipbrd()) return false;
    const HATOMTBL atoms = pm.WinQuerySystemAtomTable();
    bool found = false;
    for (ATOM format = pm.WinEnumClipbrdFmts(0); format != 0; format = pm.WinEnumClipbrdFmts(format)) {
        char name[256] = {};
        pm.WinQueryAtomName(atoms, format, name, sizeof name);
        if (std::strcmp(name, rich_text_format) == 0) {
            found = true;
            break;
        }
    }
    pm.WinCloseClipbrd();
    return found;
}

MRESULT initialise(Platform& pm, HWND dialog, RequestBlock* request) {
    if (request == nullptr) return FALSE;
    if (request->mode == mode_spreadsheet)
        pm.WinSetWindowText(pm.WinWindowFromID(dialog, first_step_text_id), spreadsheet_instruction);
    start_hidden(pm, dialog, *request);
    return TRUE;
}

MRESULT copy_to_scrivo(Platform& pm, HWND dialog) {
    RequestBlock* request = request_of(pm, dialog);
    if (request == nullptr) return 0;
    if (request->mode == mode_presentation) send_copy_command(pm, request->source_window, presentation_copy_command);
    if (request->mode == mode_spreadsheet) {
        if (copy_item_disabled(pm, request->source_window)) {
            pm.WinAlarm(HWND_DESKTOP, WA_ERROR);
            pm.write_flag(LibraryFlag::copy_disabled, 1);
            end_dialog(pm, dialog, collect_copied);
            return 0;
        }
        send_copy_command(pm, request->source_window, spreadsheet_copy_command);
    }
    std::string path, reason;
    MetafileStep metafile = MetafileStep::not_written;
    if (request->mode != mode_no_copy) {
        metafile = save_clipboard_metafile(pm, path, reason);
        if (metafile == MetafileStep::module_missing) return 0;
        // No caller may paste a picture that was not written: the result is 0.
        if (metafile == MetafileStep::failed) {
            report_not_saved(pm, dialog, path, reason);
            end_dialog(pm, dialog, collect_done);
            return 0;
        }
    }
    if (request->mode == mode_spreadsheet && clipboard_offers_rich_text(pm)) {
        pm.write_flag(LibraryFlag::rich_text, 1);
        if (metafile == MetafileStep::written) pm.DosDelete(path.c_str());
    }
    end_dialog(pm, dialog, collect_copied);
    return 0;
}

MRESULT done(Platform& pm, HWND dialog) {
    RequestBlock* request = request_of(pm, dialog);
    if (request == nullptr) return 0;
    pm.WinPostMsg(request->source_window, WM_DDE_TERMINATE, MPFROMHWND(dialog), 0);
    const std::optional<std::string> path = locate_metafile(pm);
    if (!path) return 0;
    if (!path->empty()) pm.DosDelete(path->c_str());
    end_dialog(pm, dialog, collect_done);
    return 0;
}

}  // namespace

MRESULT collect_dialog_procedure(Platform& pm, HWND dialog, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            return initialise(pm, dialog, static_cast<RequestBlock*>(PVOIDFROMMP(mp2)));
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == copy_button_id) return copy_to_scrivo(pm, dialog);
            if (SHORT1FROMMP(mp1) == done_button_id) return done(pm, dialog);
            break;
        default:
            handle_floating_message(pm, dialog, msg, mp1, mp2);
            break;
    }
    return pm.WinDefDlgProc(dialog, msg, mp1, mp2);
}

}  // namespace gathra

// SHOWCCDIALOG: builds the request block, loads the library's own module to
// reach its resources, runs dialog 100 (or 101 for the handouts), and
// applies the library-wide flags to the result.
#include <cstdio>
#include <cstring>

#include "collect/collect_dialog.h"
#include "collect/handouts_dialog.h"
#include "collect/library_texts.h"
#include "collect/platform/platform_selection.h"
#include "collect/request_block.h"
#include "collect/resources/dialog_templates.h"
#include "gathra/gathra.h"

namespace gathra {
namespace {

// Copies at most title_size - 1 characters; a longer title is cut.
void copy_title(char (&to)[title_size], const char* title) {
    if (title == nullptr) return;
    std::size_t n = 0;
    while (n < title_size - 1 && title[n] != '\0') ++n;
    std::memcpy(to, title, n);
    to[n] = '\0';
}

// A caller that tells its user what the dialog waits for (gathra-show) hands
// the line over in GATHRA_WAIT_NOTICE: written only once the call has its
// desktop, it never precedes a report that there is none.
void write_wait_notice(pm::Platform& pm) {
    const char* notice = nullptr;
    if (pm.DosScanEnv(wait_notice_variable, &notice) != pm::NO_ERROR || notice == nullptr || notice[0] == '\0') return;
    std::fprintf(stderr, "%s\n", notice);
}

std::uint32_t show_cc_dialog(pm::Platform& pm, std::uint32_t mode, const char* title, std::uint32_t caller_value) {
    RequestBlock request;
    copy_title(request.title, title);
    request.mode = mode;
    request.caller_value = caller_value;
    request.source_window = 0;

    char failing_name[256] = {};
    pm::HMODULE module = 0;
    if (pm.DosLoadModule(failing_name, sizeof failing_name, module_name, &module) != pm::NO_ERROR) return 0;
    request.library_handle = module;
    write_wait_notice(pm);

    if (mode == mode_handouts) {
        pm.write_flag(pm::LibraryFlag::layout_choice, 0);
        pm.WinDlgBox(pm::HWND_DESKTOP, pm::HWND_DESKTOP, handouts_dialog_procedure, module, handouts_dialog_id,
                     &request);
        return pm.read_flag(pm::LibraryFlag::layout_choice);
    }
    // The flags are shared by the user's processes, and one that ended inside
    // its dialog left them set: the result reads only what this dialog sets.
    pm.write_flag(pm::LibraryFlag::rich_text, 0);
    pm.write_flag(pm::LibraryFlag::copy_disabled, 0);
    std::uint32_t result =
        pm.WinDlgBox(pm::HWND_DESKTOP, pm::HWND_DESKTOP, collect_dialog_procedure, module, collect_dialog_id, &request);
    if (pm.take_flag(pm::LibraryFlag::rich_text) != 0) result = 0;
    if (pm.take_flag(pm::LibraryFlag::copy_disabled) != 0) result = 2;
    return result;
}

}  // namespace
}  // namespace gathra

extern "C" GATHRA_API uint32_t SHOWCCDIALOG(uint32_t mode, const char* title, uint32_t caller_value) {
    // Nothing may unwind into the caller: without memory the call ends as if
    // the library could not load itself.
    try {
        // Without a platform (no display) nothing is shown and no file is touched.
        gathra::pm::Platform* platform = gathra::entry_platform();
        return platform == nullptr ? 0 : gathra::show_cc_dialog(*platform, mode, title, caller_value);
    } catch (...) {
        return 0;
    }
}

/*
 * Answers presentation manager calls from tables keyed by handle, while the windows themselves
 * stay with the derived desktop and are looked up through record on each call. A null record is
 * how an unknown window is refused. Handles come from counters that only count up, so releasing
 * one does not make its number free for the next. Loading a bitmap depends on two earlier calls:
 * WinGetPS for a live presentation space and DosLoadModule for the library's handle. The tables
 * are used without a lock.
 */
#include "collect/platform/desktop_bookkeeping.h"

#include <algorithm>
#include <cstring>

#include "collect/platform/module_identity.h"
#include "collect/platform/platform_files.h"
#include "resources/gathra/bitmap_resources.h"
#include "resources/gathra/dialog_templates.h"

namespace gathra {

using namespace pm;

namespace {

constexpr HATOMTBL system_atom_table = 1;
constexpr char library_module_name[] = "GATHRA";

// Folds only the letters a to z, whatever the locale. The loop ends at the first terminator, so
// the last comparison is true only when both names end together: "GATH" against "GATHRA" compares
// a terminator with 'R' and fails.
bool same_name_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (up(*a) != up(*b)) return false;
    }
    return *a == *b;
}

}  // namespace

void DesktopBookkeeping::copy_bounded(const std::string& text, char* buffer, std::size_t size) {
    // Callers rely on this check to pass on optional buffers, such as the failing_name of
    // DosLoadModule, without testing them.
    if (buffer == nullptr || size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string DesktopBookkeeping::module_path() const { return own_module_path(); }

// ---- Windows ----

HWND DesktopBookkeeping::child_with_id(const WindowRecord& parent, std::uint32_t id) {
    // A listed child whose record is gone is passed over. When several children share an id, the
    // one created first wins.
    for (HWND child : parent.children)
        if (const WindowRecord* c = record(child); c != nullptr && c->id == id) return child;
    return 0;
}

void DesktopBookkeeping::move_and_size(WindowRecord& w, std::int32_t x, std::int32_t y, std::int32_t cx,
                                       std::int32_t cy, std::uint32_t flags) {
    // Size and position are applied independently, so an argument whose flag is missing is
    // ignored. A negative size is stored as 0.
    if (flags & SWP_SIZE) {
        w.cx = std::max(cx, 0);
        w.cy = std::max(cy, 0);
    }
    if (flags & SWP_MOVE) {
        w.x = x;
        w.y = y;
    }
}

// The visibility is the window's own, whatever the style word last held.
std::uint32_t DesktopBookkeeping::WinQueryWindowULong(HWND hwnd, std::int32_t index) {
    const WindowRecord* w = record(hwnd);
    if (w == nullptr) return 0;
    // The style word can be stale, since visible may change without it, so its WS_VISIBLE bit is
    // masked out and set again from visible. A hidden window whose style still has the bit is thus
    // reported without it.
    if (index == QWL_STYLE) return (w->style & ~WS_VISIBLE) | (w->visible ? WS_VISIBLE : 0);
    if (index == QWL_USER) return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(w->user));
    return 0;
}

BOOL DesktopBookkeeping::WinSetWindowULong(HWND hwnd, std::int32_t index, std::uint32_t value) {
    WindowRecord* w = record(hwnd);
    if (w == nullptr) return FALSE;
    if (index == QWL_STYLE) {
        // Both fields are set before style_changed runs, so an override that reads the record sees
        // the new state.
        w->style = value;
        w->visible = (value & WS_VISIBLE) != 0;
        style_changed(hwnd);
        return TRUE;
    }
    if (index == QWL_USER) {
        w->user = reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
        return TRUE;
    }
    return FALSE;
}

void* DesktopBookkeeping::WinQueryWindowPtr(HWND hwnd, std::int32_t index) {
    const WindowRecord* w = record(hwnd);
    // The pointer and ULong calls use the same user field, so a write through either replaces the
    // other's value. A null result can mean no such window, another index or a word never set.
    return w != nullptr && index == QWL_USER ? w->user : nullptr;
}

BOOL DesktopBookkeeping::WinSetWindowPtr(HWND hwnd, std::int32_t index, void* value) {
    WindowRecord* w = record(hwnd);
    if (w == nullptr || index != QWL_USER) return FALSE;
    w->user = value;
    return TRUE;
}

// ---- Dialogs ----

const DialogTemplate* DesktopBookkeeping::dialog_template(HMODULE module, std::uint32_t dialog_id) {
    // The range is checked before the cast to 16 bits; otherwise 0x10001 would find dialog 1.
    if (module != library_handle || dialog_id > 0xFFFF) return nullptr;
    return find_dialog_template(static_cast<std::uint16_t>(dialog_id));
}

MRESULT DesktopBookkeeping::WinDefDlgProc(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM) {
    switch (msg) {
        case WM_COMMAND:
            // The low half of mp1 is the id of the control that sent the command, and it becomes
            // the dialog's result.
            WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
            return 0;
        case WM_CLOSE:
            // Closing is turned into a cancel command instead of ending the dialog here. If that
            // command reaches the case above, the dialog is dismissed with DID_CANCEL.
            WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return 0;
        default:
            return 0;
    }
}

bool DesktopBookkeeping::tick_waiting(HWND hwnd, std::uint32_t id) const {
    // Window, message and timer id must all match, so a waiting tick of another timer of the same
    // window does not count.
    return std::any_of(queue_.begin(), queue_.end(), [&](const Queued& q) {
        return q.hwnd == hwnd && q.msg == WM_TIMER && SHORT1FROMMP(q.mp1) == id;
    });
}

// ---- Window enumeration ----

HENUM DesktopBookkeeping::begin_enumeration(std::vector<HWND> windows) {
    const HENUM henum = next_enum_++;
    // The list is a snapshot with a position that starts at 0: windows created later are not in
    // it. The entry stays until WinEndEnumWindows, even when the list is used up.
    enumerations_[henum] = {std::move(windows), 0};
    return henum;
}

HWND DesktopBookkeeping::WinGetNextWindow(HENUM henum) {
    auto it = enumerations_.find(henum);
    if (it == enumerations_.end()) return 0;
    auto& [list, at] = it->second;
    while (at < list.size()) {
        // The position moves on before the check, so a window that has gone since the snapshot is
        // skipped for good. The 0 at the end looks the same as the 0 for an unknown enumeration.
        const HWND hwnd = list[at++];
        if (window_exists(hwnd)) return hwnd;
    }
    return 0;
}

BOOL DesktopBookkeeping::WinEndEnumWindows(HENUM henum) { return enumerations_.erase(henum) != 0 ? TRUE : FALSE; }

// ---- Atoms ----

ATOM DesktopBookkeeping::register_atom(const std::string& name) {
    // The search by text keeps one atom for each name, so registering a name again gives the same
    // number. Names are compared with their letter case.
    for (const auto& [atom, text] : atoms_)
        if (text == name) return atom;
    const ATOM atom = next_atom_++;
    atoms_[atom] = name;
    return atom;
}

HATOMTBL DesktopBookkeeping::WinQuerySystemAtomTable() { return system_atom_table; }

std::uint32_t DesktopBookkeeping::WinQueryAtomName(HATOMTBL table, ATOM atom, char* buffer, std::uint32_t size) {
    if (buffer == nullptr || size == 0) return 0;
    // The buffer is emptied first, so the failing returns below leave an empty string in it.
    buffer[0] = '\0';
    if (table != system_atom_table || atom == 0) return 0;
    auto it = atoms_.find(atom);
    // Formats with fixed numbers are integer atoms, named by their number.
    const std::string name = it != atoms_.end() ? it->second : (atom < 0xC000 ? "#" + std::to_string(atom) : "");
    copy_bounded(name, buffer, size);
    // The length is that of the text as copied: "#1234" in a buffer of 4 becomes "#12" and gives
    // 3.
    return static_cast<std::uint32_t>(std::strlen(buffer));
}

// ---- Metafiles ----

HMF DesktopBookkeeping::new_metafile(std::vector<std::uint8_t> bytes) {
    const HMF hmf = next_metafile_++;
    metafiles_[hmf] = std::move(bytes);
    return hmf;
}

void DesktopBookkeeping::replace_metafile(HMF metafile, std::vector<std::uint8_t> bytes) {
    metafiles_[metafile] = std::move(bytes);
}

void DesktopBookkeeping::drop_metafile(HMF metafile) { metafiles_.erase(metafile); }

HMF DesktopBookkeeping::GpiCopyMetaFile(HMF metafile) {
    auto it = metafiles_.find(metafile);
    // The bytes are copied into the new entry, so the original and the copy can be replaced or
    // dropped separately.
    return it == metafiles_.end() ? 0 : new_metafile(it->second);
}

std::optional<bool> DesktopBookkeeping::save_metafile(HMF metafile, const char* file_name) {
    auto it = metafiles_.find(metafile);
    if (it == metafiles_.end() || file_name == nullptr) return std::nullopt;
    // The bytes are moved out before the entry is erased. The handle is gone from here on, even
    // when writing the file fails.
    const std::vector<std::uint8_t> bytes = std::move(it->second);
    metafiles_.erase(it);
    return write_new_file(file_name, bytes);
}

// ---- Presentation spaces and bitmaps ----

HPS DesktopBookkeeping::WinGetPS(HWND hwnd) {
    if (record(hwnd) == nullptr) return 0;
    const HPS hps = next_ps_++;
    presentation_spaces_.insert(hps);
    return hps;
}

BOOL DesktopBookkeeping::WinReleasePS(HPS hps) { return presentation_spaces_.erase(hps) != 0 ? TRUE : FALSE; }

std::optional<BitmapImage> DesktopBookkeeping::load_bitmap(HPS hps, HMODULE module, std::uint32_t id,
                                                           std::int32_t width, std::int32_t height) const {
    if (!presentation_space(hps) || module != library_handle) return std::nullopt;
    // Checked before the casts to 16 bits below, which would otherwise wrap: a width of 65537
    // would become 1.
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF || id > 0xFFFF) return std::nullopt;
    const std::optional<BitmapImage> image = parse_bitmap_file(find_bitmap_resource(static_cast<std::uint16_t>(id)));
    if (!image) return std::nullopt;
    return stretch_bitmap(*image, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
}

// ---- The library module ----

APIRET DesktopBookkeeping::DosLoadModule(char* failing_name, std::uint32_t size, const char* module_name,
                                         HMODULE* module) {
    if (module == nullptr || module_name == nullptr) return ERROR_MOD_NOT_FOUND;
    // On failure the requested name goes into failing_name, cut to fit, and *module is left as it
    // was.
    if (!module_loadable() || !same_name_ignoring_case(module_name, library_module_name)) {
        copy_bounded(module_name, failing_name, size);
        return ERROR_MOD_NOT_FOUND;
    }
    *module = library_handle;
    return NO_ERROR;
}

APIRET DesktopBookkeeping::DosQueryModuleName(HMODULE module, std::uint32_t size, char* buffer) {
    if (module != library_handle || buffer == nullptr) return ERROR_MOD_NOT_FOUND;
    const std::string path = module_path();
    if (path.empty()) return ERROR_MOD_NOT_FOUND;
    // The terminator needs room too: a path of 20 characters fits a size of 21 but not 20. A path
    // is refused rather than cut.
    if (path.size() + 1 > size) return ERROR_BAD_LENGTH;
    copy_bounded(path, buffer, size);
    return NO_ERROR;
}

}  // namespace gathra

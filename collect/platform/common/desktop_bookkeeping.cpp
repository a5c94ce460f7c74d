/*
 * Keeps the state behind window, dialog and bitmap calls in tables keyed by handle, while a
 * derived desktop supplies the window records through record. Methods look their handle up first
 * and answer 0, FALSE or nullptr when it is unknown. Dialog commands and timer ticks go out
 * through WinPostMsg; whatever waits in queue_ is later handed out by deliver or discarded by
 * drop_queued. Loading a bitmap needs a presentation space from WinGetPS, but the bitmap stays
 * after WinReleasePS.
 */
#include "collect/platform/common/desktop_bookkeeping.h"

#include <algorithm>

#include "collect/resources/bitmap_resources.h"
#include "collect/resources/dialog_templates.h"

namespace gathra {

using namespace pm;

// ---- Windows ----

HWND DesktopBookkeeping::child_with_id(const WindowRecord& parent, std::uint32_t id) {
    // The first match in creation order wins when ids repeat, and a child whose record is gone is
    // passed over.
    for (HWND child : parent.children)
        if (const WindowRecord* c = record(child); c != nullptr && c->id == id) return child;
    return 0;
}

void DesktopBookkeeping::move_and_size(WindowRecord& w, std::int32_t x, std::int32_t y, std::int32_t cx,
                                       std::int32_t cy, std::uint32_t flags) {
    if (flags & SWP_SIZE) {
        // A negative extent is stored as 0, so cx = -5 gives a width of 0; the position below may
        // be negative.
        w.cx = std::max(cx, 0);
        w.cy = std::max(cy, 0);
    }
    if (flags & SWP_MOVE) {
        w.x = x;
        w.y = y;
    }
}

// Visible when the window and every window above it up to the desktop are.
BOOL DesktopBookkeeping::WinIsWindowVisible(HWND hwnd) {
    if (hwnd == HWND_DESKTOP) return TRUE;
    // The climb must reach HWND_DESKTOP to succeed. A visible button in a hidden dialog passes its
    // own test and fails at the dialog; a parent without a record ends the loop and counts as not
    // visible.
    for (const WindowRecord* w = record(hwnd); w != nullptr; w = record(w->parent)) {
        if (!w->visible) return FALSE;
        if (w->parent == HWND_DESKTOP) return TRUE;
    }
    return FALSE;
}

// The visibility is the window's own, whatever the style word last held.
std::uint32_t DesktopBookkeeping::WinQueryWindowULong(HWND hwnd, std::int32_t index) {
    const WindowRecord* w = record(hwnd);
    if (w == nullptr) return 0;
    if (index == QWL_STYLE) return (w->style & ~WS_VISIBLE) | (w->visible ? WS_VISIBLE : 0);
    // Only the low 32 bits of the window word fit here. A wider pointer stored with
    // WinSetWindowPtr has to be read with WinQueryWindowPtr.
    if (index == QWL_USER) return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(w->user));
    return 0;
}

BOOL DesktopBookkeeping::WinSetWindowULong(HWND hwnd, std::int32_t index, std::uint32_t value) {
    WindowRecord* w = record(hwnd);
    if (w == nullptr) return FALSE;
    if (index == QWL_STYLE) {
        w->style = value;
        w->visible = (value & WS_VISIBLE) != 0;
        // Runs after both fields are set, so an override finds the new style and visibility in the
        // record.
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
    return w != nullptr && index == QWL_USER ? w->user : nullptr;
}

BOOL DesktopBookkeeping::WinSetWindowPtr(HWND hwnd, std::int32_t index, void* value) {
    WindowRecord* w = record(hwnd);
    if (w == nullptr || index != QWL_USER) return FALSE;
    w->user = value;
    return TRUE;
}

// ---- Dialogs and their queue ----

const DialogTemplate* DesktopBookkeeping::dialog_template(HMODULE module, std::uint32_t dialog_id) {
    // Wide ids are refused before the cast, which would otherwise turn 0x10001 into 1 and find
    // another dialog's template.
    if (module != library_module_handle || dialog_id > 0xFFFF) return nullptr;
    return find_dialog_template(static_cast<std::uint16_t>(dialog_id));
}

MRESULT DesktopBookkeeping::WinDefDlgProc(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_COMMAND:
            // Every command that reaches this default ends the dialog, so a procedure that wants
            // to stay open must handle the command itself.
            WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
            return 0;
        case WM_CLOSE:
            // Closing posts a cancel command instead of dismissing at once, so the dialog's own
            // procedure sees the cancel first.
            WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return 0;
        // Only the key press counts: on release KC_KEYUP is set too, the masked flags no longer
        // equal KC_VIRTUALKEY, and no second cancel is posted.
        case WM_CHAR:
            // Escape is the cancel command, as if its push button were pressed.
            if ((SHORT1FROMMP(mp1) & (KC_VIRTUALKEY | KC_KEYUP)) == KC_VIRTUALKEY && SHORT2FROMMP(mp2) == VK_ESC) {
                WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
                return TRUE;
            }
            return FALSE;
        default:
            return 0;
    }
}

bool DesktopBookkeeping::tick_waiting(HWND hwnd, std::uint32_t id) const {
    return std::any_of(queue_.begin(), queue_.end(), [&](const Queued& q) {
        return q.hwnd == hwnd && q.msg == WM_TIMER && SHORT1FROMMP(q.mp1) == id;
    });
}

void DesktopBookkeeping::post_tick(HWND hwnd, std::uint32_t id) {
    // The id travels in the low half of mp1, where tick_waiting looks for it. A dialog slow to
    // take its ticks thus finds one waiting, not a backlog.
    if (!tick_waiting(hwnd, id)) WinPostMsg(hwnd, WM_TIMER, MPFROMSHORT(static_cast<std::uint16_t>(id)), 0);
}

void DesktopBookkeeping::deliver(const Queued& q) {
    WindowRecord* w = record(q.hwnd);
    // A window can go between posting and delivery; its message is then dropped.
    if (w == nullptr) return;
    if (w->procedure != nullptr) {
        if (!w->dismissed) w->procedure(platform_, q.hwnd, q.msg, q.mp1, q.mp2);
    } else {
        control_message(*w, q.msg, q.mp1, q.mp2);
    }
}

void DesktopBookkeeping::drop_queued(const std::vector<HWND>& windows) {
    std::erase_if(queue_,
                  [&](const Queued& q) { return std::find(windows.begin(), windows.end(), q.hwnd) != windows.end(); });
}

// ---- Window enumeration ----

HENUM DesktopBookkeeping::begin_enumeration(std::vector<HWND> windows) {
    const HENUM henum = next_enum_++;
    // The enumeration holds its own list, so windows created later do not appear in it. The entry
    // stays until WinEndEnumWindows.
    enumerations_[henum] = {std::move(windows), 0};
    return henum;
}

HWND DesktopBookkeeping::WinGetNextWindow(HENUM henum) {
    auto it = enumerations_.find(henum);
    if (it == enumerations_.end()) return 0;
    auto& [list, at] = it->second;
    // The position moves on before the check. With A, B and C listed and B destroyed after A was
    // given, the next call steps over B and returns C, and the one after returns 0.
    while (at < list.size()) {
        const HWND hwnd = list[at++];
        if (window_exists(hwnd)) return hwnd;
    }
    return 0;
}

BOOL DesktopBookkeeping::WinEndEnumWindows(HENUM henum) { return enumerations_.erase(henum) != 0 ? TRUE : FALSE; }

// ---- Presentation spaces and bitmaps ----

HPS DesktopBookkeeping::WinGetPS(HWND hwnd) {
    if (record(hwnd) == nullptr) return 0;
    // Numbers only count up, so a released handle does not become valid again through a later
    // call.
    const HPS hps = next_ps_++;
    presentation_spaces_.insert(hps);
    return hps;
}

BOOL DesktopBookkeeping::WinReleasePS(HPS hps) { return presentation_spaces_.erase(hps) != 0 ? TRUE : FALSE; }

HBITMAP DesktopBookkeeping::GpiLoadBitmap(HPS hps, HMODULE module, std::uint32_t id, std::int32_t width,
                                          std::int32_t height) {
    if (!presentation_space(hps) || module != library_module_handle || !bitmap_loadable(id)) return 0;
    // Checked before the casts to 16 bits, where a width of 0x10000 would become 0.
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF || id > 0xFFFF) return 0;
    const std::optional<BitmapImage> image = parse_bitmap_file(find_bitmap_resource(static_cast<std::uint16_t>(id)));
    if (!image) return 0;
    // A handle is used up only once the resource has parsed, so failed loads leave no entry
    // behind.
    const HBITMAP handle = next_bitmap_++;
    bitmaps_[handle] =
        LoadedBitmap{id, stretch_bitmap(*image, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height))};
    return handle;
}

// The pointer refers into the map, whose entries do not move when others are added; it holds until
// drop_bitmap removes this handle.
const LoadedBitmap* DesktopBookkeeping::bitmap(HBITMAP handle) const {
    auto it = bitmaps_.find(handle);
    return it == bitmaps_.end() ? nullptr : &it->second;
}

}  // namespace gathra

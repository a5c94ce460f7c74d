/*
 * Keeps an in-memory model of windows, timers, clipboard and messages, and answers platform calls
 * from it. Windows live in one map keyed by handle, and the stacking order of top-level windows is
 * kept apart from it. Messages to a dialog or its controls are either handled at once when sent or
 * queued when posted, while messages to application windows and menus are logged immediately.
 * WinDlgBox runs the loop that drains that queue, one turn at a time, until the dialog is marked
 * dismissed; advance and dispatch_pending drain the same queue from outside or from within an
 * action.
 */
#include "collect/platform/sim_desktop.h"

#include <algorithm>
#include <cstring>

#include "collect/platform/module_identity.h"
#include "collect/platform/platform_files.h"
#include "resources/gathra/dialog_templates.h"

namespace gathra {

using namespace pm;

namespace {

constexpr std::int32_t pixels_per_dialog_unit_x = 2;
constexpr std::int32_t pixels_per_dialog_unit_y = 2;

// Lives as long as the program, so received() can return a reference even for a handle that names
// no window.
const std::vector<SimMessage> no_messages;

}  // namespace

// The desktop is itself a record in windows_, so parent chains end at a real window and WinDlgBox
// can accept it as a parent. It is not an entry of z_order_, which holds only its children.
SimDesktop::SimDesktop(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
    SimWindow desktop;
    desktop.handle = HWND_DESKTOP;
    desktop.kind = SimWindowKind::desktop;
    desktop.cx = width;
    desktop.cy = height;
    windows_.emplace(HWND_DESKTOP, std::move(desktop));
}

// Changes the stored size and the desktop's record together, since WinQueryWindowRect reads the
// record and create_window reads width_ and height_. Existing windows keep their place and size.
void SimDesktop::resize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    SimWindow& desktop = windows_.at(HWND_DESKTOP);
    desktop.cx = width;
    desktop.cy = height;
}

// ---- Windows ----

SimWindow* SimDesktop::find(HWND hwnd) {
    // Handle 0 stands for no window here, so callers can pass an unset parent, owner or active
    // window and simply get null back.
    if (hwnd == 0) return nullptr;
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
}

const SimWindow* SimDesktop::window(HWND hwnd) const {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
}

// Top-level windows are listed in z_order_, newest first; other windows are appended to their
// parent's children in creation order. The desktop's own children list stays empty, which is why
// WinBeginEnumWindows treats the desktop separately. The map keeps pointers to other windows valid
// across the insertion.
HWND SimDesktop::new_window(SimWindow w) {
    const HWND hwnd = new_handle();
    w.handle = hwnd;
    // Read before the record is moved into the map, because w must not be relied on afterwards.
    const HWND parent = w.parent;
    windows_.emplace(hwnd, std::move(w));
    if (parent == HWND_DESKTOP) {
        z_order_.insert(z_order_.begin(), hwnd);
    } else if (SimWindow* p = find(parent)) {
        p->children.push_back(hwnd);
    }
    return hwnd;
}

void SimDesktop::raise(HWND hwnd) {
    auto it = std::find(z_order_.begin(), z_order_.end(), hwnd);
    if (it == z_order_.end()) return;
    z_order_.erase(it);
    z_order_.insert(z_order_.begin(), hwnd);
}

// Removes a window with its descendants and everything that refers to it: stacking entry, timers,
// queued messages and the parent's child entry. The desktop cannot be destroyed.
void SimDesktop::destroy(HWND hwnd) {
    SimWindow* w = find(hwnd);
    if (w == nullptr || hwnd == HWND_DESKTOP) return;
    // Iterates over a copy because each recursive call erases the child from this window's own
    // children list.
    for (HWND child : std::vector<HWND>(w->children)) destroy(child);
    std::erase(z_order_, hwnd);
    std::erase_if(timers_, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
    std::erase_if(queue_, [hwnd](const Queued& q) { return q.hwnd == hwnd; });
    if (SimWindow* p = find(w->parent)) std::erase(p->children, hwnd);
    if (active_ == hwnd) active_ = 0;
    windows_.erase(hwnd);
    // With no active window left, the topmost visible one takes over. This only updates active_;
    // unlike activate, it sends no WM_SETFOCUS.
    if (active_ == 0) {
        for (HWND top : z_order_) {
            if (find(top)->visible) {
                active_ = top;
                break;
            }
        }
    }
}

// Separates windows whose posted messages wait in the queue from application windows and menus,
// whose messages are logged at once.
bool SimDesktop::ours(const SimWindow& w) const {
    return w.kind == SimWindowKind::dialog || w.kind == SimWindowKind::button ||
           w.kind == SimWindowKind::static_control;
}

// Places the window at a fixed offset with half the desktop's size; on a 1024 x 768 desktop that
// is 512 x 384 pixels at (40, 40). Going through activate lets a dialog that was active learn that
// it lost the activation.
HWND SimDesktop::create_window(const std::string& text) {
    SimWindow w;
    w.parent = HWND_DESKTOP;
    w.kind = SimWindowKind::application;
    w.text = text;
    w.x = 40;
    w.y = 40;
    w.cx = width_ / 2;
    w.cy = height_ / 2;
    const HWND hwnd = new_window(std::move(w));
    activate(hwnd);
    return hwnd;
}

// The menu is a child window created on the first call and reused later. Setting the same item
// again replaces its attributes, and an unknown window is ignored.
void SimDesktop::set_menu_item(HWND window, std::uint16_t item, bool disabled) {
    SimWindow* frame = find(window);
    if (frame == nullptr) return;
    HWND menu = WinWindowFromID(window, FID_MENU);
    if (menu == 0) {
        SimWindow m;
        m.parent = window;
        m.id = FID_MENU;
        m.kind = SimWindowKind::menu;
        menu = new_window(std::move(m));
    }
    find(menu)->menu_items[item] = disabled ? MIA_DISABLED : 0;
}

// Keyed by window and command, so a second call for the same pair replaces the earlier content.
// The content is applied by application_procedure when the command arrives.
void SimDesktop::on_command(HWND window, std::uint16_t command, SimClipboardContent content) {
    copy_reactions_[{window, command}] = std::move(content);
}

void SimDesktop::destroy_window(HWND window) {
    const SimWindow* w = find(window);
    // Only application windows can be removed this way; handles of dialogs, controls and menus are
    // ignored.
    if (w != nullptr && w->kind == SimWindowKind::application) destroy(window);
}

void SimDesktop::activate(HWND hwnd) {
    SimWindow* w = find(hwnd);
    // Only direct children of the desktop can be active; a control or menu handle changes nothing.
    if (w == nullptr || w->parent != HWND_DESKTOP) return;
    const HWND previous = active_;
    raise(hwnd);
    // An already active window is still raised, but gets no second focus message.
    if (previous == hwnd) return;
    // Set before the focus messages go out, so a dialog procedure that asks for the active window
    // while handling them sees the new one. The loser is told first, then the winner.
    active_ = hwnd;
    if (const SimWindow* p = find(previous); p != nullptr && p->kind == SimWindowKind::dialog)
        WinSendMsg(previous, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROMSHORT(FALSE));
    if (w->kind == SimWindowKind::dialog) WinSendMsg(hwnd, WM_SETFOCUS, MPFROMHWND(previous), MPFROMSHORT(TRUE));
}

const std::vector<SimMessage>& SimDesktop::received(HWND window) const {
    const SimWindow* w = this->window(window);
    return w == nullptr ? no_messages : w->received;
}

std::vector<HWND> SimDesktop::window_order() const { return z_order_; }

HWND SimDesktop::open_dialog() const { return running_dialog(); }

// ---- Clipboard content, library, bitmaps ----

void SimDesktop::clear_clipboard() {
    // The clipboard entries hold the metafile handles, so the metafiles are dropped before the
    // entries that name them disappear.
    for (const ClipboardEntry& e : clipboard_)
        if (e.metafile != 0) drop_metafile(e.metafile);
    clipboard_.clear();
}

// Replaces everything, whether or not the clipboard is open or busy. The metafile goes in first,
// so it is also enumerated first, followed by the formats in their given order.
void SimDesktop::set_clipboard(const SimClipboardContent& content) {
    clear_clipboard();
    if (content.metafile) put_clipboard_metafile(*content.metafile);
    for (const std::string& name : content.formats) put_clipboard_format(name);
}

void SimDesktop::put_clipboard_metafile(std::vector<std::uint8_t> bytes) {
    for (ClipboardEntry& e : clipboard_) {
        if (e.format == CF_METAFILE) {
            // The entry keeps its handle and its place in the enumeration order; only the bytes
            // behind it change.
            replace_metafile(e.metafile, std::move(bytes));
            return;
        }
    }
    clipboard_.push_back({CF_METAFILE, new_metafile(std::move(bytes))});
}

void SimDesktop::put_clipboard_format(const std::string& name) {
    const ATOM atom = register_atom(name);
    for (const ClipboardEntry& e : clipboard_)
        if (e.format == atom) return;
    // A named format carries no data, only the 0 handle. It shows up in WinEnumClipbrdFmts, while
    // WinQueryClipbrdData returns 0 for it just as for an absent format.
    clipboard_.push_back({atom, 0});
}

void SimDesktop::set_clipboard_busy(bool busy) { clipboard_busy_ = busy; }
void SimDesktop::set_library_path(std::string path) { library_path_ = std::move(path); }
void SimDesktop::set_module_loadable(bool loadable) { module_loadable_ = loadable; }

void SimDesktop::set_bitmap_missing(std::uint32_t id, bool missing) {
    if (missing)
        missing_bitmaps_.insert(id);
    else
        missing_bitmaps_.erase(id);
}

std::string SimDesktop::library_path() const { return library_path_ ? *library_path_ : own_module_path(); }

const SimBitmap* SimDesktop::bitmap(HBITMAP handle) const {
    auto it = bitmaps_.find(handle);
    return it == bitmaps_.end() ? nullptr : &it->second;
}

// ---- The user and the clock ----

void SimDesktop::advance(std::uint64_t milliseconds) {
    const std::uint64_t target = now_ + milliseconds;
    for (;;) {
        auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == timers_.end() || next->due > target) break;
        now_ = next->due;
        // The timer is rescheduled and copied before anything is delivered, because a handler may
        // stop or restart timers and so invalidate the iterator.
        next->due += next->interval;
        const Timer tick = *next;
        // A timer whose previous tick is still waiting gets no second one, so ticks do not pile up
        // behind a slow queue.
        if (!tick_waiting(tick.hwnd, tick.id))
            WinPostMsg(tick.hwnd, WM_TIMER, MPFROMSHORT(static_cast<std::uint16_t>(tick.id)), 0);
        dispatch_pending();
    }
    now_ = target;
}

// With no open dialog the handle is 0, the lookups yield null and the result is false. A hidden
// dialog is not activated but its button still reacts.
bool SimDesktop::click(std::uint32_t id) {
    const HWND dialog = open_dialog();
    const HWND control = WinWindowFromID(dialog, id);
    SimWindow* c = find(control);
    if (c == nullptr || c->kind != SimWindowKind::button) return false;
    if (WinIsWindowVisible(dialog)) activate(dialog);
    const std::uint32_t primary = c->style & BS_PRIMARYSTYLES;
    if (primary == BS_AUTORADIOBUTTON) {
        // Both messages are sent, not posted: the check mark is already set when the dialog
        // receives WM_CONTROL, and everything is done when click returns.
        WinSendMsg(control, BM_SETCHECK, MPFROMSHORT(1), 0);
        WinSendMsg(c->owner, WM_CONTROL, MPFROM2SHORT(static_cast<std::uint16_t>(id), BN_CLICKED), MPFROMHWND(control));
    } else {
        // The command is only queued here, so the dialog sees it on a later turn of the modal loop
        // or in dispatch_pending.
        WinPostMsg(c->owner, WM_COMMAND, MPFROMSHORT(static_cast<std::uint16_t>(id)),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    }
    return true;
}

bool SimDesktop::close_dialog() {
    const HWND dialog = open_dialog();
    if (dialog == 0) return false;
    // True means the request was queued, not that the dialog has ended; its procedure decides what
    // WM_CLOSE does.
    WinPostMsg(dialog, WM_CLOSE, 0, 0);
    return true;
}

// Runs one queued message. Messages for a window that no longer exists, or for a dialog already
// dismissed, are dropped.
void SimDesktop::deliver(const Queued& q) {
    SimWindow* w = find(q.hwnd);
    if (w == nullptr) return;
    if (w->kind == SimWindowKind::dialog) {
        if (!w->dismissed) w->procedure(*this, q.hwnd, q.msg, q.mp1, q.mp2);
    } else {
        control_procedure(*w, q.msg, q.mp1, q.mp2);
    }
}

void SimDesktop::dispatch_pending() {
    while (!queue_.empty()) {
        const HWND dialog = open_dialog();
        // Checked before each message, since the previous one may have dismissed the dialog. The
        // rest of the queue is left for WinDlgBox, whose destroy call removes what belonged to
        // that dialog.
        if (const SimWindow* d = find(dialog); d != nullptr && d->dismissed) return;
        const Queued q = queue_.front();
        queue_.pop_front();
        deliver(q);
    }
}

void SimDesktop::queue_action(std::function<void(SimDesktop&)> action) { actions_.push_back(std::move(action)); }
void SimDesktop::set_driver(std::function<bool(SimDesktop&)> driver) { driver_ = std::move(driver); }

// One turn of the modal loop. Returns false when the loop gives up.
bool SimDesktop::next_turn(HWND dialog, bool& close_tried) {
    if (!queue_.empty()) {
        const Queued q = queue_.front();
        queue_.pop_front();
        deliver(q);
        return true;
    }
    if (!actions_.empty()) {
        // Taken off the deque before it runs, so the action may itself queue further actions.
        auto action = std::move(actions_.front());
        actions_.pop_front();
        action(*this);
        return true;
    }
    if (driver_ && driver_(*this)) return true;
    if (close_tried) return false;
    close_tried = true;
    WinPostMsg(dialog, WM_CLOSE, 0, 0);
    return true;
}

// ---- Dialogs ----

std::uint32_t SimDesktop::WinDlgBox(HWND parent, HWND owner, PFNWP procedure, HMODULE module, std::uint32_t dialog_id,
                                    void* create_params) {
    const DialogTemplate* t = dialog_template(module, dialog_id);
    // These checks come before any window is created, so a failure leaves nothing to undo.
    if (t == nullptr || procedure == nullptr || find(parent) == nullptr) return DID_ERROR;

    SimWindow frame;
    frame.parent = parent;
    frame.owner = owner;
    frame.id = dialog_id;
    frame.kind = SimWindowKind::dialog;
    frame.text = t->title;
    frame.style = t->frame_style | WS_VISIBLE;
    // Template coordinates are in dialog units; a width of 150 units becomes 300 pixels.
    frame.x = t->x * pixels_per_dialog_unit_x;
    frame.y = t->y * pixels_per_dialog_unit_y;
    frame.cx = t->cx * pixels_per_dialog_unit_x;
    frame.cy = t->cy * pixels_per_dialog_unit_y;
    frame.procedure = procedure;
    // The frame goes to the top of the window order but active_ is unchanged; only activate or
    // SWP_ACTIVATE makes the dialog active.
    const HWND dialog = new_window(std::move(frame));
    // Controls are created in template order, which control_procedure later depends on to find the
    // limits of a radio group.
    for (const ControlTemplate& c : t->controls) {
        SimWindow control;
        control.parent = dialog;
        control.owner = dialog;
        control.id = c.id;
        control.kind = c.window_class == WindowClass::button ? SimWindowKind::button : SimWindowKind::static_control;
        control.text = c.text;
        control.style = c.style;
        control.visible = (c.style & WS_VISIBLE) != 0;
        control.x = c.x * pixels_per_dialog_unit_x;
        control.y = c.y * pixels_per_dialog_unit_y;
        control.cx = c.cx * pixels_per_dialog_unit_x;
        control.cy = c.cy * pixels_per_dialog_unit_y;
        new_window(std::move(control));
    }
    // Registered before WM_INITDLG, so open_dialog already finds this dialog while its procedure
    // initialises. Nested dialogs form a stack, each removing itself when its loop ends.
    running_dialogs_.push_back(dialog);
    procedure(*this, dialog, WM_INITDLG, MPFROMHWND(0), MPFROMP(create_params));

    bool close_tried = false;
    std::uint32_t result = DID_ERROR;
    for (;;) {
        const SimWindow* d = find(dialog);
        // Tested before the first turn too, so a dialog dismissed during WM_INITDLG ends without
        // handling another message.
        if (d->dismissed) {
            result = d->result;
            break;
        }
        if (!next_turn(dialog, close_tried)) break;
    }
    running_dialogs_.pop_back();
    destroy(dialog);
    return result;
}

// Only marks and hides the dialog. The window and its controls survive until WinDlgBox sees the
// flag, so the procedure that called this can still use them. A later call overwrites the result.
BOOL SimDesktop::WinDismissDlg(HWND dialog, std::uint32_t result) {
    SimWindow* d = find(dialog);
    if (d == nullptr || d->kind != SimWindowKind::dialog) return FALSE;
    d->dismissed = true;
    d->result = result;
    d->visible = false;
    return TRUE;
}

// ---- Window calls ----

HWND SimDesktop::WinWindowFromID(HWND parent, std::uint32_t id) {
    const SimWindow* p = find(parent);
    return p == nullptr ? 0 : child_with_id(*p, id);
}

BOOL SimDesktop::WinSetWindowText(HWND hwnd, const char* text) {
    SimWindow* w = find(hwnd);
    if (w == nullptr) return FALSE;
    w->text = text == nullptr ? "" : text;
    return TRUE;
}

std::int32_t SimDesktop::WinQueryWindowText(HWND hwnd, std::int32_t size, char* buffer) {
    const SimWindow* w = find(hwnd);
    if (size <= 0 || buffer == nullptr) return 0;
    // An unknown window reads as empty text. The returned length is that of the possibly shortened
    // copy, not of the full title.
    copy_bounded(w == nullptr ? std::string{} : w->text, buffer, static_cast<std::size_t>(size));
    return static_cast<std::int32_t>(std::strlen(buffer));
}

BOOL SimDesktop::WinQueryWindowRect(HWND hwnd, RECTL* rect) {
    const SimWindow* w = find(hwnd);
    if (w == nullptr || rect == nullptr) return FALSE;
    *rect = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}

// Applies the flags in a fixed order: geometry, stacking, visibility, activation. If both show and
// hide are given, hide wins, and SWP_ACTIVATE raises the window to the top whatever place was
// asked for.
BOOL SimDesktop::WinSetWindowPos(HWND hwnd, HWND behind, std::int32_t x, std::int32_t y, std::int32_t cx,
                                 std::int32_t cy, std::uint32_t flags) {
    SimWindow* w = find(hwnd);
    if (w == nullptr || hwnd == HWND_DESKTOP) return FALSE;
    move_and_size(*w, x, y, cx, cy, flags);
    if ((flags & SWP_ZORDER) && w->parent == HWND_DESKTOP) {
        // Removed first, so the position of `behind` is looked up in the remaining list. With
        // order A, B, C, placing A behind B gives B, A, C; a `behind` that is not listed puts the
        // window on top.
        std::erase(z_order_, hwnd);
        if (behind == HWND_BOTTOM) {
            z_order_.push_back(hwnd);
        } else if (auto it = std::find(z_order_.begin(), z_order_.end(), behind);
                   behind != HWND_TOP && it != z_order_.end()) {
            z_order_.insert(it + 1, hwnd);
        } else {
            z_order_.insert(z_order_.begin(), hwnd);
        }
    }
    if (flags & SWP_SHOW) w->visible = true;
    if (flags & SWP_HIDE) w->visible = false;
    if (flags & SWP_ACTIVATE) activate(hwnd);
    return TRUE;
}

// A window counts as visible only if it and every ancestor up to the desktop are visible, so the
// controls of a hidden dialog are not.
BOOL SimDesktop::WinIsWindowVisible(HWND hwnd) {
    for (const SimWindow* w = find(hwnd); w != nullptr; w = find(w->parent)) {
        if (!w->visible) return FALSE;
        if (w->handle == HWND_DESKTOP) return TRUE;
    }
    return FALSE;
}

HWND SimDesktop::WinQueryActiveWindow(HWND) { return active_; }

HENUM SimDesktop::WinBeginEnumWindows(HWND parent) {
    const SimWindow* p = find(parent);
    if (p == nullptr) return 0;
    return begin_enumeration(parent == HWND_DESKTOP ? z_order_ : p->children);
}

// ---- Messages ----

MRESULT SimDesktop::control_procedure(SimWindow& w, std::uint32_t msg, MPARAM mp1, MPARAM) {
    switch (msg) {
        case BM_SETCHECK: {
            const std::uint16_t previous = w.check;
            w.check = SHORT1FROMMP(mp1);
            // An automatic radio button that becomes checked unchecks the others of its group.
            if (w.check != 0 && (w.style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON) {
                if (const SimWindow* p = find(w.parent)) {
                    const auto& kids = p->children;
                    const auto self = std::find(kids.begin(), kids.end(), w.handle) - kids.begin();
                    auto first = self;
                    while (first > 0 && (find(kids[first])->style & WS_GROUP) == 0) --first;
                    for (auto i = first; i < static_cast<std::ptrdiff_t>(kids.size()); ++i) {
                        SimWindow* k = find(kids[i]);
                        if (i > first && (k->style & WS_GROUP) != 0) break;
                        if (k != &w && k->kind == SimWindowKind::button &&
                            (k->style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON)
                            k->check = 0;
                    }
                }
            }
            return previous;
        }
        case BM_QUERYCHECK:
            return w.check;
        case BM_CLICK:
            return 0;
        case SM_SETHANDLE:
            w.bitmap = static_cast<HBITMAP>(LONGFROMMP(mp1));
            return TRUE;
        case SM_QUERYHANDLE:
            return w.bitmap;
        default:
            return 0;
    }
}

MRESULT SimDesktop::application_procedure(SimWindow& w, std::uint32_t msg, MPARAM mp1, MPARAM mp2, bool posted) {
    // Logged before any reaction, so received() also shows menu queries and commands that have no
    // effect.
    w.received.push_back({msg, mp1, mp2, posted});
    if (w.kind == SimWindowKind::menu && msg == MM_QUERYITEMATTR) {
        auto item = w.menu_items.find(SHORT1FROMMP(mp1));
        // Only the attributes selected by the mask in mp2 are returned. An unknown item gives 0,
        // the same answer as an enabled one.
        return item == w.menu_items.end() ? 0 : (item->second & SHORT1FROMMP(mp2));
    }
    if (w.kind == SimWindowKind::application && msg == WM_COMMAND) {
        auto reaction = copy_reactions_.find({w.handle, SHORT1FROMMP(mp1)});
        if (reaction != copy_reactions_.end()) set_clipboard(reaction->second);
    }
    return 0;
}

// Handled before returning, bypassing the queue. Unlike deliver, it still reaches a dialog that
// has been dismissed.
MRESULT SimDesktop::WinSendMsg(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    SimWindow* w = find(hwnd);
    if (w == nullptr || w->kind == SimWindowKind::desktop) return 0;
    if (w->kind == SimWindowKind::dialog) return w->procedure(*this, hwnd, msg, mp1, mp2);
    if (ours(*w)) return control_procedure(*w, msg, mp1, mp2);
    return application_procedure(*w, msg, mp1, mp2, false);
}

BOOL SimDesktop::WinPostMsg(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    SimWindow* w = find(hwnd);
    if (w == nullptr || w->kind == SimWindowKind::desktop) return FALSE;
    if (ours(*w)) {
        // Only dialog and control messages wait for a later turn; an application window logs a
        // posted message before this call returns.
        queue_.push_back({hwnd, msg, mp1, mp2});
    } else {
        application_procedure(*w, msg, mp1, mp2, true);
    }
    return TRUE;
}

// ---- Timers ----

std::uint32_t SimDesktop::WinStartTimer(HWND hwnd, std::uint32_t id, std::uint32_t milliseconds) {
    if (find(hwnd) == nullptr) return 0;
    // Starting a timer again with the same window and id replaces it and counts the full interval
    // from now.
    std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // An interval of 0 becomes 1, since advance would otherwise find the same tick due forever.
    const std::uint32_t interval = std::max<std::uint32_t>(milliseconds, 1);
    timers_.push_back({hwnd, id, interval, now_ + interval});
    return id;
}

// Stops future ticks only; a WM_TIMER already in the queue is still delivered.
BOOL SimDesktop::WinStopTimer(HWND hwnd, std::uint32_t id) {
    const auto removed = std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return removed != 0 ? TRUE : FALSE;
}

// ---- Clipboard and atoms ----

BOOL SimDesktop::WinOpenClipbrd() {
    // Opening is not nested: a second open fails until WinCloseClipbrd is called.
    if (clipboard_busy_ || clipboard_open_) return FALSE;
    clipboard_open_ = true;
    return TRUE;
}

BOOL SimDesktop::WinCloseClipbrd() {
    const bool was_open = clipboard_open_;
    clipboard_open_ = false;
    return was_open ? TRUE : FALSE;
}

std::uintptr_t SimDesktop::WinQueryClipbrdData(ATOM format) {
    if (!clipboard_open_) return 0;
    for (const ClipboardEntry& e : clipboard_)
        if (e.format == format) return e.metafile;
    return 0;
}

// Passing 0 starts the enumeration and a result of 0 ends it: with formats A and B, 0 gives A, A
// gives B and B gives 0. A format not in the list also ends it.
ATOM SimDesktop::WinEnumClipbrdFmts(ATOM previous) {
    if (!clipboard_open_ || clipboard_.empty()) return 0;
    if (previous == 0) return clipboard_.front().format;
    for (std::size_t i = 0; i + 1 < clipboard_.size(); ++i)
        if (clipboard_[i].format == previous) return clipboard_[i + 1].format;
    return 0;
}

// ---- Metafiles and bitmaps ----

BOOL SimDesktop::GpiSaveMetaFile(HMF metafile, const char* file_name) {
    const std::optional<bool> saved = save_metafile(metafile, file_name);
    // An empty result leaves no file event; only a save that reports success or failure is
    // recorded.
    if (!saved) return FALSE;
    file_events_.push_back({*saved ? SimFileEvent::Kind::saved : SimFileEvent::Kind::save_failed, file_name});
    return *saved ? TRUE : FALSE;
}

HBITMAP SimDesktop::GpiLoadBitmap(HPS hps, HMODULE module, std::uint32_t id, std::int32_t width, std::int32_t height) {
    if (missing_bitmaps_.count(id) != 0) return 0;
    std::optional<BitmapImage> image = load_bitmap(hps, module, id, width, height);
    if (!image) return 0;
    // Every successful load gets a fresh handle, even for the same resource, and its image stays
    // available through bitmap().
    const HBITMAP handle = next_bitmap_++;
    bitmaps_[handle] = SimBitmap{id, std::move(*image)};
    return handle;
}

// ---- Base services ----

APIRET SimDesktop::DosDelete(const char* file_name) {
    // Returns before the name is turned into a string, so a null name leaves no file event.
    // Otherwise both success and failure are recorded.
    if (file_name == nullptr) return ERROR_FILE_NOT_FOUND;
    const APIRET result = delete_file(file_name);
    file_events_.push_back(
        {result == NO_ERROR ? SimFileEvent::Kind::deleted : SimFileEvent::Kind::delete_failed, file_name});
    return result;
}

BOOL SimDesktop::WinAlarm(HWND, std::uint32_t type) {
    alarms_.push_back(type);
    return TRUE;
}

}  // namespace gathra

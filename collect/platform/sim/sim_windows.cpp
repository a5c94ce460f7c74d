#include "collect/platform/sim/sim_windows.h"

#include <algorithm>
#include <cstring>

#include "collect/platform/common/button_labels.h"
#include "collect/platform/common/host_files.h"
#include "collect/platform/sim/sim_desktop.h"
#include "collect/resources/dialog_templates.h"

namespace gathra {

using namespace pm;

namespace {

constexpr std::int32_t pixels_per_dialog_unit_x = 2;
constexpr std::int32_t pixels_per_dialog_unit_y = 2;

// Gives received() something to return a reference to when the window does not exist.
const std::vector<SimMessage> no_messages;

}  // namespace

SimWindows::SimWindows(SimDesktop& desktop, SimClipboard& clipboard, std::int32_t width, std::int32_t height)
    : DesktopBookkeeping(desktop), desktop_(desktop), clipboard_(clipboard), width_(width), height_(height) {
    SimWindow root;
    root.handle = HWND_DESKTOP;
    root.kind = SimWindowKind::desktop;
    root.cx = width;
    root.cy = height;
    // The desktop is entered under its fixed handle and not through new_window, so it is itself in
    // neither z_order_ nor a list of children.
    windows_.emplace(HWND_DESKTOP, std::move(root));
}

void SimWindows::resize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    SimWindow& root = windows_.at(HWND_DESKTOP);
    root.cx = width;
    root.cy = height;
}

// ---- Windows ----

SimWindow* SimWindows::find(HWND hwnd) {
    // The records live in a std::map, so the pointer returned outlasts the creation and removal of
    // other windows and ends only with its own.
    if (hwnd == 0) return nullptr;
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
}

const SimWindow* SimWindows::window(HWND hwnd) const {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
}

HWND SimWindows::new_window(SimWindow w) {
    const HWND hwnd = new_handle();
    w.handle = hwnd;
    const HWND parent = w.parent;
    windows_.emplace(hwnd, std::move(w));
    // Top-level windows are listed in z_order_, newest on top, and not in the desktop's children.
    // Other windows are appended to their parent's children, and that creation order is what Tab
    // and the radio button groups go by.
    if (parent == HWND_DESKTOP) {
        z_order_.insert(z_order_.begin(), hwnd);
    } else if (SimWindow* p = find(parent)) {
        p->children.push_back(hwnd);
    }
    return hwnd;
}

void SimWindows::raise(HWND hwnd) {
    auto it = std::find(z_order_.begin(), z_order_.end(), hwnd);
    if (it == z_order_.end()) return;
    z_order_.erase(it);
    z_order_.insert(z_order_.begin(), hwnd);
}

void SimWindows::destroy(HWND hwnd) {
    SimWindow* w = find(hwnd);
    if (w == nullptr || hwnd == HWND_DESKTOP) return;
    // Iterates over a copy, because each nested call erases its child from w->children.
    for (HWND child : std::vector<HWND>(w->children)) destroy(child);
    std::erase(z_order_, hwnd);
    // Messages still waiting for this handle must not be delivered once its record is gone.
    drop_queued({hwnd});
    if (SimWindow* p = find(w->parent)) std::erase(p->children, hwnd);
    if (active_ == hwnd) active_ = 0;
    windows_.erase(hwnd);
    // The topmost visible window takes over as the active one. No WM_SETFOCUS is sent for this,
    // unlike in activate.
    if (active_ == 0) {
        for (HWND top : z_order_) {
            if (find(top)->visible) {
                active_ = top;
                break;
            }
        }
    }
}

bool SimWindows::ours(const SimWindow& w) const {
    return w.kind == SimWindowKind::dialog || w.kind == SimWindowKind::button ||
           w.kind == SimWindowKind::static_control;
}

HWND SimWindows::create_window(const std::string& text) {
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

void SimWindows::set_menu_item(HWND window, std::uint16_t item, bool disabled) {
    SimWindow* frame = find(window);
    if (frame == nullptr) return;
    // The menu is a child window with the id FID_MENU, made when the first item is set. Later
    // calls find it again by that id.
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

void SimWindows::on_command(HWND window, std::uint16_t command, SimClipboardContent content) {
    // A second call for the same window and command replaces the earlier content.
    copy_reactions_[{window, command}] = std::move(content);
}

void SimWindows::destroy_window(HWND window) {
    const SimWindow* w = find(window);
    // Dialogs are refused here: WinDlgBox destroys its own and relies on the record being there
    // until its loop has ended.
    if (w != nullptr && w->kind == SimWindowKind::application) destroy(window);
}

void SimWindows::activate(HWND hwnd) {
    SimWindow* w = find(hwnd);
    if (w == nullptr || w->parent != HWND_DESKTOP) return;
    const HWND previous = active_;
    raise(hwnd);
    // A window that is already active is still raised, but gets no focus message.
    if (previous == hwnd) return;
    // Set before the messages go out, so that a dialog procedure asking for the active window gets
    // the new one. The dialog losing the focus is told first, then the one gaining it; each gets
    // the other window's handle.
    active_ = hwnd;
    if (const SimWindow* p = find(previous); p != nullptr && p->kind == SimWindowKind::dialog)
        WinSendMsg(previous, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROMSHORT(FALSE));
    if (w->kind == SimWindowKind::dialog) WinSendMsg(hwnd, WM_SETFOCUS, MPFROMHWND(previous), MPFROMSHORT(TRUE));
}

const std::vector<SimMessage>& SimWindows::received(HWND window) const {
    const SimWindow* w = this->window(window);
    return w == nullptr ? no_messages : w->received;
}

void SimWindows::set_bitmap_missing(std::uint32_t id, bool missing) {
    if (missing)
        missing_bitmaps_.insert(id);
    else
        missing_bitmaps_.erase(id);
}

// ---- The user ----

bool SimWindows::click(std::uint32_t id) {
    // With no dialog running, the lookups below find nothing and the click returns false.
    const HWND dialog = running_dialog();
    HWND control = WinWindowFromID(dialog, id);
    SimWindow* c = find(control);
    // A click on a button's label is a click on the button.
    if (c != nullptr && c->kind == SimWindowKind::static_control && id <= 0xFFFF) {
        // The id is known to fit 16 bits here; a larger one would be cut by the cast and could
        // match another control.
        const DialogTemplate* t = dialog_template(library_module_handle, find(dialog)->id);
        if (const std::uint16_t button = t == nullptr ? 0 : button_labelled_by(*t, static_cast<std::uint16_t>(id))) {
            id = button;
            control = WinWindowFromID(dialog, id);
            c = find(control);
        }
    }
    if (c == nullptr || c->kind != SimWindowKind::button) return false;
    // A dismissed dialog is hidden, and a click must not bring it back to the top.
    if (WinIsWindowVisible(dialog)) activate(dialog);
    const std::uint32_t primary = c->style & BS_PRIMARYSTYLES;
    if (primary == BS_AUTORADIOBUTTON) {
        // The check is changed before the owner hears of the click, so a WM_CONTROL handler that
        // queries the button sees the new state.
        WinSendMsg(control, BM_SETCHECK, MPFROMSHORT(1), 0);
        WinSendMsg(c->owner, WM_CONTROL, MPFROM2SHORT(static_cast<std::uint16_t>(id), BN_CLICKED), MPFROMHWND(control));
    } else {
        // Posted, not sent: click returns before the command is handled, and the modal loop or
        // dispatch_pending delivers it later.
        WinPostMsg(c->owner, WM_COMMAND, MPFROMSHORT(static_cast<std::uint16_t>(id)),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    }
    return true;
}

// Tab and Space are the dialog's own: Tab moves the focus to the next
// control with WS_TABSTOP, in the template's order; Space presses the
// focused button. Every other key goes to the dialog as WM_CHAR.
bool SimWindows::press_key(std::uint16_t virtual_key) {
    const HWND dialog = running_dialog();
    SimWindow* d = find(dialog);
    if (d == nullptr) return false;
    if (virtual_key == VK_TAB) {
        const std::vector<HWND>& kids = d->children;
        const auto at = std::find(kids.begin(), kids.end(), focus_);
        for (std::size_t step = 1; step <= kids.size(); ++step) {
            // Without a focused control the search starts from the last child, so that step 1
            // wraps round to the first: with 5 children, (4 + 1) % 5 = 0. With the focus on child
            // 3 the order is 4, 0, 1, 2 and at last 3 itself, so a lone tab stop keeps the focus.
            const std::size_t from = at == kids.end() ? kids.size() - 1 : static_cast<std::size_t>(at - kids.begin());
            const SimWindow* c = find(kids[(from + step) % kids.size()]);
            if ((c->style & WS_TABSTOP) != 0 && c->visible) {
                focus_ = c->handle;
                break;
            }
        }
        return true;
    }
    if (virtual_key == VK_SPACE) {
        // Space counts as used even when no control has the focus; the result only says that a
        // dialog was running.
        if (const SimWindow* c = find(focus_); c != nullptr && c->parent == dialog) click(c->id);
        return true;
    }
    WinSendMsg(dialog, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 0), MPFROM2SHORT(0, virtual_key));
    return true;
}

bool SimWindows::close_dialog() {
    const HWND dialog = running_dialog();
    if (dialog == 0) return false;
    // True means only that the request was queued. Whether the dialog ends is up to its procedure.
    WinPostMsg(dialog, WM_CLOSE, 0, 0);
    return true;
}

void SimWindows::dispatch_pending() {
    while (!queue_.empty()) {
        const HWND dialog = running_dialog();
        // Checked before each message, as the one just handled may have dismissed the dialog. What
        // is left stays in the queue; destroy later drops the messages meant for the dialog and
        // its controls.
        if (const SimWindow* d = find(dialog); d != nullptr && d->dismissed) return;
        // Copied and taken off the queue before delivery, because the handler may post more
        // messages or run a nested dialog that works on the same queue.
        const Queued q = queue_.front();
        queue_.pop_front();
        deliver(q);
    }
}

void SimWindows::queue_action(std::function<void(SimDesktop&)> action) { actions_.push_back(std::move(action)); }
void SimWindows::set_driver(std::function<bool(SimDesktop&)> driver) { driver_ = std::move(driver); }

// One turn of the modal loop. Returns false when the loop gives up.
bool SimWindows::next_turn(HWND dialog, bool& close_tried) {
    if (!queue_.empty()) {
        const Queued q = queue_.front();
        queue_.pop_front();
        deliver(q);
        return true;
    }
    if (!actions_.empty()) {
        // Moved out and removed first, since the action may itself queue further actions or open a
        // dialog that takes the next one.
        auto action = std::move(actions_.front());
        actions_.pop_front();
        action(desktop_);
        return true;
    }
    // A driver returning true claims the turn, so the loop goes on for as long as it does so; it
    // must return false once it has nothing to do.
    if (driver_ && driver_(desktop_)) return true;
    // The first idle turn posts WM_CLOSE and sets the flag, and a following turn delivers it. If
    // the dialog is still there at the next idle turn, the loop gives up. The flag belongs to one
    // WinDlgBox call, so each dialog gets one such close.
    if (close_tried) return false;
    close_tried = true;
    WinPostMsg(dialog, WM_CLOSE, 0, 0);
    return true;
}

// ---- Dialogs ----

std::uint32_t SimWindows::WinDlgBox(HWND parent, HWND owner, PFNWP procedure, HMODULE module, std::uint32_t dialog_id,
                                    void* create_params) {
    const DialogTemplate* t = dialog_template(module, dialog_id);
    // Checked before anything is created, so a failure leaves no window behind. The parent must
    // exist; a handle of 0 is refused.
    if (t == nullptr || procedure == nullptr || find(parent) == nullptr) return DID_ERROR;

    SimWindow frame;
    frame.parent = parent;
    frame.owner = owner;
    frame.id = dialog_id;
    frame.kind = SimWindowKind::dialog;
    frame.text = t->title;
    frame.style = t->frame_style | WS_VISIBLE;
    frame.x = t->x * pixels_per_dialog_unit_x;
    frame.y = t->y * pixels_per_dialog_unit_y;
    frame.cx = t->cx * pixels_per_dialog_unit_x;
    frame.cy = t->cy * pixels_per_dialog_unit_y;
    frame.procedure = procedure;
    // Puts the dialog on top without making it active. That takes a call to activate, for instance
    // through SWP_ACTIVATE or a click.
    const HWND dialog = new_window(std::move(frame));
    for (const ControlTemplate& c : t->controls) {
        SimWindow control;
        control.parent = dialog;
        control.owner = dialog;
        control.id = c.id;
        control.kind = c.window_class == WindowClass::button ? SimWindowKind::button : SimWindowKind::static_control;
        control.text = c.text;
        control.style = c.style;
        // Unlike the frame, which is given WS_VISIBLE in any case, a control shows only if its
        // template says so.
        control.visible = (c.style & WS_VISIBLE) != 0;
        control.x = c.x * pixels_per_dialog_unit_x;
        control.y = c.y * pixels_per_dialog_unit_y;
        control.cx = c.cx * pixels_per_dialog_unit_x;
        control.cy = c.cy * pixels_per_dialog_unit_y;
        new_window(std::move(control));
    }
    // Registered before WM_INITDLG, so that the procedure already runs with this dialog as the
    // running one.
    running_dialogs_.push_back(dialog);
    focus_ = 0;  // no initial focus item
    procedure(platform(), dialog, WM_INITDLG, MPFROMHWND(0), MPFROMP(create_params));

    bool close_tried = false;
    std::uint32_t result = DID_ERROR;
    for (;;) {
        // Looked at before the first turn too, as the procedure may dismiss the dialog during
        // WM_INITDLG. If next_turn gives up instead, the result stays DID_ERROR.
        const SimWindow* d = find(dialog);
        if (d->dismissed) {
            result = d->result;
            break;
        }
        if (!next_turn(dialog, close_tried)) break;
    }
    // Nested dialogs run inside this call and have removed themselves by now, so the last entry is
    // this dialog.
    running_dialogs_.pop_back();
    destroy(dialog);
    // An outer dialog does not get its focus back either; its next Tab starts from the first
    // control again.
    focus_ = 0;
    return result;
}

BOOL SimWindows::WinDismissDlg(HWND dialog, std::uint32_t result) {
    SimWindow* d = find(dialog);
    if (d == nullptr || d->kind != SimWindowKind::dialog) return FALSE;
    // Only marks and hides the dialog. Its controls can still be queried by the handler that
    // dismissed it, until WinDlgBox sees the mark and destroys them. A second call before that
    // replaces the result.
    d->dismissed = true;
    d->result = result;
    d->visible = false;
    return TRUE;
}

// ---- Window calls ----

HWND SimWindows::WinWindowFromID(HWND parent, std::uint32_t id) {
    const SimWindow* p = find(parent);
    return p == nullptr ? 0 : child_with_id(*p, id);
}

BOOL SimWindows::WinSetWindowText(HWND hwnd, const char* text) {
    SimWindow* w = find(hwnd);
    if (w == nullptr) return FALSE;
    w->text = text == nullptr ? "" : text;
    return TRUE;
}

std::int32_t SimWindows::WinQueryWindowText(HWND hwnd, std::int32_t size, char* buffer) {
    const SimWindow* w = find(hwnd);
    if (size <= 0 || buffer == nullptr) return 0;
    // A missing window reads as an empty text. The length returned is that of the text in the
    // buffer, which may have been shortened to fit.
    copy_bounded(w == nullptr ? std::string{} : w->text, buffer, static_cast<std::size_t>(size));
    return static_cast<std::int32_t>(std::strlen(buffer));
}

BOOL SimWindows::WinQueryWindowRect(HWND hwnd, RECTL* rect) {
    const SimWindow* w = find(hwnd);
    // The rectangle is in the window's own coordinates, starting at 0, 0, and so does not tell
    // where the window stands.
    if (w == nullptr || rect == nullptr) return FALSE;
    *rect = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}

BOOL SimWindows::WinSetWindowPos(HWND hwnd, HWND behind, std::int32_t x, std::int32_t y, std::int32_t cx,
                                 std::int32_t cy, std::uint32_t flags) {
    SimWindow* w = find(hwnd);
    if (w == nullptr || hwnd == HWND_DESKTOP) return FALSE;
    move_and_size(*w, x, y, cx, cy, flags);
    if ((flags & SWP_ZORDER) && w->parent == HWND_DESKTOP) {
        // Taken out first, so that the window is not listed twice. With the order A, B, C, placing
        // A behind B leaves B, C and then gives B, A, C. A window to go behind that is not in the
        // list puts this one on top.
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
    // Comes last and raises the window, so it overrides a place in the order chosen above.
    if (flags & SWP_ACTIVATE) activate(hwnd);
    return TRUE;
}

HWND SimWindows::WinQueryActiveWindow(HWND) { return active_; }

HENUM SimWindows::WinBeginEnumWindows(HWND parent) {
    const SimWindow* p = find(parent);
    if (p == nullptr) return 0;
    // Top-level windows are enumerated from the top down, children in the order of their creation.
    return begin_enumeration(parent == HWND_DESKTOP ? z_order_ : p->children);
}

// ---- Messages ----

MRESULT SimWindows::control_message(WindowRecord& control, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    // The cast holds for the records that record() hands out, as those are entries of windows_ and
    // thus SimWindow objects.
    return control_procedure(static_cast<SimWindow&>(control), msg, mp1, mp2);
}
MRESULT SimWindows::control_procedure(SimWindow& w, std::uint32_t msg, MPARAM mp1, MPARAM) {
    switch (msg) {
        case BM_SETCHECK: {
            const std::uint16_t previous = w.check;
            w.check = SHORT1FROMMP(mp1);
            // An automatic radio button that becomes checked unchecks the others of its group.
            if (w.check != 0 && (w.style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON) {
                if (const SimWindow* p = find(w.parent)) {
                    const auto& kids = p->children;
                    const auto self = std::find(kids.begin(), kids.end(), w.handle) - kids.begin();
                    // Walks back to the child that starts the group, the nearest with WS_GROUP, or
                    // to the first child if there is none. With WS_GROUP on children 1 and 4,
                    // checking child 3 goes back to 1, and the loop below covers 1, 2 and 3 and
                    // stops at 4.
                    auto first = self;
                    while (first > 0 && (find(kids[first])->style & WS_GROUP) == 0) --first;
                    for (auto i = first; i < static_cast<std::ptrdiff_t>(kids.size()); ++i) {
                        SimWindow* k = find(kids[i]);
                        // The child at first usually carries WS_GROUP itself and must not end the
                        // loop.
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

MRESULT SimWindows::application_procedure(SimWindow& w, std::uint32_t msg, MPARAM mp1, MPARAM mp2, bool posted) {
    // Logged before it is looked at, so messages that get no answer appear in the log too.
    w.received.push_back({msg, mp1, mp2, posted});
    if (w.kind == SimWindowKind::menu && msg == MM_QUERYITEMATTR) {
        auto item = w.menu_items.find(SHORT1FROMMP(mp1));
        // Only the attributes asked for in the mask are returned. An unknown item gives 0, just as
        // an enabled one does.
        return item == w.menu_items.end() ? 0 : (item->second & SHORT1FROMMP(mp2));
    }
    if (w.kind == SimWindowKind::application && msg == WM_COMMAND) {
        auto reaction = copy_reactions_.find({w.handle, SHORT1FROMMP(mp1)});
        // The clipboard is set within the call, even for a posted command. The reaction stays
        // registered, so the same command sets the content again each time.
        if (reaction != copy_reactions_.end()) clipboard_.set(reaction->second);
    }
    return 0;
}

MRESULT SimWindows::WinSendMsg(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    SimWindow* w = find(hwnd);
    if (w == nullptr || w->kind == SimWindowKind::desktop) return 0;
    // A dialog's messages go to the procedure given to WinDlgBox, those of its controls to
    // control_procedure. Neither is entered in received.
    if (w->kind == SimWindowKind::dialog) return w->procedure(platform(), hwnd, msg, mp1, mp2);
    if (ours(*w)) return control_procedure(*w, msg, mp1, mp2);
    return application_procedure(*w, msg, mp1, mp2, false);
}

BOOL SimWindows::WinPostMsg(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2) {
    SimWindow* w = find(hwnd);
    if (w == nullptr || w->kind == SimWindowKind::desktop) return FALSE;
    if (ours(*w)) {
        // Waits for next_turn or dispatch_pending. TRUE therefore says that the message was
        // queued, not that it was handled.
        queue_.push_back({hwnd, msg, mp1, mp2});
    } else {
        application_procedure(*w, msg, mp1, mp2, true);
    }
    return TRUE;
}

}  // namespace gathra

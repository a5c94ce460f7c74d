/*
 * Finds, names and messages other applications' windows by reading X properties and walking the
 * window tree. The readers share read_property, which copies a property out of Xlib's memory, and
 * window_list, which unpacks 32-bit items, be they window ids or plain numbers. Requests that may
 * meet a vanished window run inside a GDK error trap, so such a window gives an empty result or
 * false instead of ending the process. The root's window-manager properties are read only after
 * wm_supports finds that the manager announces them.
 */
#include "collect/platform/x11/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

#include "collect/platform/x11/x11_protocol.h"

namespace gathra::x11 {
namespace {

// Xlib errors of calls on windows that may be gone are caught here rather
// than ending the process.
class ErrorTrap {
public:
    explicit ErrorTrap(GdkDisplay* display) : display_(display) { gdk_x11_display_error_trap_push(display_); }
    // Popping with "ignored" does not report whether an error came, so callers judge by the call's
    // own result. send_message needs the error code and therefore pushes and pops by hand.
    ~ErrorTrap() { gdk_x11_display_error_trap_pop_ignored(display_); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    GdkDisplay* display_;
};

Display* xdisplay(GdkDisplay* display) { return gdk_x11_display_get_xdisplay(display); }

Atom atom(GdkDisplay* display, const char* name) { return gdk_x11_get_xatom_by_name_for_display(display, name); }

struct Property {
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> bytes;  // format 32 items as longs, as Xlib gives them
    unsigned long items = 0;
    bool present = false;
};

// Copies the property into a Property and frees Xlib's buffer, so the result outlives the call. A
// failed request or a property that does not exist leaves `present` false. The length limit counts
// 4-byte units: 0x10000 of them is 262144 bytes.
Property read_property(GdkDisplay* display, Window window, Atom name, Atom type) {
    Property p;
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    ErrorTrap trap(display);
    if (XGetWindowProperty(xdisplay(display), window, name, 0, 0x10000, False, type, &actual, &format, &items, &after,
                           &data) != Success) {
        return p;
    }
    if (actual != None && data != nullptr) {
        p.present = true;
        p.type = actual;
        p.format = format;
        p.items = items;
        // Xlib hands out format 32 items as C longs whatever their size on the wire. With 8-byte
        // longs, 3 items take 24 bytes here, not 12.
        const std::size_t size = format == 32 ? items * sizeof(long) : items * static_cast<std::size_t>(format / 8);
        p.bytes.assign(data, data + size);
    }
    if (data != nullptr) XFree(data);
    return p;
}

// Gives an empty list for a missing property or one of another format. The values need not be
// windows: frame_extents and disabled_menu_items pass cardinals through it.
std::vector<Window> window_list(const Property& p) {
    std::vector<Window> windows;
    if (!p.present || p.format != 32) return windows;
    for (unsigned long i = 0; i < p.items; ++i) {
        long value = 0;
        std::memcpy(&value, p.bytes.data() + i * sizeof(long), sizeof value);
        windows.push_back(static_cast<Window>(value));
    }
    return windows;
}

// The client window inside a window manager's frame: the first window
// below `frame` that carries WM_STATE.
Window client_window(GdkDisplay* display, Window frame, Atom wm_state, int depth) {
    // The frame itself is tested first, so an unframed client is its own answer. Otherwise the
    // search goes down through the children, topmost first, and `depth` bounds it: 2 reaches the
    // grandchildren of the first window.
    if (read_property(display, frame, wm_state, AnyPropertyType).present) return frame;
    if (depth == 0) return None;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    ErrorTrap trap(display);
    if (XQueryTree(xdisplay(display), frame, &root, &parent, &children, &count) == 0) return None;
    Window found = None;
    for (unsigned int i = count; i-- > 0 && found == None;)
        found = client_window(display, children[i], wm_state, depth - 1);
    if (children != nullptr) XFree(children);
    return found;
}

// GDK keeps the pointer given to gdk_atom_intern_static_string, so `hint` must be a string literal
// or live as long.
bool wm_supports(GdkDisplay* display, const char* hint) {
    return gdk_x11_screen_supports_net_wm_hint(gdk_display_get_default_screen(display),
                                               gdk_atom_intern_static_string(hint)) != FALSE;
}

std::string latin1_to_utf8(const std::vector<unsigned char>& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0) break;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Latin-1 codes equal the Unicode ones, so two bytes are enough: 0xE9 becomes 0xC3
            // (0xC0 | 3) and 0xA9 (0x80 | 0x29).
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::vector<Window> top_level_windows(GdkDisplay* display) {
    const Window root = gdk_x11_get_default_root_xwindow();
    if (wm_supports(display, "_NET_CLIENT_LIST_STACKING")) {
        const Property p = read_property(display, root, atom(display, "_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
        // When the hint is announced but the property cannot be read, the walk over the root's
        // children below still gives a list.
        if (p.present) {
            std::vector<Window> windows = window_list(p);
            std::reverse(windows.begin(), windows.end());  // the property lists bottom first
            return windows;
        }
    }
    std::vector<Window> windows;
    Window root_return = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    {
        ErrorTrap trap(display);
        if (XQueryTree(xdisplay(display), root, &root_return, &parent, &children, &count) == 0) return windows;
    }
    const Atom wm_state = atom(display, "WM_STATE");
    for (unsigned int i = count; i-- > 0;) {  // XQueryTree lists bottom first
        const Window client = client_window(display, children[i], wm_state, 2);
        windows.push_back(client != None ? client : children[i]);
    }
    if (children != nullptr) XFree(children);
    return windows;
}

std::optional<std::string> window_name(GdkDisplay* display, Window window) {
    const Property net_name =
        read_property(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"));
    if (net_name.present && net_name.format == 8) {
        std::string text(net_name.bytes.begin(), net_name.bytes.end());
        // When there is no zero byte, find gives npos and substr keeps the whole text.
        return text.substr(0, text.find('\0'));
    }
    const Property name = read_property(display, window, XA_WM_NAME, AnyPropertyType);
    if (!name.present || name.format != 8) return std::nullopt;
    if (name.type == XA_STRING) return latin1_to_utf8(name.bytes);
    if (name.type == atom(display, "UTF8_STRING")) {
        std::string text(name.bytes.begin(), name.bytes.end());
        return text.substr(0, text.find('\0'));
    }
    // Compound text and other encodings: Xlib converts them.
    XTextProperty property{};
    property.value = const_cast<unsigned char*>(name.bytes.data());
    property.encoding = name.type;
    property.format = name.format;
    property.nitems = name.items;
    char** list = nullptr;
    int count = 0;
    std::optional<std::string> text;
    // A positive result counts characters that could not be converted and still comes with a list;
    // errors are negative. The first string of the list is taken as the name.
    if (Xutf8TextPropertyToTextList(xdisplay(display), &property, &list, &count) >= Success && count > 0 &&
        list != nullptr) {
        text = list[0];
    }
    if (list != nullptr) XFreeStringList(list);
    return text;
}

Window active_window(GdkDisplay* display) {
    if (!wm_supports(display, "_NET_ACTIVE_WINDOW")) return None;
    const Property p =
        read_property(display, gdk_x11_get_default_root_xwindow(), atom(display, "_NET_ACTIVE_WINDOW"), XA_WINDOW);
    const std::vector<Window> windows = window_list(p);
    return windows.empty() ? None : windows.front();
}

FrameExtents frame_extents(GdkDisplay* display, Window window) {
    const Property p = read_property(display, window, atom(display, "_NET_FRAME_EXTENTS"), XA_CARDINAL);
    const std::vector<Window> values = window_list(p);
    // The property holds left, right, top and bottom, in that order. Any other count, also that of
    // a missing property, gives the default extents.
    if (values.size() != 4) return {};
    return {static_cast<long>(values[0]), static_cast<long>(values[1]), static_cast<long>(values[2]),
            static_cast<long>(values[3])};
}

bool send_message(GdkDisplay* display, Window to, std::uint32_t msg, std::uint32_t mp1, std::uint32_t mp2,
                  Window answer_to, std::uint32_t serial) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = atom(display, x11_protocol::message_atom);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(msg);
    event.xclient.data.l[1] = static_cast<long>(mp1);
    event.xclient.data.l[2] = static_cast<long>(mp2);
    event.xclient.data.l[3] = static_cast<long>(answer_to);
    event.xclient.data.l[4] = static_cast<long>(serial);
    gdk_x11_display_error_trap_push(display);
    // With an empty event mask the server gives the event to the client that created the window,
    // whatever events that client selected.
    XSendEvent(xdisplay(display), to, False, NoEventMask, &event);
    // The round trip makes the server handle the event before the trap is popped, so a window that
    // is gone shows up as an error code here and the result is false.
    XSync(xdisplay(display), False);
    return gdk_x11_display_error_trap_pop(display) == 0;
}

std::vector<std::uint32_t> disabled_menu_items(GdkDisplay* display, Window window) {
    const Property p = read_property(display, window, atom(display, x11_protocol::menu_disabled_atom), XA_CARDINAL);
    std::vector<std::uint32_t> items;
    for (Window w : window_list(p)) items.push_back(static_cast<std::uint32_t>(w));
    return items;
}

}  // namespace gathra::x11

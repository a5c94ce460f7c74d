// gathra-demo-source: a small window that plays a source application for
// GATHRA on the X11 desktop. It speaks the protocol of
// collect/platform/x11/x11_protocol.h: it answers the copy commands 771 (a range
// or chart) and 832 (a slide) by putting a picture, and on request "Rich
// Text Format", on the clipboard, keeps GATHRA_MENU_DISABLED current for its
// menu item 771, and prints every message it receives.
#include "collect/platform/x11/x11_protocol.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <getopt.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace protocol = gathra::x11_protocol;

constexpr const char* usage =
    "Usage: gathra-demo-source [OPTION]... TITLE\n"
    "Shows a window titled TITLE that plays the spreadsheet or the\n"
    "presentation program for GATHRA. On the copy command (771 or 832, from\n"
    "its Edit menu or from GATHRA) it puts a picture on the clipboard.\n"
    "\n"
    "  --picture FILE  the picture's bytes, offered as image/x-os2-metafile\n"
    "                  (default: a drawing offered as image/svg+xml)\n"
    "  --rich-text     offer \"Rich Text Format\" with the picture\n"
    "  --disabled      start with the menu item Copy (771) disabled\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Prints each message GATHRA sends or posts: \"command N\", \"terminate\",\n"
    "or \"message 0xNN\"; and \"copied\" when the clipboard was filled.\n";

constexpr std::uint32_t wm_command = 0x0020;
constexpr std::uint32_t wm_dde_terminate = 0x00A8;
constexpr std::uint16_t range_copy_command = 771;
constexpr std::uint16_t slide_copy_command = 832;

constexpr char slide_svg[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"240\">\n"
    "  <rect x=\"4\" y=\"4\" width=\"312\" height=\"232\" fill=\"#000080\"/>\n"
    "  <rect x=\"20\" y=\"20\" width=\"280\" height=\"40\" fill=\"#00ffff\"/>\n"
    "  <text x=\"30\" y=\"50\" font-family=\"sans-serif\" font-size=\"24\">Quarterly figures</text>\n"
    "</svg>\n";
constexpr char rich_text[] = "{\\rtf1\\ansi Quarterly figures\\par}";

struct Source {
    std::string title;
    std::vector<unsigned char> picture;
    const char* picture_target = "image/svg+xml";
    bool offer_rich_text = false;
    bool copy_disabled = false;
    GtkWidget* window = nullptr;
    GtkWidget* copy_item = nullptr;
    GtkWidget* status = nullptr;
};

Source source;

template <typename F>
GCallback callback(F* f) {
    return reinterpret_cast<GCallback>(reinterpret_cast<void (*)()>(f));
}

Display* xdisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }
Atom xatom(const char* name) { return gdk_x11_get_xatom_by_name(name); }
Window own_window() { return gdk_x11_window_get_xid(gtk_widget_get_window(source.window)); }

// The menu property GATHRA reads: the disabled items, now.
void publish_menu() {
    const long items[] = {range_copy_command};
    if (source.copy_disabled) {
        XChangeProperty(xdisplay(), own_window(), xatom(protocol::menu_disabled_atom), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items), 1);
    } else {
        XChangeProperty(xdisplay(), own_window(), xatom(protocol::menu_disabled_atom), XA_CARDINAL, 32, PropModeReplace,
                        nullptr, 0);
    }
    XFlush(xdisplay());
    gtk_widget_set_sensitive(source.copy_item, !source.copy_disabled);
    gtk_label_set_text(GTK_LABEL(source.status),
                       source.copy_disabled ? "Nothing selected: Copy is disabled" : "Slide 3 selected");
}

void give_clipboard(GtkClipboard*, GtkSelectionData* data, guint info, gpointer) {
    if (info == 0) {
        gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, source.picture.data(),
                               static_cast<gint>(source.picture.size()));
    } else {
        gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, reinterpret_cast<const guchar*>(rich_text),
                               static_cast<gint>(std::strlen(rich_text)));
    }
}

void copy() {
    GtkTargetEntry targets[] = {{const_cast<gchar*>(source.picture_target), 0, 0},
                                {const_cast<gchar*>("Rich Text Format"), 0, 1}};
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_with_data(clipboard, targets, source.offer_rich_text ? 2 : 1, give_clipboard, nullptr, nullptr);
    std::puts("copied");
    std::fflush(stdout);
}

void on_copy_item(GtkMenuItem*, gpointer) {
    if (!source.copy_disabled) copy();
}

void on_selection_item(GtkCheckMenuItem* item, gpointer) {
    source.copy_disabled = !gtk_check_menu_item_get_active(item);
    publish_menu();
}

void answer(Window to, long serial, long result) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = xatom(protocol::result_atom);
    event.xclient.format = 32;
    event.xclient.data.l[0] = serial;
    event.xclient.data.l[1] = result;
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    XSendEvent(xdisplay(), to, False, NoEventMask, &event);
    XFlush(xdisplay());
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
}

GdkFilterReturn on_message(GdkXEvent* xevent, GdkEvent*, gpointer) {
    const XEvent* e = static_cast<const XEvent*>(xevent);
    if (e->type != ClientMessage || e->xclient.message_type != xatom(protocol::message_atom))
        return GDK_FILTER_CONTINUE;
    const auto msg = static_cast<std::uint32_t>(e->xclient.data.l[0]);
    const auto mp1 = static_cast<std::uint32_t>(e->xclient.data.l[1]);
    if (msg == wm_command) {
        const std::uint16_t command = mp1 & 0xFFFF;
        std::printf("command %u\n", command);
        std::fflush(stdout);
        if (command == slide_copy_command || (command == range_copy_command && !source.copy_disabled)) copy();
    } else if (msg == wm_dde_terminate) {
        std::puts("terminate");
    } else {
        std::printf("message 0x%x\n", msg);
    }
    std::fflush(stdout);
    const auto reply_to = static_cast<Window>(e->xclient.data.l[3]);
    if (reply_to != None) answer(reply_to, e->xclient.data.l[4], 0);
    return GDK_FILTER_REMOVE;
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "gathra-demo-source: %s\nTry 'gathra-demo-source --help'.\n", message.c_str());
    return 2;
}

bool read_picture(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    source.picture.assign(std::istreambuf_iterator<char>(in), {});
    source.picture_target = "image/x-os2-metafile";
    return true;
}

GtkWidget* build_menu_bar() {
    GtkWidget* bar = gtk_menu_bar_new();
    GtkWidget* edit = gtk_menu_item_new_with_mnemonic("_Edit");
    GtkWidget* menu = gtk_menu_new();
    source.copy_item = gtk_menu_item_new_with_mnemonic("_Copy");
    g_signal_connect(source.copy_item, "activate", callback(on_copy_item), nullptr);
    GtkWidget* selection = gtk_check_menu_item_new_with_mnemonic("_Selection made");
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(selection), !source.copy_disabled);
    g_signal_connect(selection, "toggled", callback(on_selection_item), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), source.copy_item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), selection);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(edit), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), edit);
    return bar;
}

}  // namespace

int main(int argc, char** argv) {
    source.picture.assign(slide_svg, slide_svg + std::strlen(slide_svg));
    enum : int { picture_option = 256, rich_text_option, disabled_option };
    static const option long_options[] = {
        {"picture", required_argument, nullptr, picture_option},
        {"rich-text", no_argument, nullptr, rich_text_option},
        {"disabled", no_argument, nullptr, disabled_option},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "+hV", long_options, nullptr)) != -1;) {
        switch (c) {
            case picture_option:
                if (!read_picture(optarg)) {
                    std::fprintf(stderr, "gathra-demo-source: cannot read %s\n", optarg);
                    return 2;
                }
                break;
            case rich_text_option:
                source.offer_rich_text = true;
                break;
            case disabled_option:
                source.copy_disabled = true;
                break;
            case 'h':
                std::fputs(usage, stdout);
                return 0;
            case 'V':
                std::printf("gathra-demo-source (GATHRA) %s\n", GATHRA_VERSION_TEXT);
                return 0;
            default: {
                const std::string given = argv[optind - 1];
                if (given.rfind("--picture", 0) == 0) return usage_error("--picture needs a file");
                if (optopt != 0) return usage_error(std::string("unknown option -") + static_cast<char>(optopt));
                return usage_error("unknown option " + given.substr(0, given.find('=')));
            }
        }
    }
    if (optind >= argc) return usage_error("missing TITLE");
    if (optind + 1 < argc) return usage_error("one TITLE only");
    const char* title = argv[optind];
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("gathra-demo-source: no X11 display\n", stderr);
        return 1;
    }
    source.title = title;
    source.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(source.window), title);
    gtk_window_set_default_size(GTK_WINDOW(source.window), 420, 240);
    g_signal_connect(source.window, "destroy", callback(gtk_main_quit), nullptr);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), build_menu_bar(), FALSE, FALSE, 0);
    source.status = gtk_label_new("");
    gtk_box_pack_start(GTK_BOX(box), source.status, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(source.window), box);
    gtk_widget_realize(source.window);
    gdk_window_add_filter(gtk_widget_get_window(source.window), on_message, nullptr);
    publish_menu();
    gtk_widget_show_all(source.window);
    gtk_main();
    return 0;
}

/*
 * Opening asks the selection's owner for its targets and turns them into two parallel lists,
 * targets_ and formats_. The picture's bytes are fetched only when the metafile is queried, and
 * its handle lasts until closing. Both requests go through clipboard_bytes, which waits for the
 * owner while the dialogs' messages are held back.
 */
#include "collect/platform/x11/x11_clipboard.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace gathra {

using namespace pm;

X11Clipboard::X11Clipboard(GdkDisplay* display, GtkWindows& windows, Files& files)
    : ClipboardBookkeeping(files), display_(display), windows_(windows) {}

// The bytes the clipboard's owner gives for `target`; nothing when there is
// no owner or it gives none. Waits for the owner, delivering nothing
// meanwhile.
std::optional<std::vector<std::uint8_t>> X11Clipboard::clipboard_bytes(const char* target) {
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display_, GDK_SELECTION_CLIPBOARD);
    GtkSelectionData* data = nullptr;
    {
        // The block is scoped to the wait alone, so delivery is no longer held back by it while
        // the data is unpacked.
        GtkWindows::Block block(windows_);
        data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(target, FALSE));
    }
    if (data == nullptr) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    const gint length = gtk_selection_data_get_length(data);
    // GTK reports a failed request with a negative length. A length of 0 is a real answer and
    // gives an empty vector, not nothing.
    if (length >= 0) {
        const guchar* p = gtk_selection_data_get_data(data);
        bytes.emplace(p, p + length);
    }
    if (std::strcmp(target, "TARGETS") == 0) {
        // The list of atoms, as names joined by zeros.
        GdkAtom* atoms = nullptr;
        gint count = 0;
        bytes.reset();
        if (gtk_selection_data_get_targets(data, &atoms, &count)) {
            bytes.emplace();
            for (gint i = 0; i < count; ++i) {
                gchar* name = gdk_atom_name(atoms[i]);
                bytes->insert(bytes->end(), name, name + std::strlen(name) + 1);
                g_free(name);
            }
            g_free(atoms);
        }
    }
    gtk_selection_data_free(data);
    return bytes;
}

BOOL X11Clipboard::WinOpenClipbrd() {
    if (open_) return FALSE;
    // Set before the owner is asked: the wait runs the main loop, and a second opening from within
    // it must be turned away.
    open_ = true;
    targets_.clear();
    formats_.clear();
    std::vector<std::string> targets;
    if (const auto names = clipboard_bytes("TARGETS")) {
        // Each name ends with a zero, and the search resumes one past it: "TEXT" and "STRING" fill
        // 12 bytes, found at 0 and 5, and the loop ends at 12.
        for (std::size_t at = 0; at < names->size();) {
            const auto end = std::find(names->begin() + static_cast<std::ptrdiff_t>(at), names->end(), 0);
            targets.emplace_back(names->begin() + static_cast<std::ptrdiff_t>(at), end);
            at = static_cast<std::size_t>(end - names->begin()) + 1;
        }
    }
    targets_ = clipboard_formats(targets);
    for (const ClipboardFormat& f : targets_) formats_.push_back(f.fixed != 0 ? f.fixed : register_atom(f.name));
    return TRUE;
}

BOOL X11Clipboard::WinCloseClipbrd() {
    if (!open_) return FALSE;
    open_ = false;
    for (HMF hmf : metafiles_) drop_metafile(hmf);
    metafiles_.clear();
    return TRUE;
}

std::uintptr_t X11Clipboard::WinQueryClipbrdData(ATOM format) {
    if (!open_ || format != CF_METAFILE) return 0;
    // A repeated query gets the handle already made, without asking the owner again, whose
    // contents may have changed since.
    if (!metafiles_.empty()) return metafiles_.front();
    for (const ClipboardFormat& f : targets_) {
        if (f.fixed != CF_METAFILE) continue;
        std::optional<std::vector<std::uint8_t>> bytes = clipboard_bytes(f.target.c_str());
        if (!bytes) return 0;
        const HMF hmf = new_metafile(std::move(*bytes));
        metafiles_.push_back(hmf);
        return hmf;
    }
    return 0;
}

}  // namespace gathra

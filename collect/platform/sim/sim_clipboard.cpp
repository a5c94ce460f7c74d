/*
 * Offers at most one metafile plus a list of format atoms in the order they were put; the driver
 * fills it without opening it.
 */
#include "collect/platform/sim/sim_clipboard.h"

#include <algorithm>

namespace gathra {

using namespace pm;

void SimClipboard::clear() {
    if (metafile_ != 0) drop_metafile(metafile_);
    metafile_ = 0;
    formats_.clear();
}

void SimClipboard::set(const SimClipboardContent& content) {
    clear();
    // The metafile goes first, so CF_METAFILE heads the format list.
    if (content.metafile) put_metafile(*content.metafile);
    for (const std::string& name : content.formats) put_format(name);
}

void SimClipboard::put_metafile(std::vector<std::uint8_t> bytes) {
    // metafile_ keeps its handle and CF_METAFILE is already listed, so neither is set again.
    if (metafile_ != 0) return replace_metafile(metafile_, std::move(bytes));
    metafile_ = new_metafile(std::move(bytes));
    formats_.push_back(CF_METAFILE);
}

void SimClipboard::put_format(const std::string& name) {
    const ATOM atom = register_atom(name);
    if (std::find(formats_.begin(), formats_.end(), atom) == formats_.end()) formats_.push_back(atom);
}

BOOL SimClipboard::WinOpenClipbrd() {
    if (busy_ || open_) return FALSE;
    open_ = true;
    return TRUE;
}

BOOL SimClipboard::WinCloseClipbrd() {
    const bool was_open = open_;
    open_ = false;
    return was_open ? TRUE : FALSE;
}

// Only the metafile carries data; other formats are merely listed and yield 0.
std::uintptr_t SimClipboard::WinQueryClipbrdData(ATOM format) { return open_ && format == CF_METAFILE ? metafile_ : 0; }

}  // namespace gathra

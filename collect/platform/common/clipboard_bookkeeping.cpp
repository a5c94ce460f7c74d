/*
 * Keeps the clipboard state that needs no real desktop: format names under atoms, the formats on
 * offer, and metafiles as byte vectors under handles. A derived desktop sets open_ and fills
 * formats_, and until it does so the enumeration gives nothing. Atoms and metafile handles are
 * counted upward, each from its own start value.
 */
#include "collect/platform/common/clipboard_bookkeeping.h"

#include <cstring>

#include "collect/platform/common/host_files.h"

namespace gathra {

using namespace pm;

namespace {

constexpr HATOMTBL system_atom_table = 1;

}  // namespace

ATOM ClipboardBookkeeping::WinEnumClipbrdFmts(ATOM previous) {
    if (!open_ || formats_.empty()) return 0;
    if (previous == 0) return formats_.front();
    // The place in the list is found from `previous` itself, so no cursor is kept between calls.
    // With formats 1 and 5, passing 0 gives 1, 1 gives 5, and 5 gives 0, as does a format that is
    // not listed.
    for (std::size_t i = 0; i + 1 < formats_.size(); ++i)
        if (formats_[i] == previous) return formats_[i + 1];
    return 0;
}

// ---- Atoms ----

ATOM ClipboardBookkeeping::register_atom(const std::string& name) {
    for (const auto& [atom, text] : atoms_)
        if (text == name) return atom;
    const ATOM atom = next_atom_++;
    atoms_[atom] = name;
    return atom;
}

HATOMTBL ClipboardBookkeeping::WinQuerySystemAtomTable() { return system_atom_table; }

std::uint32_t ClipboardBookkeeping::WinQueryAtomName(HATOMTBL table, ATOM atom, char* buffer, std::uint32_t size) {
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = '\0';
    if (table != system_atom_table || atom == 0) return 0;
    auto it = atoms_.find(atom);
    // Formats with fixed numbers are integer atoms, named by their number.
    const std::string name = it != atoms_.end() ? it->second : (atom < 0xC000 ? "#" + std::to_string(atom) : "");
    // The name is cut to fit, and the length returned is that of the cut text: "#12" in a buffer
    // of 3 becomes "#1" and gives 2.
    copy_bounded(name, buffer, size);
    return static_cast<std::uint32_t>(std::strlen(buffer));
}

// ---- Metafiles ----

HMF ClipboardBookkeeping::new_metafile(std::vector<std::uint8_t> bytes) {
    const HMF hmf = next_metafile_++;
    metafiles_[hmf] = std::move(bytes);
    return hmf;
}

void ClipboardBookkeeping::replace_metafile(HMF metafile, std::vector<std::uint8_t> bytes) {
    metafiles_[metafile] = std::move(bytes);
}

HMF ClipboardBookkeeping::GpiCopyMetaFile(HMF metafile) {
    auto it = metafiles_.find(metafile);
    return it == metafiles_.end() ? 0 : new_metafile(it->second);
}

BOOL ClipboardBookkeeping::GpiSaveMetaFile(HMF metafile, const char* file_name) {
    auto it = metafiles_.find(metafile);
    if (it == metafiles_.end() || file_name == nullptr) return FALSE;
    // Saving uses up the handle: the entry is erased before the file is written, so the metafile
    // is gone even when create_file fails.
    const std::vector<std::uint8_t> bytes = std::move(it->second);
    metafiles_.erase(it);
    return files_.create_file(file_name, bytes) == NO_ERROR ? TRUE : FALSE;
}

BOOL ClipboardBookkeeping::GpiDeleteMetaFile(HMF metafile) { return metafiles_.erase(metafile) != 0 ? TRUE : FALSE; }

}  // namespace gathra

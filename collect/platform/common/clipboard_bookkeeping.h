// What every desktop's clipboard keeps the same way: the system atom table
// of registered format names, the formats on offer while the clipboard is
// open, and the metafiles, which are byte strings here. A desktop derives
// from it and fills formats_ when the clipboard is opened.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "collect/platform/clipboard.h"
#include "collect/platform/files.h"

namespace gathra {

class ClipboardBookkeeping : public pm::Clipboard {
public:
    // Metafiles are saved through `files`.
    explicit ClipboardBookkeeping(pm::Files& files) : files_(files) {}

    pm::ATOM WinEnumClipbrdFmts(pm::ATOM previous) override;
    pm::HATOMTBL WinQuerySystemAtomTable() override;
    std::uint32_t WinQueryAtomName(pm::HATOMTBL table, pm::ATOM atom, char* buffer, std::uint32_t size) override;
    pm::HMF GpiCopyMetaFile(pm::HMF metafile) override;
    pm::BOOL GpiSaveMetaFile(pm::HMF metafile, const char* file_name) override;
    pm::BOOL GpiDeleteMetaFile(pm::HMF metafile) override;

    // How many metafiles exist now.
    std::size_t metafile_count() const { return metafiles_.size(); }

protected:
    pm::ATOM register_atom(const std::string& name);

    pm::HMF new_metafile(std::vector<std::uint8_t> bytes);
    void replace_metafile(pm::HMF metafile, std::vector<std::uint8_t> bytes);
    void drop_metafile(pm::HMF metafile) { metafiles_.erase(metafile); }

    bool open_ = false;
    std::vector<pm::ATOM> formats_;  // on offer, in the owner's order

private:
    pm::Files& files_;
    std::map<pm::ATOM, std::string> atoms_;
    pm::ATOM next_atom_ = 0xC000;
    std::map<pm::HMF, std::vector<std::uint8_t>> metafiles_;
    pm::HMF next_metafile_ = 0x100;
};

}  // namespace gathra

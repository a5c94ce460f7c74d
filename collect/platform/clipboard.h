// The clipboard and the system atom table, a part of GATHRA's platform: the
// formats on offer, their registered names, and the clipboard's metafile,
// which the dialog copies and saves as a file.
//
// What every implementation must give:
//   - WinQueryClipbrdData(CF_METAFILE) gives a metafile handle or 0, valid
//     until the clipboard is closed; WinEnumClipbrdFmts walks the formats
//     from 0; WinQueryAtomName gives the registered name of a format.
//   - GpiCopyMetaFile makes a metafile of the caller's, which outlives the
//     clipboard; GpiSaveMetaFile writes it to a new file (never replacing
//     one) and consumes it either way; GpiDeleteMetaFile releases it.
#pragma once

#include <cstdint>

#include "collect/platform/pm_types.h"

namespace gathra::pm {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual BOOL WinOpenClipbrd() = 0;
    virtual BOOL WinCloseClipbrd() = 0;
    virtual std::uintptr_t WinQueryClipbrdData(ATOM format) = 0;
    virtual ATOM WinEnumClipbrdFmts(ATOM previous) = 0;
    virtual HATOMTBL WinQuerySystemAtomTable() = 0;
    virtual std::uint32_t WinQueryAtomName(HATOMTBL table, ATOM atom, char* buffer, std::uint32_t size) = 0;

    virtual HMF GpiCopyMetaFile(HMF metafile) = 0;
    virtual BOOL GpiSaveMetaFile(HMF metafile, const char* file_name) = 0;
    virtual BOOL GpiDeleteMetaFile(HMF metafile) = 0;
};

}  // namespace gathra::pm

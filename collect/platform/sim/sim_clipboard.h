// The simulated desktop's clipboard: contents the driver puts there, in
// order; a metafile is an opaque byte string. While busy it cannot be
// opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collect/platform/common/clipboard_bookkeeping.h"

namespace gathra {

struct SimClipboardContent {
    std::optional<std::vector<std::uint8_t>> metafile;
    std::vector<std::string> formats;  // registered format names, in order
};

class SimClipboard : public ClipboardBookkeeping {
public:
    using ClipboardBookkeeping::ClipboardBookkeeping;

    pm::BOOL WinOpenClipbrd() override;
    pm::BOOL WinCloseClipbrd() override;
    std::uintptr_t WinQueryClipbrdData(pm::ATOM format) override;

    void clear();
    void set(const SimClipboardContent& content);
    void put_metafile(std::vector<std::uint8_t> bytes);
    void put_format(const std::string& name);
    void set_busy(bool busy) { busy_ = busy; }

private:
    bool busy_ = false;
    pm::HMF metafile_ = 0;  // the CF_METAFILE on offer; 0 for none
};

}  // namespace gathra

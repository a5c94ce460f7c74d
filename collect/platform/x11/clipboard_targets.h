// The X11 clipboard's targets as the presentation manager's clipboard
// formats.
//
// The CLIPBOARD selection's TARGETS list the forms its owner offers. Each
// becomes a format:
//   - the picture target is the metafile (CF_METAFILE): the first of
//     metafile_targets that is on offer, in that order of preference (a
//     second one on offer is a registered format of its own name);
//   - the text targets are the text (CF_TEXT);
//   - every other target is a registered format whose atom name is the
//     target's name, except "text/rtf", which is registered under the name
//     "Rich Text Format" as the target of that name is;
//   - the targets that describe the selection rather than offer a form
//     (TARGETS, TIMESTAMP, MULTIPLE, SAVE_TARGETS, DELETE, ...) are none.
// Each format is listed once, where its first target stands.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collect/platform/pm_types.h"

namespace gathra {

inline constexpr std::array<std::string_view, 2> metafile_targets{"image/x-os2-metafile", "image/svg+xml"};

struct ClipboardFormat {
    pm::ATOM fixed;      // CF_METAFILE or CF_TEXT; 0 for a registered format
    std::string name;    // the registered name (registered formats only)
    std::string target;  // the target to ask the owner for
};

std::vector<ClipboardFormat> clipboard_formats(std::span<const std::string> targets);

}  // namespace gathra

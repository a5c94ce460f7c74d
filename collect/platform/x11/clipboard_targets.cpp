/*
 * Sorts the target names a selection owner offers into formats, in one pass that keeps the owner's
 * order. The picture target is settled before that pass, since which metafile target becomes
 * CF_METAFILE depends on the whole list. The tables below decide the rest, and a name found in
 * none of them becomes a registered format.
 */
#include "collect/platform/x11/clipboard_targets.h"

#include <algorithm>

#include "collect/library_texts.h"

namespace gathra {
namespace {

constexpr std::array<std::string_view, 8> selection_targets{
    "TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE", "INSERT_PROPERTY", "INSERT_SELECTION", "LENGTH"};

constexpr std::array<std::string_view, 6> text_targets{"UTF8_STRING",   "STRING",     "TEXT",
                                                       "COMPOUND_TEXT", "text/plain", "text/plain;charset=utf-8"};

// Targets registered under another name than their own.
struct Alias {
    std::string_view target;
    std::string_view name;
};
constexpr std::array<Alias, 1> aliases{{{"text/rtf", rich_text_format}}};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

std::vector<ClipboardFormat> clipboard_formats(std::span<const std::string> targets) {
    // The preferred picture target on offer.
    std::string picture;
    // The outer loop follows the preference list, so the owner's order has no say: with
    // "image/svg+xml" offered before "image/x-os2-metafile", the latter still wins.
    for (std::string_view candidate : metafile_targets) {
        if (std::find(targets.begin(), targets.end(), candidate) != targets.end()) {
            picture = candidate;
            break;
        }
    }

    std::vector<ClipboardFormat> formats;
    // The target takes no part in the comparison: "UTF8_STRING" and then "STRING" both give
    // CF_TEXT with an empty name, so only the first is kept and "UTF8_STRING" is what the owner is
    // asked for.
    const auto listed = [&](pm::ATOM fixed, const std::string& name) {
        return std::any_of(formats.begin(), formats.end(),
                           [&](const ClipboardFormat& f) { return f.fixed == fixed && f.name == name; });
    };
    for (const std::string& target : targets) {
        if (among(selection_targets, target)) continue;
        ClipboardFormat format{0, {}, target};
        if (among(metafile_targets, target)) {
            if (target == picture)
                format.fixed = pm::CF_METAFILE;
            else
                format.name = target;
        } else if (among(text_targets, target)) {
            format.fixed = pm::CF_TEXT;
        } else {
            format.name = target;
            for (const Alias& alias : aliases)
                if (alias.target == target) format.name = alias.name;
        }
        if (!listed(format.fixed, format.name)) formats.push_back(std::move(format));
    }
    return formats;
}

}  // namespace gathra

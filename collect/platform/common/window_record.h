// What a desktop knows of each window it keeps: the presentation manager's
// view of a window (its id, text, style, window word, rectangle and place in
// the window tree) and, for a dialog, its procedure and how it ended. Each
// desktop's own window type adds what only it needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "collect/platform/pm_types.h"

namespace gathra {

struct WindowRecord {
    pm::HWND handle = 0;
    pm::HWND parent = 0;
    std::uint32_t id = 0;
    std::string text;  // system code page
    std::uint32_t style = 0;
    void* user = nullptr;  // the QWL_USER window word
    // Pixels, from the parent's bottom-left corner.
    std::int32_t x = 0, y = 0, cx = 0, cy = 0;
    bool visible = true;
    std::vector<pm::HWND> children;  // in creation order
    pm::HBITMAP bitmap = 0;          // static controls
    // Dialogs.
    pm::PFNWP procedure = nullptr;
    bool dismissed = false;
    std::uint32_t result = 0;
};

}  // namespace gathra

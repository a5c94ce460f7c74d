/*
 * Keeps the layouts of both dialogs as constant tables and finds them by id. Each template views
 * its control table through a span, so nothing is copied or built at run time, and what the two
 * functions hand out has static storage: callers never free it. The order of the controls carries
 * meaning, because a group runs from one WS_GROUP control to the next.
 */
#include "collect/resources/dialog_templates.h"

#include <array>

namespace gathra {
namespace {

using namespace pm;

constexpr std::uint32_t push_button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// No WS_GROUP here: with it each button would start a group of its own and no longer exclude the
// others.
constexpr std::uint32_t radio_button = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
constexpr std::uint32_t group_text = SS_TEXT | WS_GROUP | WS_VISIBLE;
constexpr std::uint32_t picture = SS_TEXT | WS_VISIBLE;  // becomes SS_BITMAP at initialisation

constexpr std::uint32_t dialog_frame_style = WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER;
constexpr std::uint32_t dialog_frame_flags = FCF_TITLEBAR | FCF_SYSMENU;

constexpr WindowClass button = WindowClass::button;
constexpr WindowClass stat = WindowClass::static_control;

// y counts from the bottom, so the first line of text has the largest, 36, and the lines step down
// by 8. The array size must follow the rows: a size too large compiles and leaves entries with id
// 0 and null text.
constexpr std::array<ControlTemplate, 6> collect_controls{{
    {1, button, push_button, 130, 26, 61, 14, "Copy to Scrivo"},
    {2, button, push_button, 130, 11, 61, 14, "Done"},
    {103, stat, group_text, 1, 36, 108, 8, "1.  Select the slide you want"},
    {104, stat, group_text, 1, 28, 108, 8, "    to include in your document"},
    {105, stat, group_text, 1, 20, 108, 8, "2.  Choose Copy to Scrivo"},
    {106, stat, group_text, 1, 12, 108, 8, "3.  Repeat these steps if desired"},
}};

// The three radio buttons must stay adjacent: they belong to the group text 169 starts, and text
// 115 ends it. Picture, button and label share a row, 18 units apart: 111, 108 and 115 lie at y
// 43, 43 and 41.
constexpr std::array<ControlTemplate, 18> handouts_controls{{
    {1, button, push_button, 197, 118, 64, 14, "OK"},
    {2, button, push_button, 197, 104, 64, 14, "Cancel"},
    {102, stat, group_text, 5, 120, 148, 10, "This macro prepares meeting handouts using"},
    {103, stat, group_text, 5, 112, 148, 10, "slides from your Pictor presentation."},
    {165, stat, group_text, 5, 102, 190, 10, "1. Open the presentation for which you want handouts."},
    {166, stat, group_text, 5, 92, 222, 10, "2. Make sure the presentation is in page sorter view"},
    {167, stat, group_text, 5, 82, 222, 10, "    (from the View menu, select Page Sorter)."},
    {168, stat, group_text, 5, 72, 256, 10, "3. Select the first page of your presentation."},
    {169, stat, group_text, 5, 62, 256, 10, "4. Select a layout for your handouts below and then select OK"},
    {108, button, radio_button, 67, 43, 10, 10, ""},
    {109, button, radio_button, 67, 25, 10, 10, ""},
    {110, button, radio_button, 67, 7, 10, 10, ""},
    {115, stat, group_text, 78, 41, 150, 10, "One per page (portrait)"},
    {116, stat, group_text, 78, 23, 150, 10, "Three per page (portrait)"},
    {117, stat, group_text, 78, 5, 150, 10, "Two per page (landscape)"},
    {111, stat, picture, 40, 43, 10, 10, ""},
    {112, stat, picture, 40, 25, 10, 10, ""},
    {113, stat, picture, 40, 7, 10, 10, ""},
}};

constexpr std::array<DialogTemplate, 2> templates{{
    {collect_dialog_id, "Collect & Copy", 12, 42, 196, 48, dialog_frame_style, dialog_frame_flags, "8.Helv", 0,
     collect_controls},
    {handouts_dialog_id, "Prepare Meeting Handouts", 35, 3, 263, 136, dialog_frame_style, dialog_frame_flags, "8.Helv",
     0, handouts_controls},
}};

}  // namespace

// A linear search is enough for two entries; an id other than 100 or 101 falls through to nullptr.
const DialogTemplate* find_dialog_template(std::uint16_t id) {
    for (const DialogTemplate& t : templates) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

std::span<const DialogTemplate> dialog_templates() { return templates; }

}  // namespace gathra

// GATHRA's dialog templates 100 ("Collect & Copy") and 101 ("Prepare
// Meeting Handouts") as data: the frame and every control with its id,
// class, style, position, size and text. Coordinates are dialog units from
// the bottom left of the dialog.
#pragma once

#include <cstdint>
#include <span>

#include "collect/platform/pm_types.h"

namespace gathra {

struct ControlTemplate {
    std::uint16_t id;
    pm::WindowClass window_class;
    std::uint32_t style;
    std::int16_t x;
    std::int16_t y;
    std::int16_t cx;
    std::int16_t cy;
    const char* text;  // "" for none
};

struct DialogTemplate {
    std::uint16_t id;
    const char* title;
    std::int16_t x;
    std::int16_t y;
    std::int16_t cx;
    std::int16_t cy;
    std::uint32_t frame_style;
    std::uint32_t frame_creation_flags;
    const char* font;          // presentation parameter of the frame
    std::uint16_t focus_item;  // 0: no initial focus item
    std::span<const ControlTemplate> controls;
};

inline constexpr std::uint16_t collect_dialog_id = 100;
inline constexpr std::uint16_t handouts_dialog_id = 101;

// The template with this id, or nullptr.
const DialogTemplate* find_dialog_template(std::uint16_t id);

// Every template, for listing and checking.
std::span<const DialogTemplate> dialog_templates();

}  // namespace gathra

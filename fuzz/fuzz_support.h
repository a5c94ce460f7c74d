// What the fuzz targets share: a quiet engine and the national settings
// chosen from an input byte.
#pragma once

#include <cstdint>

#include "base/instance.h"
#include "base/memory_block.h"
#include "kalven/kalven.h"

namespace fuzz {

inline void quiet(std::uint16_t, std::uint16_t, const char*, const char*, void*) {}

// One instance for the whole run, with messages silenced.
inline std::uint16_t engine_handle() {
    static std::uint16_t handle = [] {
        kalven_set_message_handler(quiet, nullptr);
        std::uint16_t h = 0;
        if (CE16CREATEINSTANCE(&h) != 0) __builtin_trap();
        return h;
    }();
    return handle;
}

inline kalven::Instance& engine_instance() {
    return *static_cast<kalven::Instance*>(kalven::block_address(engine_handle(), kalven::BlockUse::instance));
}

// Decimal point or comma, list separator comma, semicolon or full stop.
inline void choose_settings(kalven::Instance& in, std::uint8_t choice) {
    in.national.decimal = (choice & 1) ? ',' : '.';
    constexpr char separators[] = {',', ';', '.'};
    in.national.list_separator = separators[(choice >> 1) % 3];
}

// A sheet where every kind of cell lies beside every other: by column and
// row, empty, a number, a string, NA, ERR, a string longer than the engine
// takes, and a kind that is none.
inline void read_cell(void*, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
    static const char long_text[] =
        "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
        "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
        "0123456789012345678901234567890123456789";
    switch ((column + row) % 7) {
        case 1:
            out->kind = KALVEN_CELL_NUMBER;
            out->number = column * 1.5 - row;
            break;
        case 2:
            out->kind = KALVEN_CELL_STRING;
            out->text = "cell";
            break;
        case 3:
            out->kind = KALVEN_CELL_NA;
            break;
        case 4:
            out->kind = KALVEN_CELL_ERR;
            break;
        case 5:
            out->kind = KALVEN_CELL_STRING;
            out->text = long_text;
            break;
        case 6: {
            const unsigned none = 9;
            __builtin_memcpy(&out->kind, &none, sizeof none);
            break;
        }
        default:
            break;
    }
}

// The sheet above, or no cells at all.
inline void choose_cells(std::uint16_t handle, std::uint8_t choice) {
    kalven_set_cell_reader(handle, (choice & 8) ? read_cell : nullptr, nullptr);
}

inline bool is_internal_error(std::uint16_t code) {
    switch (code) {
        case 1:
        case 4:
        case 13:
        case 15:
        case 21:
        case 40:
        case 68:
        case 72:
            return true;
        default:
            return false;
    }
}

}  // namespace fuzz

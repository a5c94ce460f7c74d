// What the fuzz targets share: a quiet engine and the national settings
// chosen from an input byte.
#pragma once

#include <cstdint>

#include "engine/instance.h"
#include "engine/memory_block.h"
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

inline bool is_internal_error(std::uint16_t code) {
    switch (code) {
        case 1:
        case 4:
        case 13:
        case 15:
        case 21:
        case 40:
        case 68:
            return true;
        default:
            return false;
    }
}

}  // namespace fuzz

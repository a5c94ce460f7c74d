// The texts of the fatal-error and warning message boxes, held in each data
// block so the error number can be written behind the fixed part.
#pragma once

#include <cstdint>
#include <string_view>

namespace kalven {

inline constexpr std::string_view fatal_message_fixed_part =
    "ERROR:  A Cell Engine API function is about to return an error to its caller.  "
    "The internal error code is ";
inline constexpr std::string_view nonfatal_message_text =
    "ERROR:  A nonfatal Cell Engine error has occurred.  The application will continue executing.";
inline constexpr std::string_view message_caption = "Vireo Spreadsheet Cell Engine";

// Room behind the fixed part: five digits, the full stop and the terminator.
inline constexpr std::size_t error_number_room = 7;

struct ErrorMessages {
    std::uint16_t current_error;
    char message_text[fatal_message_fixed_part.size() + error_number_room];
    char nonfatal_text[nonfatal_message_text.size() + 1];
    char caption[message_caption.size() + 1];
    // True while one of the instance's messages is being delivered: the
    // host's message handler may call the instance back, and no other host
    // code that runs inside a call (the cell reader) may.
    bool delivering;
};

// The alarm types and message-box styles of the two kinds of message.
inline constexpr std::uint16_t alarm_note = 1;
inline constexpr std::uint16_t alarm_warning = 0;
inline constexpr std::uint16_t style_ok_critical = 0x40;
inline constexpr std::uint16_t style_ok_warning = 0x20;
inline constexpr std::uint16_t message_window_id = 100;

}  // namespace kalven

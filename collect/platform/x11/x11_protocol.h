// What GATHRA and a source application say to each other on the X11
// desktop, beyond the clipboard (collect/README.md, "The source
// application's side").
//
//   - Messages: a ClientMessage event of type GATHRA_WM_COMMAND, format 32,
//     sent to the source's top-level window. data.l[0] is the message
//     number (WM_COMMAND 0x0020, WM_DDE_TERMINATE 0x00A8), data.l[1] and
//     data.l[2] its first and second parameter, data.l[3] the window that
//     waits for the answer (0 when the message was posted), data.l[4] a
//     serial number.
//   - Answers: when data.l[3] is not 0, the source answers once it has
//     processed the message (for a copy command: once it owns the
//     clipboard with the new contents) with a ClientMessage of type
//     GATHRA_WM_RESULT, format 32, to that window: data.l[0] the serial
//     number, data.l[1] the message's result.
//   - The menu: the property GATHRA_MENU_DISABLED of the source's top-level
//     window, type CARDINAL, format 32, lists the ids of the menu items that
//     are disabled now; a missing property means none is.
#pragma once

#include <cstdint>

namespace gathra::x11_protocol {

inline constexpr char message_atom[] = "GATHRA_WM_COMMAND";
inline constexpr char result_atom[] = "GATHRA_WM_RESULT";
inline constexpr char menu_disabled_atom[] = "GATHRA_MENU_DISABLED";

// How long a sent message waits for its answer.
inline constexpr std::uint32_t answer_timeout_ms = 5000;

}  // namespace gathra::x11_protocol

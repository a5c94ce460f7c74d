// Active window and message box. There is no message box here: the text
// and the alarm sounded with it go to the installed message handler, or the
// text goes as one line to standard error.
#pragma once

#include <cstdint>

#include "kalven/kalven.h"

namespace kalven::platform {

std::uint32_t query_active_window();

// Modal: returns when the message has been delivered, with `alarm` sounded
// for it. A handler that throws has not delivered it: the text goes to
// standard error instead, and the exception no further.
void show_message_box(std::uint16_t alarm, std::uint32_t parent, std::uint32_t owner, const char* text,
                      const char* caption, std::uint16_t window_id, std::uint16_t style);

// Installs the handler and its context together, from any thread at any
// time; returns the previous handler. A message takes the pair installed
// when its delivery begins.
kalven_message_handler set_message_handler(kalven_message_handler handler, void* context);

}  // namespace kalven::platform

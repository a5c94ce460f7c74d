// Alarm, active window and message box. There is no message box here: the
// text goes to the installed message handler, or as one line to standard
// error.
#pragma once

#include <cstdint>

#include "kalven/kalven.h"

namespace kalven::platform {

void sound_alarm(std::uint16_t type);
std::uint32_t query_active_window();
// Modal: returns when the message has been delivered. A handler that throws
// has not delivered it: the text goes to standard error instead, and the
// exception no further.
void show_message_box(std::uint32_t parent, std::uint32_t owner, const char* text, const char* caption,
                      std::uint16_t window_id, std::uint16_t style);

kalven_message_handler set_message_handler(kalven_message_handler handler, void* context);

}  // namespace kalven::platform

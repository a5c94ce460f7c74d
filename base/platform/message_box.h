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
// standard error instead, and the exception no further. While messages are
// held (below) it is kept instead, and delivered when the hold ends.
void show_message_box(std::uint16_t alarm, std::uint32_t parent, std::uint32_t owner, const char* text,
                      const char* caption, std::uint16_t window_id, std::uint16_t style);

// A report of the profile reader ("FILE:LINE: PROBLEM"): a warning whose
// caption is "kalven", so that without a handler it is the line
// "kalven: FILE:LINE: PROBLEM" on standard error.
void show_report(const char* text);

// Installs the handler and its context together, from any thread at any
// time; returns the previous handler. A message takes the pair installed
// when its delivery begins.
kalven_message_handler set_message_handler(kalven_message_handler handler, void* context);

// Holding messages: the library's initialisation at load holds what it
// reports (the profile's problems), since no host has had a chance to
// install a handler yet. The first call into the library delivers what was
// held, in order, to the handler installed by then (else to standard
// error); later calls find nothing waiting at the cost of one atomic load.
// At unload, what still waits goes to standard error.
void hold_messages(bool hold);
void deliver_held_messages();
void write_held_messages();

}  // namespace kalven::platform

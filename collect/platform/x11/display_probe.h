// Whether an X server answers at a display, asked the way Xlib connects,
// without waiting longer than told: a server that accepts the connection
// and never answers would otherwise hold the toolkit's opening forever.
#pragma once

#include <string>

namespace gathra::x11 {

// Connects to the display `name` (DISPLAY's form: [[protocol/]host]:number
// [.screen]; a local display is tried at its abstract socket and then at
// /tmp/.X11-unix/Xnumber, another host over TCP at port 6000 + number) and
// sends the X11 connection setup without authorisation. Any reply counts,
// a refusal too: the server is there and answers. False when nothing
// answers within `timeout_ms` milliseconds or there is no such server. A
// name of another form is left to Xlib: true.
//
// With `held` given, the connection of a server that answered stays open
// and *held is its descriptor (else -1), for the caller to close once the
// toolkit has connected: an X server resets when its last client leaves,
// and a server whose only client was the probe would still be resetting
// when the toolkit connects, and refuse it.
bool x_server_answers(const std::string& name, int timeout_ms, int* held = nullptr);

}  // namespace gathra::x11

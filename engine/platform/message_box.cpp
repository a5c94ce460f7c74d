#include "engine/platform/message_box.h"

#include <cstdio>

namespace kalven::platform {
namespace {

struct MessageSink {
    kalven_message_handler handler;
    void* context;
    std::uint16_t pending_alarm;  // the alarm sounded for the next message
};

MessageSink& message_sink() {
    static MessageSink sink{};
    return sink;
}

}  // namespace

void sound_alarm(std::uint16_t type) { message_sink().pending_alarm = type; }

std::uint32_t query_active_window() { return 0; }  // no desktop: the desktop itself

void show_message_box(std::uint32_t, std::uint32_t, const char* text, const char* caption, std::uint16_t,
                      std::uint16_t style) {
    MessageSink& sink = message_sink();
    if (sink.handler) {
        // A failed message box changes no outcome: the request still returns
        // its own number. The message then goes where it goes without a
        // handler.
        try {
            sink.handler(sink.pending_alarm, style, text, caption, sink.context);
            return;
        } catch (...) {
        }
    }
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

kalven_message_handler set_message_handler(kalven_message_handler handler, void* context) {
    MessageSink& sink = message_sink();
    kalven_message_handler previous = sink.handler;
    sink.handler = handler;
    sink.context = context;
    return previous;
}

}  // namespace kalven::platform

#include "base/platform/message_box.h"

#include <cstdio>
#include <mutex>

namespace kalven::platform {
namespace {

// The installed handler with its context: library-wide, read and replaced
// as one pair under the lock. The handler is called outside it, so messages
// of several threads are delivered at once and a handler may install
// another.
struct MessageSink {
    kalven_message_handler handler;
    void* context;
};

constinit std::mutex sink_lock;
constinit MessageSink installed_sink{};

MessageSink current_sink() {
    const std::lock_guard<std::mutex> hold(sink_lock);
    return installed_sink;
}

}  // namespace

std::uint32_t query_active_window() { return 0; }  // no desktop: the desktop itself

void show_message_box(std::uint16_t alarm, std::uint32_t, std::uint32_t, const char* text, const char* caption,
                      std::uint16_t, std::uint16_t style) {
    const MessageSink sink = current_sink();
    if (sink.handler) {
        // A failed message box changes no outcome: the request still returns
        // its own number. The message then goes where it goes without a
        // handler.
        try {
            sink.handler(alarm, style, text, caption, sink.context);
            return;
        } catch (...) {
        }
    }
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

kalven_message_handler set_message_handler(kalven_message_handler handler, void* context) {
    const std::lock_guard<std::mutex> hold(sink_lock);
    const kalven_message_handler previous = installed_sink.handler;
    installed_sink = MessageSink{handler, context};
    return previous;
}

}  // namespace kalven::platform

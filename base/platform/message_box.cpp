#include "base/platform/message_box.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/error_messages.h"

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

constexpr const char* report_caption = "kalven";

// A message kept while messages are held.
struct HeldMessage {
    std::uint16_t alarm;
    std::uint16_t style;
    std::string text;
    std::string caption;
};

// `holding` is set while messages are held; what was held waits in the list
// (on the heap, made by the first message held, so that it is there at
// unload whatever the order in which the library's objects go) while
// `waiting` is set. Both are changed under the lock.
constinit std::atomic<bool> holding{false};
constinit std::atomic<bool> waiting{false};
constinit std::mutex held_lock;
constinit std::vector<HeldMessage>* held_list = nullptr;

// Keeps the message when messages are held; false when they are not (or it
// cannot be kept), and it is to be delivered now.
bool keep_while_held(std::uint16_t alarm, const char* text, const char* caption, std::uint16_t style) {
    if (!holding.load(std::memory_order_acquire)) return false;
    const std::lock_guard<std::mutex> hold(held_lock);
    if (!holding.load(std::memory_order_relaxed)) return false;
    try {
        if (held_list == nullptr) held_list = new std::vector<HeldMessage>;
        held_list->push_back(HeldMessage{alarm, style, text, caption});
        waiting.store(true, std::memory_order_release);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void write_line(const char* caption, const char* text) { std::fprintf(stderr, "%s: %s\n", caption, text); }

void deliver(std::uint16_t alarm, const char* text, const char* caption, std::uint16_t style) {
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
    write_line(caption, text);
}

// Gives what waits to `hand`, in order, once.
template <typename Hand>
void end_wait(Hand hand) {
    std::unique_ptr<std::vector<HeldMessage>> messages;
    {
        const std::lock_guard<std::mutex> hold(held_lock);
        messages.reset(std::exchange(held_list, nullptr));
        waiting.store(false, std::memory_order_release);
    }
    if (messages) {
        for (const HeldMessage& m : *messages) hand(m);
    }
}

}  // namespace

std::uint32_t query_active_window() { return 0; }  // no desktop: the desktop itself

void show_message_box(std::uint16_t alarm, std::uint32_t, std::uint32_t, const char* text, const char* caption,
                      std::uint16_t, std::uint16_t style) {
    if (keep_while_held(alarm, text, caption, style)) return;
    deliver(alarm, text, caption, style);
}

void show_report(const char* text) {
    show_message_box(alarm_warning, 0, 0, text, report_caption, message_window_id, style_ok_warning);
}

kalven_message_handler set_message_handler(kalven_message_handler handler, void* context) {
    const std::lock_guard<std::mutex> hold(sink_lock);
    const kalven_message_handler previous = installed_sink.handler;
    installed_sink = MessageSink{handler, context};
    return previous;
}

void hold_messages(bool hold) {
    const std::lock_guard<std::mutex> lock(held_lock);
    holding.store(hold, std::memory_order_release);
}

void deliver_held_messages() {
    if (!waiting.load(std::memory_order_acquire)) return;
    end_wait([](const HeldMessage& m) { deliver(m.alarm, m.text.c_str(), m.caption.c_str(), m.style); });
}

void write_held_messages() {
    end_wait([](const HeldMessage& m) { write_line(m.caption.c_str(), m.text.c_str()); });
}

}  // namespace kalven::platform

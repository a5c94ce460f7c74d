/*
 * Routes the engine's messages through one handler for the process and a pointer per thread to the
 * string collecting them. Scopes of KeptMessages may nest, each restoring the pointer it found, so
 * they must end in reverse order.
 */
#include "engine_messages.h"

#include <cstdio>
#include <mutex>

#include "kalven/kalven.h"

namespace kalven_command {
namespace {

thread_local std::string* request_messages = nullptr;

void keep_message(std::uint16_t, std::uint16_t, const char* text, const char* caption, void*) {
    if (request_messages == nullptr) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return;
    }
    *request_messages += caption;
    *request_messages += ": ";
    *request_messages += text;
    *request_messages += '\n';
}

}  // namespace

void keep_engine_messages() {
    static std::once_flag installed;
    std::call_once(installed, [] { kalven_set_message_handler(keep_message, nullptr); });
}

// Only the address is kept: the string must outlive this object.
KeptMessages::KeptMessages(std::string& messages) : outer_(request_messages) { request_messages = &messages; }

KeptMessages::~KeptMessages() { request_messages = outer_; }

}  // namespace kalven_command

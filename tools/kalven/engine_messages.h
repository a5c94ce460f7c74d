// The engine's messages (a fatal error's text) kept with the request that
// caused them, so that they are written in order with that request's line,
// whichever thread evaluates it.
#pragma once

#include <string>

namespace kalven_command {

// Installs the message handler, once for the process: a message of a
// request that keeps its messages goes to that request, any other to
// standard error, as the library's own default does.
void keep_engine_messages();

// While it lives, the messages of the calls this thread makes are appended
// to `messages`, one line each.
class KeptMessages {
public:
    explicit KeptMessages(std::string& messages);
    ~KeptMessages();
    KeptMessages(const KeptMessages&) = delete;
    KeptMessages& operator=(const KeptMessages&) = delete;

private:
    std::string* outer_;
};

}  // namespace kalven_command

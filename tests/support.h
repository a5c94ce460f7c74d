// Helpers shared by the engine's tests.
#pragma once

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/instance.h"
#include "evaluator/stack.h"
#include "kalven/kalven.h"

namespace kalven::testing {

// A data block of its own for tests that work on the stack directly, with
// an empty stack and an empty string area of its own (the same area from
// test to test, as an instance keeps its area from request to request).
inline Instance& fresh_instance() {
    static Instance in;
    const StringArea area = in.evaluation.string_area;
    in = initial_data_block();
    in.evaluation.string_area = area;
    reset_stack(in);
    return in;
}

inline std::uint64_t bits_of(double d) {
    std::uint64_t b;
    static_assert(sizeof b == sizeof d);
    __builtin_memcpy(&b, &d, sizeof b);
    return b;
}

inline StackValue value_of(double d) { return unpack(bits_of(d)); }

// Captures the engine's messages while it lives.
class MessageCapture {
public:
    MessageCapture() { previous_ = kalven_set_message_handler(&MessageCapture::receive, this); }
    ~MessageCapture() { kalven_set_message_handler(previous_, nullptr); }
    int count = 0;
    std::uint16_t alarm = 0xFFFF;
    std::uint16_t style = 0;
    std::string text;
    std::string caption;

private:
    static void receive(std::uint16_t alarm, std::uint16_t style, const char* text, const char* caption, void* self) {
        auto* c = static_cast<MessageCapture*>(self);
        ++c->count;
        c->alarm = alarm;
        c->style = style;
        c->text = text;
        c->caption = caption;
    }
    kalven_message_handler previous_;
};

// An INI profile file named by KALVEN_PROFILE while it lives.
class ProfileFile {
public:
    explicit ProfileFile(const std::string& contents) {
        char name[] = "/tmp/kalven-profile-XXXXXX";
        const int fd = mkstemp(name);
        path_ = name;
        FILE* f = fdopen(fd, "w");
        std::fwrite(contents.data(), 1, contents.size(), f);
        std::fclose(f);
        const char* old = std::getenv("KALVEN_PROFILE");
        had_old_ = old != nullptr;
        if (had_old_) old_ = old;
        setenv("KALVEN_PROFILE", path_.c_str(), 1);
    }
    ~ProfileFile() {
        std::remove(path_.c_str());
        if (had_old_)
            setenv("KALVEN_PROFILE", old_.c_str(), 1);
        else
            unsetenv("KALVEN_PROFILE");
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string old_;
    bool had_old_ = false;
};

// An engine instance for the life of a test.
class Engine {
public:
    Engine() { created = CE16CREATEINSTANCE(&handle); }
    ~Engine() { CE16DESTROYINSTANCE(handle); }
    // The result text, or "#<code>" for a failure.
    std::string calc(const std::string& formula) {
        std::string text = formula;
        char result[KALVEN_RESULT_SIZE];
        const std::uint16_t code = CE16CALCNOW(handle, text.data(), result);
        return code == 0 ? std::string(result) : "#" + std::to_string(code);
    }
    void reread_settings() { CEHANDLEWM_WININICHANGE(handle, "INTL"); }
    std::uint16_t handle = 0;
    std::uint16_t created = 0xFFFF;
};

// The engine's text of each line of the benchmark corpus at `path` (its
// first column).
inline std::vector<std::string> corpus_formulas(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> formulas;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) formulas.push_back(line.substr(0, line.find('\t')));
    }
    return formulas;
}

// Bytes as upper-case hex pairs separated by blanks: "05 02 00 03".
inline std::string hex(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    char pair[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", bytes[i]);
        out += pair;
    }
    return out;
}

}  // namespace kalven::testing

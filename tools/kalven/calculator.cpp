#include "calculator.h"

#include <cstdio>
#include <mutex>

namespace kalven_command {
namespace {

// The engine reports a fatal error as a message before its entry point
// returns. The handler keeps it with the request that is running on this
// thread, so that it is written in order with that request's line; outside
// any request it goes to standard error, as the library's own default does.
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

class KeptMessages {
public:
    explicit KeptMessages(std::string& messages) { request_messages = &messages; }
    ~KeptMessages() { request_messages = nullptr; }
    KeptMessages(const KeptMessages&) = delete;
    KeptMessages& operator=(const KeptMessages&) = delete;
};

std::string hex_bytes(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    out.reserve(n * 3);
    constexpr char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < n; ++i) {
        if (i != 0) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

// The engine takes zero-terminated texts: a NUL byte would silently end one.
bool holds_nul(std::string_view text, Calculator::Outcome& outcome) {
    const std::size_t at = text.find('\0');
    if (at == std::string_view::npos) return false;
    outcome = Calculator::not_a_formula(at, "contains a NUL byte");
    return true;
}

}  // namespace

Calculator::Calculator() {
    static std::once_flag installed;
    std::call_once(installed, [] { kalven_set_message_handler(keep_message, nullptr); });
    creation_code_ = CE16CREATEINSTANCE(&handle_);
}

Calculator::~Calculator() {
    if (creation_code_ == KALVEN_OK) CE16DESTROYINSTANCE(handle_);
}

struct kalven_settings Calculator::settings() const {
    struct kalven_settings s {};
    kalven_settings(handle_, &s);
    return s;
}

void Calculator::apply_settings(const struct kalven_settings& settings) { kalven_set_settings(handle_, &settings); }

void Calculator::read_profile(const char* path) { kalven_read_profile(handle_, path); }

void Calculator::use_cells(const Sheet* sheet) {
    cells_ = sheet;
    kalven_set_cell_reader(handle_, sheet != nullptr ? Sheet::read : nullptr, const_cast<Sheet*>(sheet));
}

Calculator::Outcome Calculator::not_a_formula(std::size_t offset, std::string reason) {
    Outcome outcome;
    outcome.code = KALVEN_NOT_A_FORMULA;
    outcome.offset = offset;
    outcome.reason = std::move(reason);
    return outcome;
}

void Calculator::diagnose(const std::string& text, Outcome& outcome) {
    if (outcome.code != KALVEN_NOT_A_FORMULA) {
        outcome.reason = kalven_result_text(outcome.code);
        // An internal error met while compiling has the place of the token
        // being read; one met while evaluating has none. The engine's
        // message was kept with the request already: the second is dropped.
        std::string again;
        kalven_diagnosis d{};
        KeptMessages kept(again);
        if (kalven_diagnose(handle_, text.c_str(), &d) == outcome.code) outcome.offset = d.offset;
        return;
    }
    // Compiling again only for the reason: the text compiles the same way
    // and, not compiling, never reaches a fatal error.
    kalven_diagnosis d{};
    if (kalven_diagnose(handle_, text.c_str(), &d) == KALVEN_NOT_A_FORMULA) {
        outcome.offset = d.offset;
        outcome.reason = d.reason;
    } else {
        outcome.reason = kalven_result_text(outcome.code);
    }
}

Calculator::Outcome Calculator::evaluate(std::string_view text) {
    Outcome outcome;
    if (holds_nul(text, outcome)) return outcome;
    const std::string formula(text);
    kalven_value value;
    {
        KeptMessages kept(outcome.messages);
        outcome.code = kalven_evaluate(handle_, formula.c_str(), &value);
    }
    if (!outcome.ok()) {
        diagnose(formula, outcome);
        return outcome;
    }
    outcome.kind = value.kind;
    outcome.number = value.number;
    outcome.text = value.text;
    return outcome;
}

Calculator::Outcome Calculator::bytecode(std::string_view text) {
    Outcome outcome;
    if (holds_nul(text, outcome)) return outcome;
    const std::string formula(text);
    std::uint8_t bytes[KALVEN_BYTECODE_SIZE];
    std::size_t length = 0;
    {
        KeptMessages kept(outcome.messages);
        outcome.code = kalven_bytecode(handle_, formula.c_str(), bytes, sizeof bytes, &length);
    }
    if (!outcome.ok()) {
        diagnose(formula, outcome);
        return outcome;
    }
    outcome.text = hex_bytes(bytes, length);
    return outcome;
}

}  // namespace kalven_command

#include "formula_line.h"

#include <vector>

#include "engine_messages.h"

namespace kalven_command {
namespace {

std::string hex_bytes(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    constexpr char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

// Where compiling met an internal error: the place of the token being read;
// none when it was met while evaluating. The engine's message was kept with
// the request already: the second is dropped.
std::optional<std::size_t> internal_error_offset(const kalven::Engine& engine, std::string_view text,
                                                 std::uint16_t code) {
    std::string again;
    const KeptMessages dropped(again);
    kalven_diagnosis d{};
    const std::string terminated(text);
    if (kalven_diagnose(engine.handle(), terminated.c_str(), &d) == code) return d.offset;
    return std::nullopt;
}

// A text of the engine's code page through the engine. A text that does
// not compile is diagnosed by the wrapper: it compiles the same way again
// and, not compiling, never reaches a fatal error.
void request(const kalven::Engine& engine, std::string_view text, Action action, Outcome& outcome) {
    kalven::Outcome o = [&] {
        const KeptMessages kept(outcome.messages);
        return action == Action::bytecode ? engine.try_bytecode(text) : engine.try_evaluate(text);
    }();
    outcome.code = o.code;
    outcome.reason = std::move(o.reason);
    if (o.ok()) {
        outcome.kind = o.value.kind;
        outcome.number = o.value.number;
        outcome.text = action == Action::bytecode ? hex_bytes(o.bytecode) : std::move(o.value.text);
    } else if (o.code == KALVEN_NOT_A_FORMULA) {
        outcome.offset = o.offset;
    } else {
        outcome.offset = internal_error_offset(engine, text, o.code);
    }
}

}  // namespace

Outcome Outcome::not_a_formula(std::size_t offset, std::string reason) {
    Outcome outcome;
    outcome.code = KALVEN_NOT_A_FORMULA;
    outcome.offset = offset;
    outcome.reason = std::move(reason);
    return outcome;
}

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

LineResult run_line(const kalven::Engine& engine, TextMode mode, std::string_view text, Action action) {
    LineResult result;
    if (is_blank(text)) {
        result.blank = true;
        return result;
    }
    const UserText user(engine, mode);
    std::string converted;
    std::string_view engine_text = text;  // ASCII, or native: the same bytes
    if (user.converts() && !kalven::text::is_ascii(text)) {
        UserText::Problem problem;
        if (!user.to_engine(text, converted, problem)) {
            result.outcome = Outcome::not_a_formula(problem.offset, problem.reason);
            return result;
        }
        engine_text = converted;
    }
    // The code page has one byte per character: the engine's offsets count
    // the user's characters.
    request(engine, engine_text, action, result.outcome);
    if (result.outcome.ok()) result.text = user.to_user(result.outcome.text, result.undefined);
    return result;
}

Status line_status(const LineResult& result) {
    if (result.ok()) return Status::ok;
    return result.outcome.code == KALVEN_NOT_A_FORMULA ? Status::formula_failed : Status::internal_error;
}

}  // namespace kalven_command

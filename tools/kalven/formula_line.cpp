#include "formula_line.h"

#include <algorithm>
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
// and, not compiling, never reaches a fatal error; its hint (in the code
// page) goes to `hint`, unless that is null.
void request(const kalven::Engine& engine, std::string_view text, Action action, Outcome& outcome, std::string* hint,
             kalven::Formula* compiled) {
    if (action == Action::compile) {
        const KeptMessages kept(outcome.messages);
        try {
            *compiled = engine.compile(text);
            outcome.code = KALVEN_OK;
        } catch (const kalven::CompileError& e) {
            outcome.code = KALVEN_NOT_A_FORMULA;
            outcome.offset = e.offset();
            outcome.reason = e.reason();
            if (hint != nullptr) *hint = e.hint();
        } catch (const kalven::EngineError& e) {
            outcome.code = e.code();
            outcome.reason = e.text();
            outcome.offset = internal_error_offset(engine, text, e.code());
        }
        return;
    }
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
        if (hint != nullptr) {
            const KeptMessages kept(outcome.messages);
            *hint = engine.hint(text).value_or(std::string());
        }
    } else {
        outcome.offset = internal_error_offset(engine, text, o.code);
    }
}

// More characters than the engine reads of a text (a "+" and 242
// characters): a cut line is given on this far.
constexpr std::size_t cut_line_characters = 300;

}  // namespace

Outcome Outcome::not_a_formula(std::size_t offset, std::string reason) {
    Outcome outcome;
    outcome.code = KALVEN_NOT_A_FORMULA;
    outcome.offset = offset;
    outcome.reason = std::move(reason);
    return outcome;
}

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

LineResult run_line(const kalven::Engine& engine, TextMode mode, std::string_view text, Action action, bool cut,
                    kalven::Formula* compiled) {
    LineResult result;
    if (is_blank(text) && !cut) {
        result.blank = true;
        return result;
    }
    // Blanks are one byte and one character each.
    const std::size_t lead = std::min(text.find_first_not_of(" \t"), text.size());
    std::string_view formula = text.substr(lead);
    const UserText user(engine, mode);
    if (cut) {
        formula = formula.substr(0, user.byte_offset(formula, cut_line_characters));
        if (user.characters(formula) < cut_line_characters) {
            result.outcome = Outcome::not_a_formula(lead + user.characters(formula), "formula too long");
            return result;
        }
    } else {
        formula = formula.substr(0, formula.find_last_not_of(" \t") + 1);
    }
    std::string converted;
    std::string_view engine_text = formula;  // ASCII, or native: the same bytes
    if (user.converts() && !kalven::text::is_ascii(formula)) {
        UserText::Problem problem;
        if (!user.to_engine(formula, converted, problem)) {
            result.outcome = Outcome::not_a_formula(lead + problem.offset, problem.reason);
            return result;
        }
        engine_text = converted;
    }
    // The code page has one byte per character: the engine's offsets count
    // the user's characters.
    // The engine hints at no text longer than 1024 characters, which a cut
    // line always is.
    std::string hint;
    request(engine, engine_text, action, result.outcome, cut ? nullptr : &hint, compiled);
    if (result.outcome.offset) *result.outcome.offset += lead;
    if (result.outcome.ok()) result.text = user.to_user(result.outcome.text, result.undefined);
    if (!hint.empty()) {
        std::string undefined;
        result.hint = user.to_user(hint, undefined);
    }
    return result;
}

Status line_status(const LineResult& result) {
    if (result.ok()) return Status::ok;
    return result.outcome.code == KALVEN_NOT_A_FORMULA ? Status::formula_failed : Status::internal_error;
}

}  // namespace kalven_command

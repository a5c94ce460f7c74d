// kalven.hpp - a small header-only C++17 wrapper over the C interface of
// kalven.h. It adds no behaviour: every result is the C entry points'.
//
//     kalven::Engine engine;
//     kalven::Value v = engine.evaluate("@SUM(2,3)*1.5");   // throws on failure
//     if (v.is_number()) std::cout << v.number << '\n';    // 7.5
//     std::cout << v.text << '\n';                          // 7.5, the result text
//
//     kalven::Result r = engine.calc("abc");                // no exceptions: codes
//     if (!r) std::cerr << "code " << r.code << '\n';       // 19
//
// evaluate, check and bytecode throw kalven::CompileError (with the offset
// and reason of kalven_diagnose) for a text that does not compile, and
// kalven::EngineError (with the result code and its text) for any other
// failure; both derive from kalven::Error. calc and settings_changed return
// codes and never throw for the engine's own failures. A failed creation
// leaves an engine that is false and answers every call with 70
// (KALVEN_NO_INSTANCE). The wrapper never writes the caller's text. Threads
// as in kalven.h: engines are independent and may be used on any threads at
// once; the calls of several threads on one engine take turns.
#ifndef KALVEN_KALVEN_HPP
#define KALVEN_KALVEN_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kalven/kalven.h"

namespace kalven {

// The result codes of the entry points.
inline constexpr std::uint16_t result_ok = KALVEN_OK;
inline constexpr std::uint16_t result_not_a_formula = KALVEN_NOT_A_FORMULA;
inline constexpr std::uint16_t result_no_instance = KALVEN_NO_INSTANCE;

// The short text of a result code (kalven_result_text).
inline std::string_view result_text(std::uint16_t code) { return kalven_result_text(code); }

// The version of the library that is loaded (kalven_version).
inline std::string_view version() { return kalven_version(); }

// What calc gives: a code and, on success, the result text.
struct Result {
    std::uint16_t code = result_no_instance;  // 0 on success
    std::string text;                         // the result text on success

    bool ok() const { return code == result_ok; }
    explicit operator bool() const { return ok(); }
};

// The kind of a formula's value.
enum class Kind { number = KALVEN_NUMBER, string = KALVEN_STRING, na = KALVEN_NA, err = KALVEN_ERR };

// A formula's value: its kind, the number for a number, and the result text
// exactly as CE16CALCNOW writes it (for a string, the string itself).
struct Value {
    Kind kind = Kind::err;
    double number = 0;
    std::string text;

    bool is_number() const { return kind == Kind::number; }
    bool is_string() const { return kind == Kind::string; }
    bool is_na() const { return kind == Kind::na; }
    bool is_err() const { return kind == Kind::err; }
};

// An instance's settings (see struct kalven_settings).
using Settings = struct kalven_settings;

// One @function of the function list.
struct Function {
    std::string_view name;         // "@PMT(", "@PI"
    std::string_view signature;    // may be empty
    std::string_view description;  // may be empty
};

// Every exception the wrapper throws.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text does not compile: where it stopped being a formula and why.
class CompileError : public Error {
public:
    CompileError(std::size_t offset, std::string reason)
        : Error("column " + std::to_string(offset + 1) + ": " + reason), offset_(offset), reason_(std::move(reason)) {}
    // Byte offset in the text as given (a leading "+" counts).
    std::size_t offset() const noexcept { return offset_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::size_t offset_;
    std::string reason_;
};

// Any other failure: no instance, an internal error, an unusable argument.
class EngineError : public Error {
public:
    explicit EngineError(std::uint16_t code) : Error(kalven_result_text(code)), code_(code) {}
    std::uint16_t code() const noexcept { return code_; }
    // The code's text, kalven_result_text(code).
    std::string_view text() const noexcept { return kalven_result_text(code_); }

private:
    std::uint16_t code_;
};

// The function list (kalven_function_count, kalven_function_info).
inline std::vector<Function> functions() {
    std::vector<Function> list;
    const std::size_t count = kalven_function_count();
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const kalven_function* f = kalven_function_info(i);
        list.push_back(Function{f->name, f->signature, f->description});
    }
    return list;
}

class Engine {
public:
    // Creates an instance; check with operator bool or creation_code().
    Engine() noexcept : code_(CE16CREATEINSTANCE(&handle_)) {}
    ~Engine() { release(); }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    Engine(Engine&& other) noexcept
        : handle_(std::exchange(other.handle_, 0)), code_(std::exchange(other.code_, result_no_instance)) {}
    Engine& operator=(Engine&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::exchange(other.handle_, 0);
            code_ = std::exchange(other.code_, result_no_instance);
        }
        return *this;
    }

    explicit operator bool() const noexcept { return code_ == result_ok; }
    // 0 when the instance was created, else the creation's result code.
    std::uint16_t creation_code() const noexcept { return code_; }
    // The instance handle of the C interface (0 when there is none).
    std::uint16_t handle() const noexcept { return code_ == result_ok ? handle_ : 0; }

    // Evaluates one formula text with CE16CALCNOW on a copy, which the
    // engine upper-cases.
    Result calc(std::string_view formula) const {
        Result r;
        if (code_ != result_ok) return r;
        char result[KALVEN_RESULT_SIZE];
        std::array<char, KALVEN_RESULT_SIZE + 2> small;
        if (formula.size() < small.size()) {
            std::memcpy(small.data(), formula.data(), formula.size());
            small[formula.size()] = '\0';
            r.code = CE16CALCNOW(handle_, small.data(), result);
        } else {
            std::string copy(formula);
            r.code = CE16CALCNOW(handle_, copy.data(), result);
        }
        if (r.code == result_ok) r.text = result;
        return r;
    }

    // Evaluates one formula text to its value (kalven_evaluate). Throws
    // CompileError when it does not compile, a NUL byte in the text
    // included, and EngineError for any other failure.
    Value evaluate(std::string_view formula) const {
        kalven_value value;
        const std::uint16_t code =
            run(formula, [&](const char* text) { return kalven_evaluate(handle_, text, &value); });
        if (code != result_ok) throw_failure(formula, code);
        return Value{static_cast<Kind>(value.kind), value.number, value.text};
    }

    // Compiles one formula text without evaluating it (kalven_diagnose);
    // throws as evaluate.
    void check(std::string_view formula) const {
        kalven_diagnosis diagnosis;
        const std::uint16_t code =
            run(formula, [&](const char* text) { return kalven_diagnose(handle_, text, &diagnosis); });
        if (code == result_not_a_formula) throw CompileError(diagnosis.offset, diagnosis.reason);
        if (code != result_ok) throw EngineError(code);
    }

    // The formula's bytecode (kalven_bytecode); throws as evaluate.
    std::vector<std::uint8_t> bytecode(std::string_view formula) const {
        std::vector<std::uint8_t> bytes(KALVEN_BYTECODE_SIZE);
        std::size_t length = 0;
        const std::uint16_t code = run(formula, [&](const char* text) {
            return kalven_bytecode(handle_, text, bytes.data(), bytes.size(), &length);
        });
        if (code != result_ok) throw_failure(formula, code);
        bytes.resize(length);
        return bytes;
    }

    // The instance's settings; throws EngineError when there is no instance.
    Settings settings() const {
        Settings s{};
        if (const std::uint16_t code = kalven_settings(handle(), &s); code != result_ok) throw EngineError(code);
        return s;
    }
    // Gives the instance these settings; throws EngineError when they are
    // unusable (code 19) or there is no instance.
    void set_settings(const Settings& s) const {
        if (const std::uint16_t code = kalven_set_settings(handle(), &s); code != result_ok) throw EngineError(code);
    }
    // Reads the settings from the INI file at path; throws EngineError when
    // there is no instance.
    void read_profile(const std::string& path) const {
        if (const std::uint16_t code = kalven_read_profile(handle(), path.c_str()); code != result_ok) {
            throw EngineError(code);
        }
    }

    // Passes on a profile-change notice; the default (no name) always makes
    // the instance re-read its national settings.
    std::uint16_t settings_changed(const char* application = nullptr) const noexcept {
        return code_ == result_ok ? CEHANDLEWM_WININICHANGE(handle_, application) : result_no_instance;
    }

private:
    // Calls `call` with the text, terminated: in a small buffer of its own
    // when it fits, else in a string.
    template <typename Call>
    static void with_terminated(std::string_view formula, Call call) {
        std::array<char, KALVEN_RESULT_SIZE + 2> small;
        if (formula.size() < small.size()) {
            std::memcpy(small.data(), formula.data(), formula.size());
            small[formula.size()] = '\0';
            call(small.data());
        } else {
            const std::string copy(formula);
            call(copy.c_str());
        }
    }

    // The code of `call` on the terminated text; 70 without an instance. A
    // text holding a NUL byte fails to compile there: the engine would read
    // it as the end of the text.
    template <typename Call>
    std::uint16_t run(std::string_view formula, Call call) const {
        if (code_ != result_ok) return result_no_instance;
        if (const std::size_t nul = formula.find('\0'); nul != std::string_view::npos) {
            throw CompileError(nul, "contains a NUL byte");
        }
        std::uint16_t code = result_no_instance;
        with_terminated(formula, [&](const char* text) { code = call(text); });
        return code;
    }

    // Throws for a failed code: CompileError, with the diagnosis, for a text
    // that does not compile; EngineError for any other code.
    [[noreturn]] void throw_failure(std::string_view formula, std::uint16_t code) const {
        if (code != result_not_a_formula) throw EngineError(code);
        kalven_diagnosis diagnosis{0, ""};
        with_terminated(formula, [&](const char* text) { kalven_diagnose(handle_, text, &diagnosis); });
        throw CompileError(diagnosis.offset, diagnosis.reason);
    }

    void release() noexcept {
        if (code_ == result_ok) CE16DESTROYINSTANCE(handle_);
        code_ = result_no_instance;
        handle_ = 0;
    }

    std::uint16_t handle_ = 0;
    std::uint16_t code_ = result_no_instance;
};

}  // namespace kalven

#endif  // KALVEN_KALVEN_HPP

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
// (KALVEN_NO_INSTANCE); creation_error() is the EngineError that says why
// ("no instance handle free" once 32767 instances live). A CompileError
// carries the hint of kalven_hint for a spreadsheet habit:
//
//     try { engine.evaluate("=SUM(A1:A3)"); } catch (const kalven::CompileError& e) {
//         e.hint();  // "formulas begin with + or @; functions are written @SUM(;
//                    //  ranges are written A1..A3: @SUM(A1..A3)"
//     }
//
// seed_random(state) starts the engine's @RAND sequence at a state of its
// own. The wrapper never writes the caller's text. Threads
// as in kalven.h: engines are independent and may be used on any threads at
// once; the calls of several threads on one engine take turns.
//
// The host's cells (kalven_set_cell_reader): set_cells gives the engine a
// function of (column, row) that returns a kalven::Cell, and CellMap holds
// cells by their names for the common case:
//
//     kalven::CellMap cells{{"A1", 5}, {"A2", 2.5}, {"B1", "text"}};
//     engine.set_cells(cells);                      // a copy of the map
//     engine.evaluate("@SUM(A1..A3)").number;       // 7.5 (A3 is empty)
//     engine.set_cells(std::cref(cells));           // the map itself, as it changes
//     engine.set_cells(nullptr);                    // cell references are NA again
//
// The function mode (kalven_set_function_mode): the faithful mode, the
// default, yields NA for the functions the engine always only accepted;
// the complete mode computes them:
//
//     engine.set_function_mode(kalven::FunctionMode::complete);
//     engine.evaluate("@LEFT(\"ABC\",2)").text;       // "AB" (NA when faithful)
//     engine.evaluate("@DATE(94,1,1)").number;       // 34335, the day number
#ifndef KALVEN_KALVEN_HPP
#define KALVEN_KALVEN_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kalven/kalven.h"

namespace kalven {

// The result codes of the entry points.
inline constexpr std::uint16_t result_ok = KALVEN_OK;
inline constexpr std::uint16_t result_not_a_formula = KALVEN_NOT_A_FORMULA;
inline constexpr std::uint16_t result_no_instance = KALVEN_NO_INSTANCE;
inline constexpr std::uint16_t result_reentered = KALVEN_REENTERED;

// What a creation that found every instance handle in use says (its code is
// result_no_instance).
inline constexpr std::string_view no_instance_handle_free = "no instance handle free";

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

// Which handlers an engine's @functions run (see kalven_set_function_mode):
// faithful, the engine as it always was (the default), or complete, where
// every function is computed.
enum class FunctionMode { faithful = KALVEN_FUNCTIONS_FAITHFUL, complete = KALVEN_FUNCTIONS_COMPLETE };

// One @function of the function list.
struct Function {
    std::string_view name;           // "@PMT(", "@PI"
    std::string_view signature;      // "@PMT(principal, rate, term)"
    std::string_view description;    // one line
    bool computed_faithful = false;  // the faithful mode computes it (else it yields NA)
    bool computed_complete = false;  // the complete mode computes it

    bool computed_in(FunctionMode mode) const {
        return mode == FunctionMode::complete ? computed_complete : computed_faithful;
    }
};

// What a cell holds (see kalven_cell).
enum class CellKind {
    empty = KALVEN_CELL_EMPTY,
    number = KALVEN_CELL_NUMBER,
    string = KALVEN_CELL_STRING,
    na = KALVEN_CELL_NA,
    err = KALVEN_CELL_ERR
};

// One cell's content: Cell() is empty, Cell(2.5) and Cell(7) numbers,
// Cell("text") a string (code page 1004 bytes), Cell::na() and Cell::err()
// those values.
struct Cell {
    CellKind kind = CellKind::empty;
    double number = 0;  // CellKind::number
    std::string text;   // CellKind::string

    Cell() = default;
    template <typename Number, std::enable_if_t<std::is_arithmetic_v<Number>, int> = 0>
    Cell(Number n) : kind(CellKind::number), number(static_cast<double>(n)) {}
    Cell(std::string s) : kind(CellKind::string), text(std::move(s)) {}
    Cell(std::string_view s) : Cell(std::string(s)) {}
    Cell(const char* s) : Cell(std::string(s)) {}

    static Cell na() { return with_kind(CellKind::na); }
    static Cell err() { return with_kind(CellKind::err); }

    bool is_empty() const { return kind == CellKind::empty; }

    friend bool operator==(const Cell& a, const Cell& b) {
        return a.kind == b.kind && (a.kind != CellKind::number || a.number == b.number) &&
               (a.kind != CellKind::string || a.text == b.text);
    }
    friend bool operator!=(const Cell& a, const Cell& b) { return !(a == b); }

private:
    static Cell with_kind(CellKind k) {
        Cell c;
        c.kind = k;
        return c;
    }
};

// A cell's place: column 0 (A) to 255 (IV), row 1 to 8192.
struct CellPosition {
    std::uint16_t column = 0;
    std::uint16_t row = 1;
};

// The place an A1-style name gives: one or two letters of either case (A to
// IV), then the row number (1 to 8192), each part after an optional "$";
// nothing when the text is no such name.
inline std::optional<CellPosition> parse_cell_name(std::string_view name) {
    std::size_t at = 0;
    const auto letter = [&](std::size_t i) -> int {
        if (i >= name.size()) return -1;
        const char c = name[i];
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a';
        return -1;
    };
    if (at < name.size() && name[at] == '$') ++at;
    int column = letter(at);
    if (column < 0) return std::nullopt;
    ++at;
    if (const int second = letter(at); second >= 0) {
        column = (column + 1) * 26 + second;
        ++at;
    }
    if (column > 255) return std::nullopt;
    if (at < name.size() && name[at] == '$') ++at;
    if (at == name.size()) return std::nullopt;
    std::uint32_t row = 0;
    for (; at < name.size(); ++at) {
        const char c = name[at];
        if (c < '0' || c > '9' || row > 8192) return std::nullopt;
        row = row * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (row < 1 || row > 8192) return std::nullopt;
    return CellPosition{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row)};
}

// "A1" ... "IV8192".
inline std::string cell_name(CellPosition p) {
    std::string name;
    if (p.column >= 26) name += static_cast<char>('A' + p.column / 26 - 1);
    name += static_cast<char>('A' + p.column % 26);
    return name + std::to_string(p.row);
}

// Cells by their names, for Engine::set_cells: a cell that is not set is
// empty. Names are those of parse_cell_name ("A1", "iv8192", "$B$2"); a
// name that names no cell throws std::invalid_argument.
class CellMap {
public:
    CellMap() = default;
    CellMap(std::initializer_list<std::pair<std::string_view, Cell>> cells) {
        for (const auto& [name, cell] : cells) set(name, cell);
    }

    // Sets a cell; an empty Cell removes it.
    void set(std::string_view name, Cell cell) { set(position(name), std::move(cell)); }
    void set(CellPosition p, Cell cell) {
        if (cell.is_empty()) {
            cells_.erase(key(p));
        } else {
            cells_[key(p)] = std::move(cell);
        }
    }
    void erase(std::string_view name) { cells_.erase(key(position(name))); }
    void clear() { cells_.clear(); }

    // The cell, or an empty one.
    Cell get(std::string_view name) const {
        const CellPosition p = position(name);
        return (*this)(p.column, p.row);
    }
    std::size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }

    // What the engine reads: Engine::set_cells takes the map as its function.
    Cell operator()(std::uint16_t column, std::uint16_t row) const {
        const auto it = cells_.find(key(CellPosition{column, row}));
        return it == cells_.end() ? Cell() : it->second;
    }

private:
    static CellPosition position(std::string_view name) {
        const std::optional<CellPosition> p = parse_cell_name(name);
        if (!p) throw std::invalid_argument("not a cell name: " + std::string(name));
        return *p;
    }
    static std::uint32_t key(CellPosition p) { return (std::uint32_t{p.column} << 16) | p.row; }

    std::unordered_map<std::uint32_t, Cell> cells_;
};

// Every exception the wrapper throws.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text does not compile: where it stopped being a formula and why, and
// the hint for a spreadsheet habit the text shows (kalven_hint), if any.
class CompileError : public Error {
public:
    CompileError(std::size_t offset, std::string reason, std::string hint = {})
        : Error("column " + std::to_string(offset + 1) + ": " + reason),
          offset_(offset),
          reason_(std::move(reason)),
          hint_(std::move(hint)) {}
    // Byte offset in the text as given (a leading "+" counts).
    std::size_t offset() const noexcept { return offset_; }
    const std::string& reason() const noexcept { return reason_; }
    // "formulas begin with + or @: +2*3"; empty when the text shows no habit.
    const std::string& hint() const noexcept { return hint_; }

private:
    std::size_t offset_;
    std::string reason_;
    std::string hint_;
};

// Any other failure: no instance, an internal error, an unusable argument.
class EngineError : public Error {
public:
    explicit EngineError(std::uint16_t code) : EngineError(code, kalven_result_text(code)) {}
    // A code with a static text of its own (see Engine::creation_error).
    EngineError(std::uint16_t code, std::string_view static_text)
        : Error(std::string(static_text)), code_(code), text_(static_text) {}
    std::uint16_t code() const noexcept { return code_; }
    // The code's text, kalven_result_text(code), or the static text it was
    // given: valid while the library is loaded.
    std::string_view text() const noexcept { return text_; }

private:
    std::uint16_t code_;
    std::string_view text_;
};

// The function list (kalven_function_count, kalven_function_info).
inline std::vector<Function> functions() {
    std::vector<Function> list;
    const std::size_t count = kalven_function_count();
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const kalven_function* f = kalven_function_info(i);
        list.push_back(
            Function{f->name, f->signature, f->description, f->computed_faithful != 0, f->computed_complete != 0});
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
        : handle_(std::exchange(other.handle_, 0)),
          code_(std::exchange(other.code_, result_no_instance)),
          cells_(std::move(other.cells_)) {}
    Engine& operator=(Engine&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::exchange(other.handle_, 0);
            code_ = std::exchange(other.code_, result_no_instance);
            cells_ = std::move(other.cells_);
        }
        return *this;
    }

    explicit operator bool() const noexcept { return code_ == result_ok; }
    // 0 when the instance was created, else the creation's result code.
    std::uint16_t creation_code() const noexcept { return code_; }
    // The instance handle of the C interface (0 when there is none).
    std::uint16_t handle() const noexcept { return code_ == result_ok ? handle_ : 0; }

    // Why the instance was not created, as the error to throw: code 70 with
    // "no instance handle free" when every handle was in use (at most 32767
    // instances live at once; CE16CREATEINSTANCE also gives 70, rarely,
    // when no memory can be had), or the code and its text.
    EngineError creation_error() const {
        if (code_ == result_no_instance && WEP(0) != 0) return EngineError(code_, no_instance_handle_free);
        return EngineError(code_);
    }

    // Evaluates one formula text with CE16CALCNOW on a copy, which the
    // engine upper-cases. A text holding a NUL byte is not a formula (19):
    // the engine would read it only up to the NUL.
    Result calc(std::string_view formula) const {
        Result r;
        if (code_ != result_ok) return r;
        if (formula.find('\0') != std::string_view::npos) {
            r.code = result_not_a_formula;
            return r;
        }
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
        rethrow_cell_failure();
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
        rethrow_cell_failure();
        if (code != result_ok) throw_failure(formula, code);
        return Value{static_cast<Kind>(value.kind), value.number, value.text};
    }

    // Compiles one formula text without evaluating it (kalven_diagnose);
    // throws as evaluate.
    void check(std::string_view formula) const {
        kalven_diagnosis diagnosis;
        const std::uint16_t code =
            run(formula, [&](const char* text) { return kalven_diagnose(handle_, text, &diagnosis); });
        if (code == result_not_a_formula) throw CompileError(diagnosis.offset, diagnosis.reason, hint_text(formula));
        if (code != result_ok) throw EngineError(code);
    }

    // The hint for a spreadsheet habit that a text which is no formula shows
    // (kalven_hint): "formulas begin with + or @: +2*3" for "=2*3"; nothing
    // for a formula, a text that shows no habit, a text holding a NUL byte,
    // or without an instance.
    std::optional<std::string> hint(std::string_view formula) const {
        if (code_ != result_ok || formula.find('\0') != std::string_view::npos) return std::nullopt;
        const char* hint = nullptr;
        with_terminated(formula, [&](const char* text) { hint = kalven_hint(handle_, text); });
        if (hint == nullptr) return std::nullopt;
        return std::string(hint);
    }

    // Starts the engine's @RAND sequence at `state` (kalven_seed_random):
    // the state 0x1E32321E makes the next @RAND 0x6022AEDF / 2^32. Throws
    // EngineError when there is no instance.
    void seed_random(std::uint32_t state) const {
        if (const std::uint16_t code = kalven_seed_random(handle(), state); code != result_ok) throw EngineError(code);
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
    // The engine's function mode; throws EngineError when there is no
    // instance.
    FunctionMode function_mode() const {
        int mode = KALVEN_FUNCTIONS_FAITHFUL;
        if (const std::uint16_t code = kalven_function_mode(handle(), &mode); code != result_ok) {
            throw EngineError(code);
        }
        return static_cast<FunctionMode>(mode);
    }
    // Gives the engine a function mode; it stays until it is set again (no
    // profile changes it). Throws EngineError for a value that is no mode
    // (code 19) or when there is no instance.
    void set_function_mode(FunctionMode mode) const {
        if (const std::uint16_t code = kalven_set_function_mode(handle(), static_cast<int>(mode)); code != result_ok) {
            throw EngineError(code);
        }
    }

    // Reads the settings from the INI file at path; throws EngineError when
    // there is no instance.
    void read_profile(const std::string& path) const {
        if (const std::uint16_t code = kalven_read_profile(handle(), path.c_str()); code != result_ok) {
            throw EngineError(code);
        }
    }

    // The host's cells: cell and range references of calc and evaluate read
    // them through `cells(column, row)` (column 0 = A, rows from 1), with
    // the meaning kalven_set_cell_reader gives them. An empty function (or
    // nullptr) makes references NA again. What the function throws ends
    // the call: the cell is ERR to the engine, no further cell is read, and
    // calc or evaluate throws it on once the engine has returned. Throws
    // EngineError when there is no instance.
    using CellFunction = std::function<Cell(std::uint16_t column, std::uint16_t row)>;
    void set_cells(CellFunction cells) {
        std::unique_ptr<CellSource> source;
        if (cells) source = std::make_unique<CellSource>(std::move(cells));
        const std::uint16_t code = kalven_set_cell_reader(handle(), source ? CellSource::read : nullptr, source.get());
        if (code != result_ok) throw EngineError(code);
        cells_ = std::move(source);
    }

    // Passes on a profile-change notice; the default (no name) always makes
    // the instance re-read its national settings.
    std::uint16_t settings_changed(const char* application = nullptr) const noexcept {
        return code_ == result_ok ? CEHANDLEWM_WININICHANGE(handle_, application) : result_no_instance;
    }

private:
    // The function set_cells was given, behind the reader the engine calls.
    // It lives on the heap, so the reader's context stays put when the
    // engine moves.
    struct CellSource {
        explicit CellSource(CellFunction f) : function(std::move(f)) {}
        CellFunction function;
        Cell last;                   // the cell last read: its text lives until the next read
        std::exception_ptr failure;  // what the function threw during the call

        static void read(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) noexcept {
            auto* self = static_cast<CellSource*>(context);
            if (self->failure) {
                out->kind = KALVEN_CELL_ERR;
                return;
            }
            try {
                self->last = self->function(column, row);
            } catch (...) {
                self->failure = std::current_exception();
                out->kind = KALVEN_CELL_ERR;
                return;
            }
            out->kind = static_cast<kalven_cell_kind>(self->last.kind);
            out->number = self->last.number;
            out->text = self->last.kind == CellKind::string ? self->last.text.c_str() : nullptr;
        }
    };

    // Throws on what the cell function threw during the call just made.
    void rethrow_cell_failure() const {
        if (cells_ && cells_->failure) std::rethrow_exception(std::exchange(cells_->failure, nullptr));
    }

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
        throw CompileError(diagnosis.offset, diagnosis.reason, hint_text(formula));
    }

    // The hint for the text, or "".
    std::string hint_text(std::string_view formula) const { return hint(formula).value_or(std::string()); }

    void release() noexcept {
        if (code_ == result_ok) CE16DESTROYINSTANCE(handle_);
        code_ = result_no_instance;
        handle_ = 0;
        cells_.reset();
    }

    std::uint16_t handle_ = 0;
    std::uint16_t code_ = result_no_instance;
    std::unique_ptr<CellSource> cells_;
};

}  // namespace kalven

#endif  // KALVEN_KALVEN_HPP

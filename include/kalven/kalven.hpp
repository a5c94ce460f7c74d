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
//
// Prepared formulas (kalven_compile, kalven_run, kalven_run_rows): compiled
// once, run at any cell and down whole tables of records.
//
//     kalven::Formula f = engine.compile("+A1*B1+C1");   // throws CompileError
//     std::vector<double> a{1, 2}, b{10, 20}, c{0.5, 0.25};
//     kalven::Rows rows = engine.run_rows(f, {{0, a}, {1, b}, {2, c}});
//     rows.numbers;                                     // 10.5, 40.25
//     engine.run(f, {0, 5}).text;                       // +A5*B5+C5 with the engine's cells
//
// A Formula is movable, never changes, and may be shared by const& between
// threads, each running it on an engine of its own.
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
        list.push_back(
            Function{f->name, f->signature, f->description, f->computed_faithful != 0, f->computed_complete != 0});
    }
    return list;
}

// A cell or range a formula reads (kalven_reference): its corners in order,
// resolved at the formula's compile cell, and which coordinates are written
// with "$".
struct Reference {
    CellPosition first;  // top left
    CellPosition last;   // bottom right; equal to first for a single cell
    bool first_column_absolute = false;
    bool first_row_absolute = false;
    bool last_column_absolute = false;
    bool last_row_absolute = false;

    bool is_cell() const { return first.column == last.column && first.row == last.row; }
};

// A prepared formula (kalven_formula), made by Engine::compile or compile_at:
// movable, not copyable, never changed once made, so one Formula may be run
// by several threads at once through a const reference. A Formula() holds
// no formula and is false.
class Formula {
public:
    Formula() = default;

    explicit operator bool() const noexcept { return formula_ != nullptr; }
    // The C interface's formula, owned by this object.
    const kalven_formula* get() const noexcept { return formula_.get(); }
    // The cell it was compiled for.
    CellPosition compile_cell() const noexcept { return cell_; }

    // The cells and ranges it reads (kalven_formula_references).
    std::vector<Reference> references() const {
        std::vector<kalven_reference> found(kalven_formula_references(get(), nullptr, 0));
        kalven_formula_references(get(), found.data(), found.size());
        std::vector<Reference> list;
        list.reserve(found.size());
        for (const kalven_reference& r : found) {
            list.push_back(Reference{{r.first_column, r.first_row},
                                     {r.last_column, r.last_row},
                                     (r.absolute & KALVEN_ABSOLUTE_FIRST_COLUMN) != 0,
                                     (r.absolute & KALVEN_ABSOLUTE_FIRST_ROW) != 0,
                                     (r.absolute & KALVEN_ABSOLUTE_LAST_COLUMN) != 0,
                                     (r.absolute & KALVEN_ABSOLUTE_LAST_ROW) != 0});
        }
        return list;
    }

    // Its bytecode (kalven_formula_bytecode).
    std::vector<std::uint8_t> bytecode() const {
        std::vector<std::uint8_t> bytes(kalven_formula_bytecode(get(), nullptr, 0));
        kalven_formula_bytecode(get(), bytes.data(), bytes.size());
        return bytes;
    }

    // Whether it calls @RAND (kalven_formula_calls_random): its records then
    // belong in order on one engine.
    bool calls_random() const noexcept { return kalven_formula_calls_random(get()) != 0; }

private:
    friend class Engine;
    struct Free {
        void operator()(kalven_formula* f) const noexcept { kalven_formula_free(f); }
    };
    Formula(kalven_formula* f, CellPosition cell) : formula_(f), cell_(cell) {}

    std::unique_ptr<kalven_formula, Free> formula_;
    CellPosition cell_;
};

// One column of a table of records, bound to a sheet column (kalven_column):
// `count` records, numbers[k] the number of record k, kinds (a
// kalven_cell_kind per record; null when every cell is a number) and texts
// (for string cells) beside it. The arrays are the caller's and must live
// while the call runs.
struct Column {
    std::uint16_t column = 0;  // 0 = A
    const double* numbers = nullptr;
    std::size_t count = 0;
    const std::uint8_t* kinds = nullptr;
    const char* const* texts = nullptr;

    Column() = default;
    Column(std::uint16_t sheet_column, const double* column_numbers, std::size_t records,
           const std::uint8_t* column_kinds = nullptr, const char* const* column_texts = nullptr)
        : column(sheet_column), numbers(column_numbers), count(records), kinds(column_kinds), texts(column_texts) {}
    // Every cell a number.
    Column(std::uint16_t sheet_column, const std::vector<double>& column_numbers)
        : Column(sheet_column, column_numbers.data(), column_numbers.size()) {}
    // A vector that dies before the call would leave the column dangling.
    Column(std::uint16_t, std::vector<double>&&) = delete;
};

// The values of a table's records (Engine::run_rows): numbers[k] and
// kinds[k] as kalven_run_rows writes them, and the texts of the records
// whose value is a string, in record order.
struct Rows {
    std::vector<double> numbers;
    std::vector<std::uint8_t> kinds;                           // a Kind per record
    std::vector<std::pair<std::size_t, std::string>> strings;  // (record, text)

    std::size_t size() const { return numbers.size(); }
    Kind kind(std::size_t k) const { return static_cast<Kind>(kinds.at(k)); }
};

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

    // Compiles a formula once for cell A1 (kalven_compile) or for another
    // compile cell (kalven_compile_at); throws as evaluate. A cell off the
    // sheet throws EngineError (code 19).
    Formula compile(std::string_view formula) const { return compile_at(formula, CellPosition{0, 1}); }
    Formula compile_at(std::string_view formula, CellPosition cell) const {
        kalven_formula* f = nullptr;
        kalven_diagnosis diagnosis{0, ""};
        const std::uint16_t code = run(formula, [&](const char* text) {
            return kalven_compile_at(handle_, text, cell.column, cell.row, &f, &diagnosis);
        });
        if (code == result_not_a_formula && f == nullptr && cell.column <= 255 && cell.row >= 1 && cell.row <= 8192) {
            throw CompileError(diagnosis.offset, diagnosis.reason);
        }
        if (code != result_ok) throw EngineError(code);
        return Formula(f, cell);
    }

    // The formula's value with the current cell at `cell` (kalven_run):
    // relative references moved from its compile cell, the engine's cells
    // read as evaluate reads them. Throws EngineError on failure (code 19
    // for an empty Formula or a cell off the sheet).
    Value run(const Formula& formula, CellPosition cell) const {
        if (code_ != result_ok) throw EngineError(result_no_instance);
        kalven_value value;
        const std::uint16_t code = kalven_run(handle_, formula.get(), cell.column, cell.row, &value);
        rethrow_cell_failure();
        if (code != result_ok) throw EngineError(code);
        return Value{static_cast<Kind>(value.kind), value.number, value.text};
    }

    // The formula once per record of the columns (kalven_run_rows): the
    // records are as many as each column holds (they must agree, else
    // std::invalid_argument), or row_count, which no column may fall short
    // of. Throws EngineError on failure; what the cell function throws comes
    // out once the engine has returned.
    Rows run_rows(const Formula& formula, const std::vector<Column>& columns) const {
        if (!columns.empty()) {
            for (const Column& c : columns) {
                if (c.count != columns.front().count) throw std::invalid_argument("columns of different lengths");
            }
        }
        return run_rows(formula, columns, columns.empty() ? 0 : columns.front().count);
    }
    Rows run_rows(const Formula& formula, const std::vector<Column>& columns, std::size_t row_count) const {
        Rows rows;
        rows.numbers.resize(row_count);
        rows.kinds.resize(row_count);
        const auto keep = [](void* context, std::size_t record, const char* text) {
            static_cast<Rows*>(context)->strings.emplace_back(record, text);
        };
        call_rows(formula, columns, row_count, [&](const kalven_column* c, std::size_t n) {
            return kalven_run_rows_with_texts(handle_, formula.get(), row_count, c, n, rows.numbers.data(),
                                              rows.kinds.data(), KALVEN_TEXTS_OF_STRINGS, keep, &rows);
        });
        return rows;
    }
    // The same into the caller's arrays of row_count entries each, without
    // the texts.
    void run_rows(const Formula& formula, const std::vector<Column>& columns, std::size_t row_count, double* numbers,
                  std::uint8_t* kinds) const {
        call_rows(formula, columns, row_count, [&](const kalven_column* c, std::size_t n) {
            return kalven_run_rows(handle_, formula.get(), row_count, c, n, numbers, kinds);
        });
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

    // Binds the columns for `call(columns, count)`, a kalven_run_rows call,
    // and throws on its failure; every column must hold row_count records.
    template <typename Call>
    void call_rows(const Formula&, const std::vector<Column>& columns, std::size_t row_count, Call call) const {
        if (code_ != result_ok) throw EngineError(result_no_instance);
        std::vector<kalven_column> bound;
        bound.reserve(columns.size());
        for (const Column& c : columns) {
            if (c.count < row_count) throw std::invalid_argument("a column holds fewer records than asked for");
            bound.push_back(kalven_column{c.column, c.numbers, c.kinds, c.texts});
        }
        const std::uint16_t code = call(bound.data(), bound.size());
        rethrow_cell_failure();
        if (code != result_ok) throw EngineError(code);
    }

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
        throw CompileError(diagnosis.offset, diagnosis.reason);
    }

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

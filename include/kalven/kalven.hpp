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
// Texts are UTF-8 (std::string on Linux): formulas, result texts and the
// strings of cells are converted to and from the instance's code page with
// kalven_from_utf8 and kalven_to_utf8, and a CompileError's offset is a byte
// offset in the UTF-8 text. A character the page lacks, or text that is not
// UTF-8, is a CompileError in a formula ("\"€\" (U+20AC) is not in code page
// 1004") and an EncodingError in a cell; a byte of a result that the page
// leaves undefined comes back as U+FFFD. Engine(kalven::Encoding::code_page)
// takes and gives the page's bytes as the C interface does, unconverted.
//
//     engine.evaluate("+\"naïve\"").text;                 // "NAÏVE"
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
// Sheets (kalven_sheet_create): kalven::Sheet holds cells with formulas and
// recalculates them; see the class below.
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

// The kind of a formula's value; empty is a sheet's empty cell only.
enum class Kind {
    empty = KALVEN_EMPTY,
    number = KALVEN_NUMBER,
    string = KALVEN_STRING,
    na = KALVEN_NA,
    err = KALVEN_ERR
};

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
    bool is_empty() const { return kind == Kind::empty; }
};

// What try_evaluate and try_bytecode give: the value or the bytecode, or
// why not, as data.
struct Outcome {
    std::uint16_t code = result_no_instance;  // 0 on success
    Value value;                              // try_evaluate's, on success
    std::vector<std::uint8_t> bytecode;       // try_bytecode's, on success
    // Code 19: where the text stopped being a formula, as CompileError's
    // offset; nothing for any other code.
    std::optional<std::size_t> offset;
    std::string reason;  // on failure: CompileError's reason, or the code's text

    bool ok() const { return code == result_ok; }
    explicit operator bool() const { return ok(); }
};

// An instance's settings (see struct kalven_settings).
using Settings = struct kalven_settings;

// How an engine's texts are written: UTF-8 (the default), converted to and
// from the instance's code page, or that page's own bytes.
enum class Encoding { utf8, code_page };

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
// Cell("text") a string (UTF-8, or the code page's bytes for an engine of
// Encoding::code_page), Cell::na() and Cell::err() those values.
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

// A text that cannot be written in the instance's code page: where (a byte
// offset in the UTF-8 text) and why.
class EncodingError : public Error {
public:
    EncodingError(std::size_t offset, std::string reason, const std::string& what)
        : Error(what), offset_(offset), reason_(std::move(reason)) {}
    EncodingError(std::size_t offset, std::string reason) : EncodingError(offset, reason, reason) {}
    std::size_t offset() const noexcept { return offset_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::size_t offset_;
    std::string reason_;
};

// Any other failure: no instance, an internal error, an unusable argument.
class EngineError : public Error {
public:
    explicit EngineError(std::uint16_t code) : EngineError(code, std::string_view(kalven_result_text(code))) {}
    // A code with a static text of its own (see Engine::creation_error).
    EngineError(std::uint16_t code, std::string_view static_text)
        : Error(std::string(static_text)), code_(code), text_(static_text) {}
    // With a message of its own that says more than the code's text.
    EngineError(std::uint16_t code, const std::string& message)
        : Error(message), code_(code), text_(kalven_result_text(code)) {}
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

namespace text {

// True when every byte is below 0x80: the same text in UTF-8 and in every
// code page of the engine, so it needs no conversion.
inline bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The length of the valid UTF-8 sequence at the start of `text` (1 to 4),
// with its code point; 0 when none begins there.
inline std::size_t utf8_sequence(std::string_view text, char32_t& code_point) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0, least = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    code_point = value;
    return length;
}

// Why the character at `offset` of a UTF-8 text cannot be written in the
// page: "\"€\" (U+20AC) is not in code page 1004" (the character itself only
// when it is a printable one), or "not valid UTF-8 (byte 0xFF)".
inline std::string unwritable(std::string_view utf8, std::size_t offset, std::uint16_t page) {
    char32_t code_point = 0;
    const std::size_t length = utf8_sequence(utf8.substr(offset), code_point);
    constexpr char digits[] = "0123456789ABCDEF";
    if (length == 0) {
        const auto b = static_cast<unsigned char>(utf8[offset]);
        return std::string("not valid UTF-8 (byte 0x") + digits[b >> 4] + digits[b & 0xF] + ")";
    }
    std::string name = "U+";
    int shift = 12;  // four digits at least, as many as the code point needs
    while (shift < 20 && (code_point >> (shift + 4)) != 0) shift += 4;
    for (; shift >= 0; shift -= 4) name += digits[(code_point >> shift) & 0xF];
    if (code_point >= 0xA0) name = '"' + std::string(utf8.substr(offset, length)) + "\" (" + name + ')';
    return name + " is not in code page " + std::to_string(page);
}

// The byte offset in a valid UTF-8 text of its character number `n` (the
// text's size past its end).
inline std::size_t offset_of_character(std::string_view utf8, std::size_t n) {
    std::size_t at = 0;
    for (; at < utf8.size() && n > 0; --n) {
        char32_t code_point = 0;
        const std::size_t length = utf8_sequence(utf8.substr(at), code_point);
        at += length == 0 ? 1 : length;
    }
    return at;
}

}  // namespace text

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
// (for string cells, written as the engine's encoding says) beside it. The
// arrays are the caller's and must live while the call runs.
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
    // Creates an instance whose texts are written as `encoding` says; check
    // with operator bool or creation_code().
    Engine() noexcept : Engine(Encoding::utf8) {}
    explicit Engine(Encoding encoding) noexcept : code_(CE16CREATEINSTANCE(&handle_)), encoding_(encoding) {}
    ~Engine() { release(); }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    Engine(Engine&& other) noexcept
        : handle_(std::exchange(other.handle_, 0)),
          code_(std::exchange(other.code_, result_no_instance)),
          encoding_(other.encoding_),
          cells_(std::move(other.cells_)) {}
    Engine& operator=(Engine&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::exchange(other.handle_, 0);
            code_ = std::exchange(other.code_, result_no_instance);
            encoding_ = other.encoding_;
            cells_ = std::move(other.cells_);
        }
        return *this;
    }

    // How the engine's texts are written.
    Encoding encoding() const noexcept { return encoding_; }
    void set_encoding(Encoding encoding) noexcept {
        encoding_ = encoding;
        if (cells_) cells_->encoding = encoding;
    }

    // A UTF-8 text in the instance's code page (kalven_from_utf8). Throws
    // EncodingError for a character the page lacks or a text that is not
    // UTF-8, EngineError when there is no instance.
    std::string from_utf8(std::string_view utf8) const {
        std::string out;
        std::size_t bad = KALVEN_NO_OFFSET;
        const std::uint16_t code = page_text(utf8, out, bad);
        if (code == result_not_a_formula && bad != KALVEN_NO_OFFSET) {
            throw EncodingError(bad, text::unwritable(utf8, bad, settings().code_page));
        }
        if (code != result_ok) throw EngineError(code);
        return out;
    }

    // A text of the instance's code page in UTF-8 (kalven_to_utf8): each
    // byte the page leaves undefined is U+FFFD, and `undefined`, when not
    // null, receives the offset of the first such byte (std::string::npos:
    // none). Throws EngineError when there is no instance.
    std::string to_utf8(std::string_view text, std::size_t* undefined = nullptr) const {
        if (undefined != nullptr) *undefined = std::string::npos;
        if (text::is_ascii(text)) return std::string(text);
        std::string out(3 * text.size(), '\0');  // three bytes a character at most
        std::size_t written = 0, first_undefined = KALVEN_NO_OFFSET;
        const std::uint16_t code =
            kalven_to_utf8(handle(), text.data(), text.size(), out.data(), out.size(), &written, &first_undefined);
        if (code != result_ok) throw EngineError(code);
        if (undefined != nullptr && first_undefined != KALVEN_NO_OFFSET) *undefined = first_undefined;
        out.resize(written);
        return out;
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
    // the engine would read it only up to the NUL; nor is one that cannot
    // be written in the code page.
    Result calc(std::string_view formula) const {
        Result r;
        if (code_ != result_ok) return r;
        if (formula.find('\0') != std::string_view::npos) {
            r.code = result_not_a_formula;
            return r;
        }
        std::string converted;
        if (converts(formula)) {
            try {
                converted = from_utf8(formula);
            } catch (const EncodingError&) {
                r.code = result_not_a_formula;
                return r;
            }
            formula = converted;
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
        if (r.code == result_ok) r.text = user_text(result);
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
        return Value{static_cast<Kind>(value.kind), value.number, user_text(value.text)};
    }

    // evaluate and bytecode without exceptions for a text that does not
    // compile or the engine's own failures: the code, and the value, the
    // bytecode or the offset and reason, in an Outcome. What a cell function
    // throws still comes out.
    Outcome try_evaluate(std::string_view formula) const {
        Outcome o;
        kalven_value value;
        attempt(formula, o, [&](const char* text) { return kalven_evaluate(handle_, text, &value); });
        rethrow_cell_failure();
        if (o.ok()) {
            o.value.kind = static_cast<Kind>(value.kind);
            o.value.number = value.number;
            o.value.text = user_text(value.text);
        }
        return o;
    }
    Outcome try_bytecode(std::string_view formula) const {
        Outcome o;
        std::vector<std::uint8_t> bytes(KALVEN_BYTECODE_SIZE);
        std::size_t length = 0;
        attempt(formula, o,
                [&](const char* text) { return kalven_bytecode(handle_, text, bytes.data(), bytes.size(), &length); });
        if (o.ok()) {
            bytes.resize(length);
            o.bytecode = std::move(bytes);
        }
        return o;
    }

    // Compiles one formula text without evaluating it (kalven_diagnose);
    // throws as evaluate.
    void check(std::string_view formula) const {
        kalven_diagnosis diagnosis;
        const std::uint16_t code =
            run(formula, [&](const char* text) { return kalven_diagnose(handle_, text, &diagnosis); });
        if (code == result_not_a_formula)
            throw CompileError(user_offset(formula, diagnosis.offset), diagnosis.reason, hint_text(formula));
        if (code != result_ok) throw EngineError(code);
    }

    // The hint for a spreadsheet habit that a text which is no formula shows
    // (kalven_hint): "formulas begin with + or @: +2*3" for "=2*3"; nothing
    // for a formula, a text that shows no habit, a text holding a NUL byte,
    // or without an instance.
    std::optional<std::string> hint(std::string_view formula) const {
        if (code_ != result_ok || formula.find('\0') != std::string_view::npos) return std::nullopt;
        std::string converted;
        if (converts(formula)) {
            std::size_t bad = KALVEN_NO_OFFSET;
            if (page_text(formula, converted, bad) != result_ok) return std::nullopt;
        }
        const char* hint = nullptr;
        with_terminated(converts(formula) ? std::string_view(converted) : formula,
                        [&](const char* text) { hint = kalven_hint(handle_, text); });
        if (hint == nullptr) return std::nullopt;
        return user_text(hint);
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
            throw CompileError(user_offset(formula, diagnosis.offset), diagnosis.reason, hint_text(formula));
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
        return Value{static_cast<Kind>(value.kind), value.number, user_text(value.text)};
    }

    // The formula once per record of the columns (kalven_run_rows): the
    // records are as many as each column holds (they must agree, else
    // std::invalid_argument), or row_count, which no column may fall short
    // of. The columns' texts and the string results are written as the
    // engine's encoding says (a text of a column that the code page cannot
    // hold is an EncodingError). Throws EngineError on failure; what the
    // cell function throws comes out once the engine has returned.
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
        // The texts as the engine wrote them, written for the caller once
        // the engine has returned (the sink must not call it).
        std::vector<std::pair<std::size_t, std::string>> texts;
        const auto keep = [](void* context, std::size_t record, const char* text) {
            static_cast<std::vector<std::pair<std::size_t, std::string>>*>(context)->emplace_back(record, text);
        };
        call_rows(formula, columns, row_count, [&](const kalven_column* c, std::size_t n) {
            return kalven_run_rows_with_texts(handle_, formula.get(), row_count, c, n, rows.numbers.data(),
                                              rows.kinds.data(), KALVEN_TEXTS_OF_STRINGS, keep, &texts);
        });
        rows.strings.reserve(texts.size());
        for (auto& [record, text] : texts) rows.strings.emplace_back(record, user_text(text.c_str()));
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
    // unusable (code 19, with a message that tells what makes settings
    // usable) or there is no instance.
    void set_settings(const Settings& s) const {
        const std::uint16_t code = kalven_set_settings(handle(), &s);
        if (code == result_not_a_formula) throw EngineError(code, unusable_settings(s));
        if (code != result_ok) throw EngineError(code);
    }
    // Gives the instance exactly the settings of `from`'s, also those a
    // profile gave that set_settings would refuse (kalven_copy_settings);
    // throws EngineError when either has no instance.
    void copy_settings(const Engine& from) const {
        if (const std::uint16_t code = kalven_copy_settings(handle(), from.handle()); code != result_ok) {
            throw EngineError(code);
        }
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
        if (cells) source = std::make_unique<CellSource>(std::move(cells), handle(), encoding_);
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
        CellSource(CellFunction f, std::uint16_t h, Encoding e) : function(std::move(f)), handle(h), encoding(e) {}
        CellFunction function;
        std::uint16_t handle;
        Encoding encoding;
        Cell last;                   // the cell last read: its text lives until the next read
        std::string converted;       // its text in the code page, when it needed converting
        std::exception_ptr failure;  // what the function threw during the call
        // A string that could not be written in the code page: its cell, and
        // where; the EncodingError is made once the engine has returned.
        struct Unwritable {
            CellPosition cell;
            std::string text;
            std::size_t offset;
        };
        std::optional<Unwritable> unwritable;

        static void read(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) noexcept {
            auto* self = static_cast<CellSource*>(context);
            if (self->failure || self->unwritable) {
                out->kind = KALVEN_CELL_ERR;
                return;
            }
            try {
                self->last = self->function(column, row);
                out->text = self->last.kind == CellKind::string ? self->text_of_last() : nullptr;
            } catch (...) {
                self->failure = std::current_exception();
                out->kind = KALVEN_CELL_ERR;
                return;
            }
            if (self->last.kind == CellKind::string && out->text == nullptr) {
                self->unwritable->cell = CellPosition{column, row};
                out->kind = KALVEN_CELL_ERR;
                return;
            }
            out->kind = static_cast<kalven_cell_kind>(self->last.kind);
            out->number = self->last.number;
        }

        // The last cell's text as the engine reads it; null, with the failure
        // kept, when the code page cannot hold it. kalven_from_utf8 may be
        // called from inside a reader.
        const char* text_of_last() {
            const std::string& utf8 = last.text;
            if (encoding == Encoding::code_page || text::is_ascii(utf8)) return utf8.c_str();
            converted.assign(utf8.size() + 1, '\0');
            std::size_t written = 0, bad = KALVEN_NO_OFFSET;
            const std::uint16_t code =
                kalven_from_utf8(handle, utf8.data(), utf8.size(), converted.data(), utf8.size(), &written, &bad);
            if (code != result_ok) {
                unwritable = Unwritable{{}, utf8, bad == KALVEN_NO_OFFSET ? 0 : bad};
                return nullptr;
            }
            converted.resize(written);
            return converted.c_str();
        }
    };

    // Binds the columns for `call(columns, count)`, a kalven_run_rows call,
    // and throws on its failure; every column must hold row_count records.
    template <typename Call>
    void call_rows(const Formula&, const std::vector<Column>& columns, std::size_t row_count, Call call) const {
        if (code_ != result_ok) throw EngineError(result_no_instance);
        std::vector<kalven_column> bound;
        bound.reserve(columns.size());
        // The texts of a column that hold more than ASCII, in the code page.
        std::vector<std::vector<std::string>> page_texts;
        std::vector<std::vector<const char*>> page_pointers;
        for (const Column& c : columns) {
            if (c.count < row_count) throw std::invalid_argument("a column holds fewer records than asked for");
            kalven_column k{c.column, c.numbers, c.kinds, c.texts};
            if (needs_page_texts(c, row_count)) {
                page_texts.emplace_back(row_count);
                page_pointers.emplace_back(row_count, nullptr);
                for (std::size_t r = 0; r < row_count; ++r) {
                    if (c.kinds[r] != KALVEN_CELL_STRING || c.texts[r] == nullptr) continue;
                    page_texts.back()[r] = from_utf8(c.texts[r]);
                    page_pointers.back()[r] = page_texts.back()[r].c_str();
                }
                k.texts = page_pointers.back().data();
            }
            bound.push_back(k);
        }
        const std::uint16_t code = call(bound.data(), bound.size());
        rethrow_cell_failure();
        if (code != result_ok) throw EngineError(code);
    }

    // Whether a column's string texts are UTF-8 beyond ASCII for an engine
    // that converts them.
    bool needs_page_texts(const Column& c, std::size_t row_count) const {
        if (encoding_ != Encoding::utf8 || c.kinds == nullptr || c.texts == nullptr) return false;
        for (std::size_t r = 0; r < row_count; ++r) {
            if (c.kinds[r] == KALVEN_CELL_STRING && c.texts[r] != nullptr && !text::is_ascii(c.texts[r])) return true;
        }
        return false;
    }

    // Throws on what the cell function threw during the call just made, or
    // for a string of a cell that the code page cannot hold.
    void rethrow_cell_failure() const {
        if (!cells_) return;
        if (cells_->failure) std::rethrow_exception(std::exchange(cells_->failure, nullptr));
        if (cells_->unwritable) {
            const CellSource::Unwritable u = std::move(*cells_->unwritable);
            cells_->unwritable.reset();
            std::string reason = text::unwritable(u.text, u.offset, settings().code_page);
            throw EncodingError(u.offset, reason, "cell " + cell_name(u.cell) + ": " + reason);
        }
    }

    // Whether a text of the caller's is converted for the engine.
    bool converts(std::string_view text) const { return encoding_ == Encoding::utf8 && !text::is_ascii(text); }

    // An engine's text for the caller.
    std::string user_text(const char* engine_text) const {
        return encoding_ == Encoding::utf8 ? to_utf8(engine_text) : std::string(engine_text);
    }

    // Where an offset in the engine's text of a formula lies in the
    // caller's: the engine's text has a byte for each character of the
    // UTF-8 one.
    std::size_t user_offset(std::string_view formula, std::size_t offset) const {
        return converts(formula) ? text::offset_of_character(formula, offset) : offset;
    }

    // What makes settings usable, with those that were not.
    static std::string unusable_settings(const Settings& s) {
        const auto shown = [](char c) {
            const auto b = static_cast<unsigned char>(c);
            if (b > 0x20 && b < 0x7F) return std::string(1, '\'') + c + '\'';
            constexpr char digits[] = "0123456789ABCDEF";
            return std::string("0x") + digits[b >> 4] + digits[b & 0xF];
        };
        return "unusable settings (decimal " + shown(s.decimal) + ", argument separator " + shown(s.list_separator) +
               ", thousands " + shown(s.thousands) + ", code page " + std::to_string(s.code_page) + ", sort order " +
               std::to_string(s.sort_order) +
               "): each national character is a printable character of the code page other than a digit, a letter, "
               "an operator, a quotation mark, @, $, (, ) or a space, the decimal character differs from the "
               "argument separator, the code page is 1004, 850 or 437 and the sort order 0, 1 or 2";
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

    // A UTF-8 text in the page into `out`: the code of kalven_from_utf8, with
    // `bad` where it stopped.
    std::uint16_t page_text(std::string_view utf8, std::string& out, std::size_t& bad) const {
        if (text::is_ascii(utf8)) {
            out.assign(utf8);
            return code_ == result_ok ? result_ok : result_no_instance;
        }
        out.assign(utf8.size(), '\0');  // one byte a character at most
        std::size_t written = 0;
        const std::uint16_t code =
            kalven_from_utf8(handle(), utf8.data(), utf8.size(), out.data(), out.size(), &written, &bad);
        out.resize(code == result_ok ? written : 0);
        return code;
    }

    // `call` on the formula as the engine takes it, into the outcome's code,
    // with the offset and reason of a failure, and no exception for either.
    template <typename Call>
    void attempt(std::string_view formula, Outcome& o, Call call) const {
        const auto fail = [&](std::uint16_t code, std::optional<std::size_t> offset, std::string reason) {
            o.code = code;
            o.offset = offset;
            o.reason = std::move(reason);
        };
        if (code_ != result_ok) return fail(result_no_instance, std::nullopt, kalven_result_text(result_no_instance));
        if (const std::size_t nul = formula.find('\0'); nul != std::string_view::npos) {
            return fail(result_not_a_formula, nul, "contains a NUL byte");
        }
        std::string converted;
        if (converts(formula)) {
            std::size_t bad = KALVEN_NO_OFFSET;
            if (const std::uint16_t code = page_text(formula, converted, bad); code != result_ok) {
                if (code != result_not_a_formula || bad == KALVEN_NO_OFFSET) {
                    return fail(code, std::nullopt, kalven_result_text(code));
                }
                return fail(code, bad, text::unwritable(formula, bad, settings().code_page));
            }
        }
        const std::string_view text = converts(formula) ? std::string_view(converted) : formula;
        with_terminated(text, [&](const char* terminated) { o.code = call(terminated); });
        if (o.code == result_not_a_formula) {
            kalven_diagnosis diagnosis{0, ""};
            with_terminated(text, [&](const char* terminated) { kalven_diagnose(handle_, terminated, &diagnosis); });
            return fail(o.code, user_offset(formula, diagnosis.offset), diagnosis.reason);
        }
        if (o.code != result_ok) fail(o.code, std::nullopt, kalven_result_text(o.code));
    }

    // A formula written in the code page: a character the page lacks is a
    // CompileError.
    std::string engine_formula(std::string_view formula) const {
        try {
            return from_utf8(formula);
        } catch (const EncodingError& e) {
            throw CompileError(e.offset(), e.reason());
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
        if (converts(formula)) {
            const std::string converted = engine_formula(formula);
            with_terminated(converted, [&](const char* text) { code = call(text); });
        } else {
            with_terminated(formula, [&](const char* text) { code = call(text); });
        }
        return code;
    }

    // Throws for a failed code: CompileError, with the diagnosis, for a text
    // that does not compile; EngineError for any other code.
    [[noreturn]] void throw_failure(std::string_view formula, std::uint16_t code) const {
        if (code != result_not_a_formula) throw EngineError(code);
        kalven_diagnosis diagnosis{0, ""};
        const std::string converted = converts(formula) ? engine_formula(formula) : std::string(formula);
        with_terminated(converted, [&](const char* text) { kalven_diagnose(handle_, text, &diagnosis); });
        throw CompileError(user_offset(formula, diagnosis.offset), diagnosis.reason, hint_text(formula));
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
    Encoding encoding_ = Encoding::utf8;
    std::unique_ptr<CellSource> cells_;
};

// Where and why a sheet's formula does not compile; ok() when it does.
struct Diagnosis {
    std::size_t offset = 0;  // byte offset in the formula's text
    std::string reason;      // "" when it compiles

    bool ok() const { return reason.empty(); }
    explicit operator bool() const { return ok(); }
};

// A sheet of the C interface (kalven_sheet_create): cells named "A1" ...
// "IV8192" (or given as a CellPosition) that hold numbers, strings and
// formulas, recalculated when what they read changes.
//
//     kalven::Sheet sheet;
//     sheet["A1"] = 5;                      // a number
//     sheet.enter("A2", "+A1*2");           // as a user types it
//     sheet["A3"] = "+A2+1";                // so is a text assigned
//     sheet.value("A3").number;             // 11
//     {
//         auto batch = sheet.batch();       // recalculated once, at its end
//         sheet["A1"] = 6;
//         sheet["B1"] = "'+A1";             // the string "+A1"
//     }
//
// A cell name that names no cell throws std::invalid_argument; a failure of
// the C interface throws EngineError. A formula that does not compile is
// no exception: the cell holds it with the value ERR, and enter returns its
// Diagnosis. A failed creation leaves a sheet that is false and throws
// EngineError from every call. Threads as in kalven.h: calls on one sheet
// take turns.
class Sheet {
public:
    explicit Sheet(const Settings* settings = nullptr) noexcept : code_(kalven_sheet_create(&sheet_, settings)) {}
    explicit Sheet(const Settings& settings) noexcept : Sheet(&settings) {}
    ~Sheet() { kalven_sheet_free(sheet_); }
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;
    Sheet(Sheet&& other) noexcept
        : sheet_(std::exchange(other.sheet_, nullptr)), code_(std::exchange(other.code_, result_no_instance)) {}
    Sheet& operator=(Sheet&& other) noexcept {
        if (this != &other) {
            kalven_sheet_free(sheet_);
            sheet_ = std::exchange(other.sheet_, nullptr);
            code_ = std::exchange(other.code_, result_no_instance);
        }
        return *this;
    }

    explicit operator bool() const noexcept { return sheet_ != nullptr; }
    std::uint16_t creation_code() const noexcept { return code_; }
    kalven_sheet* get() const noexcept { return sheet_; }

    // One cell, to assign to or read: `sheet["A1"] = 5`, `Value v = sheet["A1"]`.
    class CellReference {
    public:
        CellReference(Sheet& sheet, CellPosition cell) : sheet_(sheet), cell_(cell) {}
        template <typename Number, std::enable_if_t<std::is_arithmetic_v<Number>, int> = 0>
        CellReference& operator=(Number n) {
            sheet_.set_number(cell_, static_cast<double>(n));
            return *this;
        }
        // Entered as a user types it.
        CellReference& operator=(std::string_view text) {
            sheet_.enter(cell_, text);
            return *this;
        }
        CellReference& operator=(const char* text) { return *this = std::string_view(text); }
        CellReference& operator=(const std::string& text) { return *this = std::string_view(text); }
        operator Value() const { return sheet_.value(cell_); }
        Value value() const { return sheet_.value(cell_); }

    private:
        Sheet& sheet_;
        CellPosition cell_;
    };
    CellReference operator[](std::string_view cell) { return CellReference(*this, position(cell)); }
    CellReference operator[](CellPosition cell) { return CellReference(*this, cell); }

    // A text as a user types it into the cell (kalven_sheet_enter).
    Diagnosis enter(std::string_view cell, std::string_view text) { return enter(position(cell), text); }
    Diagnosis enter(CellPosition cell, std::string_view text) {
        kalven_diagnosis why{0, ""};
        const std::uint16_t code = kalven_sheet_enter(sheet_, cell.column, cell.row, terminated(text).c_str(), &why);
        return diagnosed(code, why);
    }
    // A formula whatever its first character (kalven_sheet_set_formula).
    Diagnosis set_formula(std::string_view cell, std::string_view text) { return set_formula(position(cell), text); }
    Diagnosis set_formula(CellPosition cell, std::string_view text) {
        kalven_diagnosis why{0, ""};
        const std::uint16_t code =
            kalven_sheet_set_formula(sheet_, cell.column, cell.row, terminated(text).c_str(), &why);
        return diagnosed(code, why);
    }
    void set_number(std::string_view cell, double number) { set_number(position(cell), number); }
    void set_number(CellPosition cell, double number) {
        check(kalven_sheet_set_number(sheet_, cell.column, cell.row, number));
    }
    void set_string(std::string_view cell, std::string_view text) { set_string(position(cell), text); }
    void set_string(CellPosition cell, std::string_view text) {
        check(kalven_sheet_set_string(sheet_, cell.column, cell.row, terminated(text).c_str()));
    }
    void clear(std::string_view cell) { clear(position(cell)); }
    void clear(CellPosition cell) { check(kalven_sheet_clear(sheet_, cell.column, cell.row)); }

    // The cell's current value; an empty cell's kind is Kind::empty.
    Value value(std::string_view cell) const { return value(position(cell)); }
    Value value(CellPosition cell) const {
        kalven_value v;
        check(kalven_sheet_value(sheet_, cell.column, cell.row, &v));
        return Value{static_cast<Kind>(v.kind), v.number, v.text};
    }
    // The cell's entry: the text enter takes to make it again.
    std::string formula(std::string_view cell) const { return formula(position(cell)); }
    std::string formula(CellPosition cell) const {
        std::size_t length = 0;
        check(kalven_sheet_formula_text(sheet_, cell.column, cell.row, nullptr, 0, &length));
        std::string text(length + 1, '\0');
        check(kalven_sheet_formula_text(sheet_, cell.column, cell.row, text.data(), text.size(), &length));
        text.resize(length);
        return text;
    }
    // Why the cell's formula does not compile (ok() when it does).
    Diagnosis diagnosis(std::string_view cell) const { return diagnosis(position(cell)); }
    Diagnosis diagnosis(CellPosition cell) const {
        kalven_diagnosis why{0, ""};
        check(kalven_sheet_diagnosis(sheet_, cell.column, cell.row, &why));
        return Diagnosis{why.offset, why.reason};
    }

    // A batch: the changes until commit recalculate once.
    void begin() { check(kalven_sheet_begin(sheet_)); }
    void commit() { check(kalven_sheet_commit(sheet_)); }
    class Batch {
    public:
        explicit Batch(Sheet& sheet) : sheet_(&sheet) { sheet.begin(); }
        ~Batch() {
            if (sheet_ != nullptr) kalven_sheet_commit(sheet_->sheet_);
        }
        Batch(Batch&& other) noexcept : sheet_(std::exchange(other.sheet_, nullptr)) {}
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        Batch& operator=(Batch&&) = delete;

    private:
        Sheet* sheet_;
    };
    Batch batch() { return Batch(*this); }

    // The sheet's range names (kalven_sheet_define_name).
    void define_name(std::string_view name, std::string_view reference) {
        check(kalven_sheet_define_name(sheet_, terminated(name).c_str(), terminated(reference).c_str()));
    }
    void delete_name(std::string_view name) {
        check(kalven_sheet_define_name(sheet_, terminated(name).c_str(), nullptr));
    }
    // A sheet's mode is complete unless set otherwise; every formula is
    // evaluated again.
    void set_function_mode(FunctionMode mode) { check(kalven_sheet_set_function_mode(sheet_, static_cast<int>(mode))); }

    // The cells on a cycle, in walk order.
    std::vector<CellPosition> cycles() const {
        std::vector<kalven_reference> cells(kalven_sheet_cycles(sheet_, nullptr, 0));
        cells.resize(kalven_sheet_cycles(sheet_, cells.data(), cells.size()));
        std::vector<CellPosition> positions;
        for (const kalven_reference& r : cells) positions.push_back(CellPosition{r.first_column, r.first_row});
        return positions;
    }

    // CSV in (every field entered as typed) and out (values or entries).
    kalven_csv_report read_csv(std::string_view text) {
        kalven_csv_report report{0, 0, 0, ""};
        check(kalven_sheet_read_csv(sheet_, text.data(), text.size(), &report));
        return report;
    }
    std::string to_csv(bool formulas = false) const {
        const int what = formulas ? KALVEN_CSV_FORMULAS : KALVEN_CSV_VALUES;
        std::size_t length = 0;
        check(kalven_sheet_write_csv(sheet_, what, nullptr, 0, &length));
        std::string text(length + 1, '\0');
        check(kalven_sheet_write_csv(sheet_, what, text.data(), text.size(), &length));
        text.resize(length);
        return text;
    }

private:
    static CellPosition position(std::string_view name) {
        const std::optional<CellPosition> p = parse_cell_name(name);
        if (!p) throw std::invalid_argument("not a cell name: " + std::string(name));
        return *p;
    }
    // The text with its terminator; a NUL inside it would end it early.
    static std::string terminated(std::string_view text) {
        if (text.find('\0') != std::string_view::npos) throw std::invalid_argument("a text holds a NUL byte");
        return std::string(text);
    }
    void check(std::uint16_t code) const {
        if (code != result_ok) throw EngineError(sheet_ == nullptr ? code_ : code);
    }
    // A formula that does not compile is its diagnosis; any other failure throws.
    Diagnosis diagnosed(std::uint16_t code, const kalven_diagnosis& why) const {
        if (code != result_ok && why.reason[0] == '\0') check(code);
        return Diagnosis{why.offset, why.reason};
    }

    kalven_sheet* sheet_ = nullptr;
    std::uint16_t code_ = result_no_instance;
};

}  // namespace kalven

#endif  // KALVEN_KALVEN_HPP

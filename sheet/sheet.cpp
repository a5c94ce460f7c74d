/*
 * Keeps constants and formula results side by side in one grid of kinds and bits, and recomputes
 * the formulas after edits. An edit drops what the cell held, stores or compiles the new content
 * and tells the dependency graph. A recalculation then has the graph call evaluate, whose runs
 * fetch their operands from the same grid through read_cell. The edited_ flag marks work still
 * due, so that inside a batch a read or the last commit does it. Helpers that take an Instance&
 * must be called inside a frame opened by run_on_own_instance, and edits start the recalculation
 * only after their own frame has ended.
 */
#include "sheet/sheet.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/instance.h"
#include "compiler/range_names.h"
#include "engine/request.h"
#include "evaluator/stack.h"
#include "sheet/entry_rule.h"

namespace kalven::sheet {
namespace {

constexpr std::uint8_t kind_empty = KALVEN_CELL_EMPTY;
constexpr std::uint8_t kind_number = KALVEN_CELL_NUMBER;
constexpr std::uint8_t kind_string = KALVEN_CELL_STRING;
constexpr std::uint8_t kind_na = KALVEN_CELL_NA;
constexpr std::uint8_t kind_err = KALVEN_CELL_ERR;

// A double with all of these bits set is an infinity or a NaN.
constexpr std::uint64_t exponent_bits = 0x7FF0'0000'0000'0000ULL;
constexpr std::uint64_t sign_bit = 0x8000'0000'0000'0000ULL;

// Takes rows from 1 while last_row counts from 0, hence the + 1. Refusing row 0 here is what lets
// callers compute row - 1 without wrapping round to 65535.
bool valid_cell(std::uint16_t column, std::uint16_t row) {
    return column <= last_column && row >= 1 && row <= last_row + 1;
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr bool is_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The words of a formula text that could be range names, upper-cased:
// outside string literals, not after "@" (a function) or "#" (an operator
// word).
std::vector<std::string> name_words(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size(); ++i) {
                // A doubled quote stays inside the literal: the inner ++i steps onto the second
                // quote and the loop goes on. At a closing quote the same ++i leaves i on the
                // character after it, so in "a""b"+TAX the scan resumes at the plus sign.
                if (text[i] == '"' && (i + 1 >= text.size() || text[++i] != '"')) break;
            }
            continue;
        }
        if (!is_name_character(c)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && is_name_character(text[end])) ++end;
        const std::string_view word = text.substr(i, end - i);
        const char before = i > 0 ? text[i - 1] : '\0';
        // Most words are cell addresses: a letter or two and a digit.
        const bool address = word.size() > 1 && is_letter(word[0]) &&
                             (is_digit(word[1]) || (word.size() > 2 && is_letter(word[1]) && is_digit(word[2])));
        // The test is by shape alone: AB12 is passed over as an address, while TAX goes on to
        // is_range_name.
        if (!address && before != '@' && before != '#' && is_range_name(word)) {
            std::string upper(word);
            for (char& u : upper) u = static_cast<char>(u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u);
            // Each word is listed once however often the formula uses it, so index_words handles a
            // node once per word.
            if (std::find(words.begin(), words.end(), upper) == words.end()) words.push_back(std::move(upper));
        }
        i = end;
    }
    return words;
}

// A value as the kind and bits a cell keeps for it.
std::uint8_t kind_of(const StackValue& v) {
    if (v.is_string()) return kind_string;
    if (v.is_na()) return kind_na;
    if (v.is_err()) return kind_err;
    return kind_number;
}

}  // namespace

// On any failure the local unique_ptr destroys the half-made sheet, and with it the instance, and
// `out` is not touched.
std::uint16_t Sheet::create(const struct kalven_settings* settings, std::unique_ptr<Sheet>& out) {
    std::unique_ptr<Sheet> sheet(new Sheet);
    if (const std::uint16_t code = CE16CREATEINSTANCE(&sheet->handle_); code != KALVEN_OK) {
        // A zero handle tells the destructor that there is no instance to destroy.
        sheet->handle_ = 0;
        return code;
    }
    std::uint16_t code = KALVEN_OK;
    if (settings != nullptr) code = kalven_set_settings(sheet->handle_, settings);
    // The reader's context is the sheet's own address. It stays valid when the unique_ptr moves to
    // the caller, because the sheet itself does not move.
    if (code == KALVEN_OK) code = kalven_set_cell_reader(sheet->handle_, read_cell, sheet.get());
    // A sheet computes every function: the cells are there for them.
    if (code == KALVEN_OK) code = kalven_set_function_mode(sheet->handle_, KALVEN_FUNCTIONS_COMPLETE);
    if (code != KALVEN_OK) return code;
    out = std::move(sheet);
    return KALVEN_OK;
}

Sheet::~Sheet() {
    if (handle_ != 0) CE16DESTROYINSTANCE(handle_);
}

std::uint16_t Sheet::run_on_own_instance(auto work) { return run_on_instance(handle_, work); }

// Called by the engine during a run, with rows from 1. It hands out the value as stored and starts
// no recalculation, so a formula's precedents must have been evaluated before it.
void Sheet::read_cell(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
    const auto* self = static_cast<const Sheet*>(context);
    const CellIndex cell = cell_index(column, static_cast<std::uint16_t>(row - 1));
    const ValueBlock* block = self->values_.find(cell);
    // A cell in a block that was never made leaves *out as the engine passed it.
    if (block == nullptr) return;
    const std::uint32_t slot = CellGrid<ValueBlock>::slot(cell);
    const std::uint8_t kind = block->kind[slot];
    out->kind = static_cast<kalven_cell_kind>(kind);
    if (kind == kind_number) {
        out->number = std::bit_cast<double>(block->value[slot]);
    } else if (kind == kind_string) {
        // The pointer leads into strings_, so it holds only until that string is changed or the
        // vector grows.
        out->text = self->strings_[block->value[slot]].c_str();
    }
}

// Returns the number under which the text is kept, taking a freed number before growing the
// vector. A caller must hand the number to store_value, which is what later frees it.
std::uint32_t Sheet::keep_string(std::string_view text) {
    if (!free_strings_.empty()) {
        const std::uint32_t id = free_strings_.back();
        strings_[id].assign(text);
        // Popped only after the assignment, so that a failed allocation leaves the number on the
        // free list.
        free_strings_.pop_back();
        return id;
    }
    strings_.emplace_back(text);
    return static_cast<std::uint32_t>(strings_.size() - 1);
}

// The one place where a cell's string number is given back. If a cell holding string 7 is given
// string 3, the text of 7 is emptied and 7 goes on the free list; storing 7 again over itself
// frees nothing.
void Sheet::store_value(CellIndex cell, std::uint8_t kind, std::uint64_t value) {
    ValueBlock& block = values_.at(cell);
    const std::uint32_t slot = CellGrid<ValueBlock>::slot(cell);
    if (block.kind[slot] == kind_string) {
        const auto id = static_cast<std::uint32_t>(block.value[slot]);
        if (!(kind == kind_string && value == id)) {
            strings_[id].clear();
            strings_[id].shrink_to_fit();
            free_strings_.push_back(id);
        }
    }
    block.kind[slot] = kind;
    block.value[slot] = value;
}

void Sheet::release_content(CellIndex cell) {
    if (const Node node = graph_.node_at(cell); node != no_node) {
        // The words are found from the formula's text, so this must come before the record is
        // reset.
        index_words(node, false);
        graph_.remove(node);
        formulas_[node] = FormulaRecord{};
    }
    // A cell without a block is already empty, and store_value is not called for it.
    if (values_.find(cell) != nullptr) store_value(cell, kind_empty, 0);
}

// The flag is set before the batch test: in a batch nothing is computed now, and the flag is what
// makes the next read or the commit do it.
std::uint16_t Sheet::changed(CellIndex cell) {
    graph_.note_changed(cell);
    edited_ = true;
    return recalculate_unless_batched();
}

std::uint16_t Sheet::recalculate_if_due() { return edited_ ? recalculate() : std::uint16_t{KALVEN_OK}; }

std::uint16_t Sheet::recalculate() {
    edited_ = false;
    const std::uint16_t code = run_on_own_instance([this](Instance& in) -> std::uint16_t {
        // evaluate gets no instance from the graph, so it takes this pointer, which is set only
        // while the frame is open.
        in_ = &in;
        try {
            // The graph picks the formulas and their order and calls evaluate for each. A failed
            // allocation is caught inside the frame, so that in_ is cleared and the failure leaves
            // as a code.
            graph_.recalculate(*this);
        } catch (const std::bad_alloc&) {
            in_ = nullptr;
            return KALVEN_ERROR_NO_CELL_MEMORY;
        }
        in_ = nullptr;
        return KALVEN_OK;
    });
    if (code != KALVEN_OK) {
        // Any failure, of the frame or of memory, makes the graph give up the unfinished pass and
        // leaves the sheet marked as edited, so the next read or edit outside a batch tries again.
        graph_.abandon_recalculation();
        edited_ = true;
    }
    return code;
}

// A formula that the graph calls erroneous, or that has no bytecode, gets ERR without being run.
void Sheet::evaluate(Node node, bool erroneous) {
    FormulaRecord& formula = formulas_[node];
    const CellIndex cell = graph_.cell_of(node);
    StackValue value = constants::err;
    if (!erroneous && formula.bytecode) {
        if (run_at(*in_, formula.bytecode.get(), column_of(cell), row_of(cell), value, scratch_text_) != KALVEN_OK) {
            value = constants::err;
        }
    }
    // The record keeps the value as the run left it, while the grid gets the packed double that
    // other formulas read. value() writes its text from the record.
    formula.value = value;
    const std::uint8_t kind = kind_of(value);
    if (kind == kind_string) {
        // The new text gets its number before store_value frees the old one, so the two numbers
        // differ.
        store_value(cell, kind_string, keep_string(scratch_text_));
    } else {
        store_value(cell, kind, kind == kind_number ? pack(value) : 0);
    }
}

// Removal must see the same text as the addition did: call with false before the text changes and
// with true after. A word's entry goes away with its last formula, so a find by word succeeds only
// if some formula uses it.
void Sheet::index_words(Node node, bool add) {
    for (const std::string& word : name_words(formulas_[node].text)) {
        if (add) {
            formulas_by_word_[word].insert(node);
        } else if (const auto found = formulas_by_word_.find(word); found != formulas_by_word_.end()) {
            found->second.erase(node);
            if (found->second.empty()) formulas_by_word_.erase(found);
        }
    }
}

void Sheet::compile_formula(Instance& in, Node node) {
    FormulaRecord& formula = formulas_[node];
    const CellIndex cell = graph_.cell_of(node);
    // program_ is shared scratch, overwritten by each compilation, so whatever the formula needs
    // later is copied out of it below.
    compile_at(in, formula.text, column_of(cell), row_of(cell), program_);
    formula.code = program_.code;
    formula.diagnosis = program_.diagnosis;
    formula.bytecode.reset();
    if (program_.code == KALVEN_OK) {
        // A block of exactly the bytecode's size; after a failed compilation the pointer stays
        // null, and evaluate turns that into ERR.
        formula.bytecode.reset(new std::uint8_t[program_.bytecode.size()]);
        std::memcpy(formula.bytecode.get(), program_.bytecode.data(), program_.bytecode.size());
    }
    // Done for a failed compilation too, so that the graph does not keep the cells the previous
    // text read.
    graph_.replace_precedents(node, program_.references, program_.is_volatile);
}

// For callers outside a frame. If the frame itself fails, the formula is left like one that did
// not compile: no bytecode, no precedents, and the failure's code and text as its diagnosis.
void Sheet::compile_formula(Node node) {
    const std::uint16_t code = run_on_own_instance([&](Instance& in) -> std::uint16_t {
        compile_formula(in, node);
        return KALVEN_OK;
    });
    if (code != KALVEN_OK) {
        FormulaRecord& formula = formulas_[node];
        formula.bytecode.reset();
        formula.code = code;
        formula.diagnosis = kalven_diagnosis{0, kalven_result_text(code)};
        graph_.replace_precedents(node, {}, false);
    }
}

// Stores the text even when it does not compile; the cell then shows ERR and keeps the diagnosis.
// A cell that already has a formula keeps its node, and only a new node needs the old constant
// released and room made for its record.
std::uint16_t Sheet::enter_formula(Instance& in, CellIndex cell, std::string_view text, kalven_diagnosis* why) {
    Node node = graph_.node_at(cell);
    if (node == no_node) {
        release_content(cell);
        node = graph_.add(cell, {}, false);
        formulas_.make_room(node);
    } else {
        // The old text's words leave the index before the text is overwritten.
        index_words(node, false);
    }
    FormulaRecord& formula = formulas_[node];
    formula.text.assign(text);
    index_words(node, true);
    compile_formula(in, node);
    if (why != nullptr) *why = formula.diagnosis;
    edited_ = true;
    return formula.code;
}

std::uint16_t Sheet::enter(std::uint16_t column, std::uint16_t row, std::string_view text, kalven_diagnosis* why) {
    if (!valid_cell(column, row)) return KALVEN_NOT_A_FORMULA;
    if (why != nullptr) *why = kalven_diagnosis{0, ""};
    Entry entry{};
    std::uint16_t formula_code = KALVEN_OK;
    const std::uint16_t code = run_on_own_instance([&](Instance& in) -> std::uint16_t {
        entry = classify_entry(in, text);
        // Only a formula is entered inside this frame, as it is compiled on the instance. The
        // other kinds wait for the switch below, since their setters may recalculate, which opens
        // a frame of its own.
        if (entry.kind == EntryKind::formula) {
            formula_code = enter_formula(in, cell_index(column, static_cast<std::uint16_t>(row - 1)), entry.text, why);
        }
        return KALVEN_OK;
    });
    if (code != KALVEN_OK) return code;
    switch (entry.kind) {
        case EntryKind::empty:
            return clear(column, row);
        case EntryKind::number:
            return set_number(column, row, entry.number);
        case EntryKind::formula:
            // A failed recalculation is reported ahead of the compilation's own code.
            if (const std::uint16_t recalculated = recalculate_unless_batched(); recalculated != KALVEN_OK) {
                return recalculated;
            }
            return formula_code;
        case EntryKind::string:
            return set_string(column, row, entry.text);
    }
    return KALVEN_ERROR_UNEXPECTED;
}

std::uint16_t Sheet::set_number(std::uint16_t column, std::uint16_t row, double number) {
    if (!valid_cell(column, row)) return KALVEN_NOT_A_FORMULA;
    std::uint64_t bits = std::bit_cast<std::uint64_t>(number);
    // Infinities and NaNs are refused before the cell is touched, so its old content stays.
    if ((bits & exponent_bits) == exponent_bits) return KALVEN_NOT_A_FORMULA;  // no value of the engine's
    if ((bits & ~sign_bit) == 0) bits = 0;                                     // -0 is the 0 formulas read
    const CellIndex cell = cell_index(column, static_cast<std::uint16_t>(row - 1));
    // Must precede store_value: it removes a formula's node and frees a string, and it leaves the
    // cell empty.
    release_content(cell);
    store_value(cell, kind_number, bits);
    return changed(cell);
}

std::uint16_t Sheet::set_string(std::uint16_t column, std::uint16_t row, std::string_view text) {
    if (!valid_cell(column, row)) return KALVEN_NOT_A_FORMULA;
    const CellIndex cell = cell_index(column, static_cast<std::uint16_t>(row - 1));
    release_content(cell);
    store_value(cell, kind_string, keep_string(text));
    return changed(cell);
}

// Unlike enter, takes the text as a formula without classifying it. The result is the
// compilation's code, and the cell holds the formula whatever that code is.
std::uint16_t Sheet::set_formula(std::uint16_t column, std::uint16_t row, std::string_view text,
                                 kalven_diagnosis* why) {
    if (!valid_cell(column, row)) return KALVEN_NOT_A_FORMULA;
    std::uint16_t formula_code = KALVEN_OK;
    const std::uint16_t code = run_on_own_instance([&](Instance& in) -> std::uint16_t {
        formula_code = enter_formula(in, cell_index(column, static_cast<std::uint16_t>(row - 1)), text, why);
        return KALVEN_OK;
    });
    if (code != KALVEN_OK) return code;
    if (const std::uint16_t recalculated = recalculate_unless_batched(); recalculated != KALVEN_OK) return recalculated;
    return formula_code;
}

std::uint16_t Sheet::clear(std::uint16_t column, std::uint16_t row) {
    if (!valid_cell(column, row)) return KALVEN_NOT_A_FORMULA;
    const CellIndex cell = cell_index(column, static_cast<std::uint16_t>(row - 1));
    release_content(cell);
    return changed(cell);
}

std::uint16_t Sheet::value(std::uint16_t column, std::uint16_t row, kalven_value& out) {
    if (!valid_cell(column, row)) return KALVEN_NOT_A_FORMULA;
    // Looks at edited_ and not at the batch depth, so a read inside a batch sees the edits made so
    // far.
    if (const std::uint16_t code = recalculate_if_due(); code != KALVEN_OK) return code;
    const CellIndex cell = cell_index(column, static_cast<std::uint16_t>(row - 1));
    const ValueBlock* block = values_.find(cell);
    const std::uint32_t slot = CellGrid<ValueBlock>::slot(cell);
    const std::uint8_t kind = block != nullptr ? block->kind[slot] : kind_empty;
    kalven_value v;
    v.number = 0;
    v.text[0] = '\0';
    if (kind == kind_empty) {
        v.kind = KALVEN_EMPTY;
    } else if (kind == kind_string) {
        v.kind = KALVEN_STRING;
        const std::string& text = strings_[block->value[slot]];
        // A longer string is cut to leave room for the terminating null.
        const std::size_t length = std::min<std::size_t>(text.size(), KALVEN_RESULT_SIZE - 1);
        std::memcpy(v.text, text.data(), length);
        v.text[length] = '\0';
    } else {
        const Node node = graph_.node_at(cell);
        // A formula's value comes from its record as the run left it; a constant has no node and
        // is unpacked from its bits.
        const StackValue exact = node != no_node ? formulas_[node].value : unpack(block->value[slot]);
        v.kind = kind == kind_number ? KALVEN_NUMBER : kind == kind_na ? KALVEN_NA : KALVEN_ERR;
        if (kind == kind_number) v.number = std::bit_cast<double>(block->value[slot]);
        const std::uint16_t code = run_on_own_instance([&](Instance& in) -> std::uint16_t {
            // The engine writes the text of what lies on its stack, so the value is pushed alone
            // on a fresh one.
            reset_stack(in);
            push(in, exact);
            write_result_text(in, v.text);
            return KALVEN_OK;
        });
        if (code != KALVEN_OK) return code;
    }
    // Assigned last, so a failure leaves the caller's value as it was.
    out = v;
    return KALVEN_OK;
}

std::string Sheet::number_entry_text(double number) {
    // The shortest text that reads back as the number, with the engine's
    // own reader and decimal character.
    char decimal = '.';
    run_on_own_instance([&](Instance& in) -> std::uint16_t {
        decimal = in.national.decimal;
        return KALVEN_OK;
    });
    std::string best;
    const auto reads_back = [&](const std::string& text) {
        bool same = false;
        run_on_own_instance([&](Instance& in) -> std::uint16_t {
            const Entry entry = classify_entry(in, text);
            // Compares bits and not values, so that only the identical double counts as read back.
            same = entry.kind == EntryKind::number &&
                   std::bit_cast<std::uint64_t>(entry.number) == std::bit_cast<std::uint64_t>(number);
            return KALVEN_OK;
        });
        return same;
    };
    const auto c_text = [](const char* format, int precision, double d) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, precision, d);
        return std::string(buffer);
    };
    const auto written = [&](const char* format, int precision, double d) {
        std::string text = c_text(format, precision, d);
        std::replace(text.begin(), text.end(), '.', decimal);
        return text;
    };
    // A whole number below 10^15 as its digits; any other in the fewest
    // significant digits that the C library reads back as the same double,
    // then more should the engine's reader round that text otherwise.
    const double magnitude = number < 0 ? -number : number;
    // The size test comes first because it keeps the cast to a 64-bit integer in range.
    if (magnitude < 1e15 && number == static_cast<double>(static_cast<std::int64_t>(number))) {
        std::string text = written("%.*f", 0, number);
        if (reads_back(text)) return text;
    }
    // Seventeen significant digits tell any two doubles apart, so the search ends there: 0.1 needs
    // one digit, one third needs sixteen. This loop uses the C library's own text, before the
    // decimal character is replaced.
    int precision = 1;
    while (precision < 17 && std::strtod(c_text("%.*g", precision, number).c_str(), nullptr) != number) ++precision;
    best = written("%.*g", precision, number);
    // Starts at the C library's shortest precision and adds digits up to 20. If the engine's
    // reader accepts none of these texts, the shortest one is returned.
    for (int p = precision; p <= 20; ++p) {
        const std::string text = written("%.*g", p, number);
        if (reads_back(text)) return text;
    }
    return best;
}

std::uint16_t Sheet::entry_text(std::uint16_t column, std::uint16_t row, std::string& out) {
    if (!valid_cell(column, row)) return KALVEN_NOT_A_FORMULA;
    const CellIndex cell = cell_index(column, static_cast<std::uint16_t>(row - 1));
    out.clear();
    // A formula gives back its text as entered, whatever its value, so no recalculation is needed
    // here.
    if (const Node node = graph_.node_at(cell); node != no_node) {
        out = formulas_[node].text;
        return KALVEN_OK;
    }
    const ValueBlock* block = values_.find(cell);
    const std::uint32_t slot = CellGrid<ValueBlock>::slot(cell);
    const std::uint8_t kind = block != nullptr ? block->kind[slot] : kind_empty;
    if (kind == kind_number) {
        out = number_entry_text(std::bit_cast<double>(block->value[slot]));
    } else if (kind == kind_string) {
        const std::string& text = strings_[block->value[slot]];
        bool as_typed = false;
        run_on_own_instance([&](Instance& in) -> std::uint16_t {
            const Entry entry = classify_entry(in, text);
            // The bare text will do only if entering it would give a string of the same length.
            // Where it would be read as a number or a formula, or lose a character, an apostrophe
            // goes in front: a string 12 that classifies as a number comes back as '12.
            as_typed = entry.kind == EntryKind::string && entry.text.size() == text.size();
            return KALVEN_OK;
        });
        out = as_typed ? text : "'" + text;
    }
    return KALVEN_OK;
}

std::uint16_t Sheet::diagnosis(std::uint16_t column, std::uint16_t row, kalven_diagnosis& out) {
    if (!valid_cell(column, row)) return KALVEN_NOT_A_FORMULA;
    const Node node = graph_.node_at(cell_index(column, static_cast<std::uint16_t>(row - 1)));
    // Constants and empty cells give the blank diagnosis.
    out = node != no_node ? formulas_[node].diagnosis : kalven_diagnosis{0, ""};
    return KALVEN_OK;
}

std::uint16_t Sheet::begin() {
    ++batch_depth_;
    return KALVEN_OK;
}

// Batches nest, and only the outermost commit recalculates: with two begins, the first commit
// takes the depth from 2 to 1 and computes nothing. A commit without a begin is refused before the
// depth could go negative. If a read has already brought the sheet up to date, nothing is run.
std::uint16_t Sheet::commit() {
    if (batch_depth_ == 0) return KALVEN_NOT_A_FORMULA;
    return --batch_depth_ == 0 ? recalculate_if_due() : std::uint16_t{KALVEN_OK};
}

std::uint16_t Sheet::define_name(const char* name, const char* reference) {
    if (const std::uint16_t code = kalven_define_name(handle_, name, reference); code != KALVEN_OK) return code;
    std::string word(name);
    // The index holds its words in upper case, so the name is brought to the same form.
    for (char& u : word) u = static_cast<char>(u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u);
    if (const auto found = formulas_by_word_.find(word); found != formulas_by_word_.end()) {
        const std::vector<Node> users(found->second.begin(), found->second.end());
        // Words are indexed whether or not their formula compiled, so a formula entered before its
        // name existed is found and compiled again here.
        for (const Node node : users) compile_formula(node);
        edited_ = true;
        return recalculate_unless_batched();
    }
    return KALVEN_OK;
}

// Marks the formulas for evaluation but does not compile them again.
std::uint16_t Sheet::set_function_mode(int mode) {
    if (const std::uint16_t code = kalven_set_function_mode(handle_, mode); code != KALVEN_OK) return code;
    // end() is the room in the chunks and not the number of formulas: a single formula already
    // gives 4096. Records without a formula have an empty text, as release_content resets them,
    // and are skipped.
    for (Node node = 1; node < formulas_.end(); ++node) {
        if (!formulas_[node].text.empty()) graph_.note_dirty(node);
    }
    edited_ = true;
    return recalculate_unless_batched();
}

std::vector<CellIndex> Sheet::cycles() {
    // The graph's list of cycles is as of its last recalculation, so pending edits are worked in
    // first.
    recalculate_if_due();
    return graph_.cycle_cells();
}

void Sheet::extent(std::uint16_t& columns, std::uint16_t& rows) {
    recalculate_if_due();
    columns = 0;
    rows = 0;
    // Steps from block to block, so a block that was never made costs one lookup.
    for (CellIndex first = 0; first < cell_count; first += block_rows) {
        const ValueBlock* block = values_.find(first);
        if (block == nullptr) continue;
        for (std::uint32_t slot = 0; slot < block_rows; ++slot) {
            if (block->kind[slot] == kind_empty) continue;
            const CellIndex cell = first + slot;
            // The two maxima are independent: with cells only at column 2, row 0 and column 0, row
            // 9 (both from 0) the extent is 3 by 10, though no cell need lie at that corner.
            columns = std::max<std::uint16_t>(columns, static_cast<std::uint16_t>(column_of(cell) + 1));
            rows = std::max<std::uint16_t>(rows, static_cast<std::uint16_t>(row_of(cell) + 1));
        }
    }
}

std::size_t Sheet::allocated_bytes() const {
    std::size_t bytes = sizeof *this + values_.allocated_bytes() + graph_.allocated_bytes() +
                        formulas_.allocated_bytes() + strings_.capacity() * sizeof(std::string);
    // Capacities up to 15 are taken to lie inside the std::string object, already counted above; a
    // longer one adds its capacity and the terminator, so 30 adds 31.
    for (const std::string& s : strings_) bytes += s.capacity() > 15 ? s.capacity() + 1 : 0;
    return bytes;
}

}  // namespace kalven::sheet

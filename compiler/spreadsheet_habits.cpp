#include "compiler/spreadsheet_habits.h"

#include <cstring>

#include "base/functions.h"

namespace kalven {
namespace {

constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_space(char c) { return c == ' ' || c == '\t'; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The characters of one name: a function's ("STDEV.P") or a cell's ("B12").
constexpr bool is_name_character(char c) { return is_letter(c) || is_digit(c) || c == '.' || c == '_'; }

// `name` in either case is `upper_name`.
bool same_name(std::string_view name, std::string_view upper_name) {
    if (name.size() != upper_name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (upper(name[i]) != upper_name[i]) return false;
    }
    return true;
}

// The function of the list that a formula writes as "@" + name, with its
// "(" when `with_arguments`.
const FunctionDefinition* listed_function(std::string_view name, bool with_arguments) {
    for (const FunctionDefinition& f : functions) {
        if (!f.has_name_slot || f.name.size() != name.size() + 1 + (with_arguments ? 1 : 0)) continue;
        if (with_arguments != f.name.ends_with('(')) continue;
        if (same_name(name, f.name.substr(1, name.size()))) return &f;
    }
    return nullptr;
}

const ForeignFunction* foreign_function(std::string_view name) {
    for (const ForeignFunction& f : foreign_functions) {
        if (same_name(name, f.name)) return &f;
    }
    return nullptr;
}

// The signature of the function a formula begins with `name` ("@PMT(").
std::string_view signature_of(std::string_view name) {
    for (const FunctionDefinition& f : functions) {
        if (f.name == name) return f.signature;
    }
    return name;
}

// Writes the text rewritten, and notes the habits it meets. The room is
// enough for any text of longest_habit_text characters: no rewrite makes a
// text more than three times as long.
class Rewriter {
public:
    Rewriter(const NationalSettings& national, std::string_view text, HabitsFound& habits)
        : national_(national), text_(text), habits_(habits) {}

    // Writes text[from, to) rewritten.
    void rewrite(std::size_t from, std::size_t to) {
        std::size_t i = from;
        while (i < to) {
            const std::size_t next = rewrite_at(i, to);
            if (next != i) {
                i = next;
            } else {
                put(text_[i++]);
            }
        }
    }

    void begin_with_plus() {
        if (length_ > 0 && (out_[0] == '@' || out_[0] == '+' || out_[0] == '-')) return;
        if (length_ == out_.size()) return;
        std::memmove(out_.data() + 1, out_.data(), length_);
        out_[0] = '+';
        ++length_;
    }

    void note(Habit habit, std::string_view example = {}) {
        const auto h = static_cast<std::size_t>(habit);
        if (habits_.found[h]) return;
        habits_.found[h] = true;
        note_example(habit, example);
    }

    // Hands over the rewrite when every habit could be rewritten and it fits.
    void finish() {
        if (habits_.found[static_cast<std::size_t>(Habit::spaces)]) {
            note_example(Habit::spaces, spaces_elsewhere_ ? "outside strings" : "between arguments");
        }
        habits_.rewritten = rewritable_ && length_ < rewrite_size;
        if (!habits_.rewritten) return;
        std::memcpy(habits_.rewrite.data(), out_.data(), length_);
        habits_.rewrite[length_] = '\0';
    }

private:
    // Rewrites what begins at text[i] when it is a habit, or a string, a
    // name or a space, and returns where the text goes on; i when the
    // character is copied as it is.
    std::size_t rewrite_at(std::size_t i, std::size_t to) {
        const char c = text_[i];
        if (c == '"') {
            const std::size_t end = string_end(i, to);
            put(text_.substr(i, end - i));
            return end;
        }
        if (is_space(c)) return skip_spaces(i, to);
        if (c == ':') return colon_range(i, to);
        if (c == '#' && starts_with_name(i, to, "#N/A")) {
            put("@NA");
            note(Habit::error_literal);
            return i + 4;
        }
        if (c == '@') return at_name(i, to);
        if (is_letter(c) && starts_name(i)) return name(i, to);
        return i;
    }

    // A name begins at a letter after no character of a name, a "$"
    // (absolute references), "@" or "#" (#AND#, #OR#, #NOT#).
    bool starts_name(std::size_t i) const {
        if (i == 0) return true;
        const char before = text_[i - 1];
        return !is_name_character(before) && before != '$' && before != '@' && before != '#';
    }

    std::size_t name_end(std::size_t i, std::size_t to) const {
        while (i < to && is_name_character(text_[i])) ++i;
        return i;
    }

    std::size_t spaces_end(std::size_t i, std::size_t to) const {
        while (i < to && is_space(text_[i])) ++i;
        return i;
    }

    bool starts_with_name(std::size_t i, std::size_t to, std::string_view upper_name) const {
        return to - i >= upper_name.size() && same_name(text_.substr(i, upper_name.size()), upper_name);
    }

    // One past the quotation mark that ends the string at `open` (a doubled
    // one stands for one), or `to` when it does not end.
    std::size_t string_end(std::size_t open, std::size_t to) const {
        for (std::size_t i = open + 1; i < to; ++i) {
            if (text_[i] != '"') continue;
            if (i + 1 < to && text_[i + 1] == '"') {
                ++i;
                continue;
            }
            return i + 1;
        }
        return to;
    }

    // The ")" that closes the "(" at `open`, or `to`.
    std::size_t closing_parenthesis(std::size_t open, std::size_t to) const {
        int depth = 0;
        for (std::size_t i = open; i < to; ++i) {
            if (text_[i] == '"') {
                i = string_end(i, to) - 1;
            } else if (text_[i] == '(') {
                ++depth;
            } else if (text_[i] == ')' && --depth == 0) {
                return i;
            }
        }
        return to;
    }

    bool is_separator(char c) const {
        return c == ';' || (c == national_.list_separator && c != national_.decimal && c != '\0');
    }

    // Characters that a space between them keeps apart as two tokens.
    bool keeps_apart(char before, char after) const {
        const auto joins = [this](char c) { return is_name_character(c) || c == '$' || c == national_.decimal; };
        return joins(before) && joins(after);
    }

    std::size_t skip_spaces(std::size_t i, std::size_t to) {
        const std::size_t end = spaces_end(i, to);
        const char before = length_ > 0 ? out_[length_ - 1] : '\0';
        const char after = end < to ? text_[end] : '\0';
        if (keeps_apart(before, after)) rewritable_ = false;
        const bool between_arguments =
            (is_separator(before) || before == '(') ? after != '\0' : (is_separator(after) || after == ')');
        if (!between_arguments || before == '\0' || after == '\0') spaces_elsewhere_ = true;
        note(Habit::spaces);
        return end;
    }

    // A cell name that ends the rewrite so far: where it begins, or
    // length_ when there is none.
    std::size_t cell_before() const {
        std::size_t i = length_;
        while (i > 0 && is_digit(out_[i - 1])) --i;
        if (i == length_) return length_;
        if (i > 0 && out_[i - 1] == '$') --i;
        const std::size_t letters_end = i;
        while (i > 0 && letters_end - i < 2 && is_letter(out_[i - 1])) --i;
        if (i == letters_end) return length_;
        if (i > 0 && out_[i - 1] == '$') --i;
        if (i > 0 && (is_name_character(out_[i - 1]) || out_[i - 1] == '$')) return length_;
        return i;
    }

    // The end of the cell name that begins at text[i], or i when none does.
    std::size_t cell_after(std::size_t i, std::size_t to) const {
        std::size_t p = i;
        if (p < to && text_[p] == '$') ++p;
        const std::size_t letters = p;
        while (p < to && p - letters < 2 && is_letter(text_[p])) ++p;
        if (p == letters) return i;
        if (p < to && text_[p] == '$') ++p;
        const std::size_t digits = p;
        while (p < to && is_digit(text_[p])) ++p;
        if (p == digits || (p < to && is_name_character(text_[p]))) return i;
        return p;
    }

    // "A1:B2" is the range "A1..B2".
    std::size_t colon_range(std::size_t i, std::size_t to) {
        const std::size_t left = cell_before();
        const std::size_t right_end = cell_after(i + 1, to);
        if (left == length_ || right_end == i + 1) return i;
        char example[habit_example_size];
        std::size_t n = 0;
        for (std::size_t k = left; k < length_ && n < sizeof example - 3; ++k) example[n++] = upper(out_[k]);
        example[n++] = '.';
        example[n++] = '.';
        for (std::size_t k = i + 1; k < right_end && n < sizeof example; ++k) example[n++] = upper(text_[k]);
        note(Habit::colon_range, std::string_view(example, n));
        put("..");
        return i + 1;
    }

    // A call of a function named `name`, whose "(" is at `open`: written as
    // this language writes it when the name is one of another spreadsheet's
    // or lacks its "@". Returns where the text goes on, or `open` when it is
    // no call of a known function.
    std::size_t call(std::string_view name, std::size_t open, std::size_t to, bool has_at) {
        const ForeignFunction* foreign = has_at ? nullptr : foreign_function(name);
        if (foreign == nullptr && has_at && listed_function(name, true) == nullptr) foreign = foreign_function(name);
        if (foreign != nullptr) {
            put(foreign->here);
            if (foreign->same_arguments) {
                note(Habit::function_name, foreign->here);
            } else {
                note(Habit::function_name, signature_of(foreign->here));
                rewritable_ = false;
            }
            return open + 1;
        }
        if (const FunctionDefinition* f = listed_function(name, true); f != nullptr) {
            put(f->name);
            if (!has_at) note(Habit::function_name, f->name);
            return open + 1;
        }
        // "PI()": a function without arguments is written without parentheses.
        const std::size_t close = spaces_end(open + 1, to);
        if (const FunctionDefinition* f = listed_function(name, false);
            f != nullptr && close < to && text_[close] == ')') {
            put(f->name);
            note(Habit::function_name, f->name);
            return close + 1;
        }
        return open;
    }

    std::size_t at_name(std::size_t at, std::size_t to) {
        const std::size_t end = name_end(at + 1, to);
        if (end == at + 1 || end >= to || text_[end] != '(') return at;
        const std::size_t next = call(text_.substr(at + 1, end - at - 1), end, to, true);
        if (next != end) return next;
        put(text_.substr(at, end - at));
        return end;
    }

    std::size_t name(std::size_t i, std::size_t to) {
        const std::size_t end = name_end(i, to);
        const std::string_view word = text_.substr(i, end - i);
        const std::size_t open = spaces_end(end, to);
        if (open < to && text_[open] == '(') {
            std::size_t next = condition(word, open, to);
            if (next == open) next = call(word, open, to, false);
            if (next != open) {
                if (open > end) {  // "SUM (1,2)"
                    note(Habit::spaces);
                    spaces_elsewhere_ = true;
                }
                return next;
            }
        } else if (same_name(word, "TRUE") || same_name(word, "FALSE")) {
            const FunctionDefinition* f = listed_function(word, false);
            put(f->name);
            note(Habit::function_name, f->name);
            return end;
        }
        put(word);
        return end;
    }

    // Where the argument that begins at `from` ends: at a separator outside
    // its parentheses and strings, or at `close`.
    std::size_t argument_end(std::size_t from, std::size_t close) const {
        int depth = 0;
        for (std::size_t i = from; i < close; ++i) {
            const char c = text_[i];
            if (c == '"') {
                i = string_end(i, close) - 1;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            } else if (depth == 0 && is_separator(c)) {
                return i;
            }
        }
        return close;
    }

    // AND(a,b,...) is (a#AND#b...), OR(a,b,...) is (a#OR#b...), NOT(a) is
    // (#NOT#a); an argument holding an operator of the loosest precedence
    // is put in parentheses. Returns where the text goes on, or `open` when
    // the word is no such call.
    std::size_t condition(std::string_view word, std::size_t open, std::size_t to) {
        const bool is_not = same_name(word, "NOT");
        std::string_view joiner;
        if (same_name(word, "AND")) joiner = "#AND#";
        if (same_name(word, "OR")) joiner = "#OR#";
        if (joiner.empty() && !is_not) return open;
        const std::size_t close = closing_parenthesis(open, to);
        if (close == to) return open;
        std::size_t count = 1;
        for (std::size_t end = argument_end(open + 1, close); end < close; end = argument_end(end + 1, close)) ++count;
        if (is_not ? count != 1 : count < 2) return open;
        note(Habit::condition_function);
        put('(');
        if (is_not) put("#NOT#");
        for (std::size_t from = open + 1;;) {
            const std::size_t until = argument_end(from, close);
            const bool enclose = holds_loosest_operator(from, until);
            if (enclose) put('(');
            rewrite(from, until);
            if (enclose) put(')');
            if (until == close) break;
            put(joiner);
            from = until + 1;
        }
        put(')');
        return close + 1;
    }

    // An operator of the loosest precedence (#AND#, #OR#, &) outside the
    // strings of text[from, to).
    bool holds_loosest_operator(std::size_t from, std::size_t to) const {
        for (std::size_t i = from; i < to; ++i) {
            if (text_[i] == '"') {
                i = string_end(i, to) - 1;
            } else if (text_[i] == '#' || text_[i] == '&') {
                return true;
            }
        }
        return false;
    }

    void note_example(Habit habit, std::string_view example) {
        auto& slot = habits_.example[static_cast<std::size_t>(habit)];
        const std::size_t n = example.size() < habit_example_size - 1 ? example.size() : habit_example_size - 1;
        if (n > 0) std::memcpy(slot.data(), example.data(), n);
        slot[n] = '\0';
    }

    void put(char c) {
        if (length_ < out_.size()) out_[length_++] = c;
    }
    void put(std::string_view s) {
        for (const char c : s) put(c);
    }

    const NationalSettings& national_;
    std::string_view text_;
    HabitsFound& habits_;
    std::array<char, 3 * longest_habit_text + 8> out_;
    std::size_t length_ = 0;
    bool rewritable_ = true;
    bool spaces_elsewhere_ = false;
};

}  // namespace

HabitsFound find_habits(const NationalSettings& national, std::string_view text) {
    HabitsFound habits;
    if (text.size() > longest_habit_text) return habits;
    Rewriter rewriter(national, text, habits);
    std::size_t first = 0;
    while (first < text.size() && is_space(text[first])) ++first;
    if (first < text.size() && text[first] == '=') {
        rewriter.note(Habit::equals_sign);
        if (first > 0) rewriter.rewrite(0, first);  // the spaces before the "="
        rewriter.rewrite(first + 1, text.size());
        rewriter.begin_with_plus();
    } else {
        rewriter.rewrite(0, text.size());
    }
    rewriter.finish();
    return habits;
}

void write_advice(const HabitsFound& habits, bool with_rewrite, char* out, std::size_t size) {
    if (size == 0) return;
    std::size_t n = 0;
    const auto put = [&](std::string_view s) {
        for (const char c : s) {
            if (n + 1 < size) out[n++] = c;
        }
    };
    bool first = true;
    for (const HabitAdvice& a : habit_advice) {
        const auto h = static_cast<std::size_t>(a.habit);
        if (!habits.found[h]) continue;
        if (!first) put("; ");
        first = false;
        put(a.advice);
        if (a.names_example) put(habits.example[h].data());
    }
    if (with_rewrite) {
        put(": ");
        put(habits.rewrite.data());
    }
    out[n] = '\0';
}

}  // namespace kalven

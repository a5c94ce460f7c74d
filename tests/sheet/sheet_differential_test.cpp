// Random sheets against a naive model: formulas with chains, ranges, names
// and cycles, edited step by step, each value compared with what kalven_run
// gives for the formula compiled and run at its own cell
// (kalven_compile_at) when every other formula is recalculated until
// nothing changes. Cells on a cycle, and what reads them, are ERR in the
// model by a reachability of its own.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sheet_support.h"

namespace kalven::testing {
namespace {

// Draws random edits with Generator, makes each of them both in a TestSheet and in a Model, and
// compares the two after every step. Model keeps entries and names; its recalculate() compiles all
// formulas anew, settles which cells a cycle makes ERR and then runs the remaining formulas until
// their values stand still. While they run, the engine fetches other cells through Model::read,
// which looks in values_, so the constants and cycle errors must be in values_ before the first
// run. expect_same then walks the 6 by 10 region in which the generator places its cells and
// addresses.
constexpr int region_columns = 6;
constexpr int region_rows = 10;

struct Rect {
    // Both corners belong to the rectangle, and columns count from 0: A1..B3 is {0, 1, 1, 3}.
    int c1, r1, c2, r2;  // rows from 1
    // Needs ordered corners, c1 <= c2 and r1 <= r2; with swapped ones it would hold no cell.
    // reads_of and Generator::range order them with min and max.
    bool holds(int c, int r) const { return c >= c1 && c <= c2 && r >= r1 && r <= r2; }
};

struct ModelCell {
    std::string entry;  // as entered
    bool formula = false;
    // Filled by recalculate() and left empty when the formula does not compile, so such a cell is
    // never on a cycle, even if its text names itself.
    std::vector<Rect> reads;                   // what the formula reads, found by the model
    // Null for a constant and for a formula that does not compile. Copies of the cell share one
    // compiled formula, which is freed with the last of them.
    std::shared_ptr<kalven_formula> compiled;  // at its own cell
};

// The addresses and names a generated formula's text writes.
std::vector<Rect> reads_of(const std::string& text, const std::map<std::string, Rect>& names) {
    // A reference counts as read wherever it stands, also in a branch of @IF that is not taken or
    // inside @COLS, which needs no cell's value. Cycles are therefore a matter of the text, not of
    // the values.
    std::vector<Rect> reads;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // One address at i: $? letters $? digits.
    const auto address = [&](std::size_t& i, int& c, int& r) {
        // Works on a copy of the position, so i moves on only when a whole address was found and
        // the caller can try something else at the same place.
        std::size_t p = i;
        if (p < text.size() && text[p] == '$') ++p;
        std::size_t start = p;
        while (p < text.size() && letter(text[p])) ++p;
        // Three or more letters are no column. This is what sends TAX2023 and SALES on to the
        // search for names below.
        if (p == start || p - start > 2) return false;
        std::string letters = text.substr(start, p - start);
        for (char& x : letters) x = static_cast<char>(x >= 'a' ? x - 'a' + 'A' : x);
        // Two letters count in 26s with the first one from 1: AB gives (0 + 1) * 26 + 1 = 27, the
        // column after AA = 26.
        c = letters.size() == 1 ? letters[0] - 'A' : (letters[0] - 'A' + 1) * 26 + letters[1] - 'A';
        if (p < text.size() && text[p] == '$') ++p;
        start = p;
        while (p < text.size() && digit(text[p])) ++p;
        // Letters without a row, as in a one- or two-letter word, are no address.
        if (p == start) return false;
        r = std::stoi(text.substr(start, p - start));
        i = p;
        return true;
    };
    for (std::size_t i = 0; i < text.size();) {
        // Quoted text is skipped first, so that a word in a string, such as "address", is not
        // looked up as a name. A string without its closing quote takes the rest of the text.
        if (text[i] == '"') {
            i = text.find('"', i + 1);
            i = i == std::string::npos ? text.size() : i + 1;
            continue;
        }
        // Function names are passed over for the same reason: the SUM of @SUM must not be taken
        // for a range name.
        if (text[i] == '@') {
            ++i;
            while (i < text.size() && letter(text[i])) ++i;
            continue;
        }
        int c1, r1;
        // Addresses are tried before words, because the word branch would swallow A1 as letters
        // and digits and find no name for it.
        if (std::size_t p = i; address(p, c1, r1)) {
            Rect g{c1, r1, c1, r1};
            // Takes any run of dots, as written() joins the corners of a range with two or three.
            if (p < text.size() && text[p] == '.') {
                while (p < text.size() && text[p] == '.') ++p;
                int c2, r2;
                address(p, c2, r2);
                g = Rect{std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
            }
            reads.push_back(g);
            i = p;
            continue;
        }
        // A word may hold digits and underscores after its first character, so TAX2023 and _LIST
        // are each taken whole.
        if (letter(text[i]) || text[i] == '_') {
            std::size_t p = i;
            while (p < text.size() && (letter(text[p]) || digit(text[p]) || text[p] == '_')) ++p;
            std::string word = text.substr(i, p - i);
            // The keys of names are upper-case while the generator writes about half of its names
            // in lower case.
            for (char& x : word) x = static_cast<char>(x >= 'a' && x <= 'z' ? x - 'a' + 'A' : x);
            // An undefined name adds no read. Such a formula is not expected to compile either,
            // and then its reads are not used at all.
            if (const auto found = names.find(word); found != names.end()) reads.push_back(found->second);
            i = p;
            continue;
        }
        ++i;
    }
    return reads;
}

// Owns one engine instance and the state its cell reader works on. The instance holds `this` as
// the reader's context, so a Model has to stay at one address while handle_ lives.
class Model {
public:
    Model() {
        EXPECT_EQ(CE16CREATEINSTANCE(&handle_), KALVEN_OK);
        kalven_set_cell_reader(handle_, &Model::read, this);
        // The mode decides results: in the faithful mode a function such as @LEFT gives NA on a
        // sheet, so both sides must compute in the same one.
        kalven_set_function_mode(handle_, KALVEN_FUNCTIONS_COMPLETE);  // a sheet's mode
    }
    ~Model() { CE16DESTROYINSTANCE(handle_); }

    std::map<std::pair<int, int>, ModelCell> cells;
    std::map<std::string, Rect> names;

    // Keeps two tables in step: the engine's, used when a formula is compiled, and names, used by
    // reads_of to find what it reads. A null target deletes. Formulas notice the change at the
    // next recalculate(), which compiles them again. Names have to come in upper case, as reads_of
    // looks them up that way.
    void define_name(const std::string& name, const Rect* target) {
        if (target == nullptr) {
            names.erase(name);
            kalven_define_name(handle_, name.c_str(), nullptr);
        } else {
            names[name] = *target;
            kalven_define_name(handle_, name.c_str(), text_of(*target).c_str());
        }
    }

    static std::string address(int c, int r) {
        return cell_name(CellPosition{static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(r)});
    }
    static std::string text_of(const Rect& g) {
        // A rectangle of one cell is written as a plain address: {1, 2, 1, 2} gives B2, {0, 1, 1,
        // 3} gives A1..B3.
        return g.c1 == g.c2 && g.r1 == g.r2 ? address(g.c1, g.r1) : address(g.c1, g.r1) + ".." + address(g.c2, g.r2);
    }

    // Every formula's value: ERR on a cycle or reading one, else evaluated
    // again and again until no value changes.
    void recalculate() {
        // Starting from nothing keeps an earlier state from showing through, such as the value of
        // a cell erased since.
        values_.clear();
        for (auto& [at, cell] : cells) {
            // Entries that did not change are compiled again too, because a name they use may have
            // been defined, moved or deleted meanwhile.
            cell.reads.clear();
            cell.compiled.reset();
            if (!cell.formula) continue;
            kalven_formula* f = nullptr;
            if (kalven_compile_at(handle_, cell.entry.c_str(), static_cast<std::uint16_t>(at.first),
                                  static_cast<std::uint16_t>(at.second), &f, nullptr) == KALVEN_OK) {
                cell.compiled.reset(f, kalven_formula_free);
                // Done only after a successful compile; otherwise reads stays empty and the run
                // below turns the null formula into ERR.
                cell.reads = reads_of(cell.entry, names);
            }
        }
        std::set<std::pair<int, int>> erroneous;
        for (const auto& [at, cell] : cells) {
            // Finds the cells on a cycle themselves. A cell that merely reads a cycle does not
            // reach itself and is added by the next loop.
            if (cell.formula && reaches(at, at)) erroneous.insert(at);
        }
        // Spreads ERR to the readers until a pass adds none. With C1 on a cycle, B1 reading C1 and
        // A1 reading B1, the first pass goes A1, B1, C1 and marks B1, the second marks A1, the
        // third ends the loop. Evaluation could not replace this: @ISERR or @COUNT would turn the
        // error into a number.
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [at, cell] : cells) {
                if (!cell.formula || erroneous.contains(at)) continue;
                for (const auto& bad : erroneous) {
                    if (reads(cell, bad)) {
                        erroneous.insert(at);
                        grew = true;
                        break;
                    }
                }
            }
        }
        for (const auto& [at, cell] : cells) {
            // A formula that is not erroneous starts with this zeroed value, which is of kind
            // KALVEN_EMPTY, and is overwritten by the passes below.
            kalven_value v{};
            if (cell.formula && erroneous.contains(at)) {
                v.kind = KALVEN_ERR;
                // The text is compared with the sheet's as well, so the kind alone would not do.
                std::snprintf(v.text, sizeof v.text, "ERR");
            } else if (!cell.formula) {
                TestSheet scratch;  // a constant's value as a sheet holds it
                // Any cell will do for a constant, since its value does not depend on where it
                // stands.
                scratch.enter("A1", cell.entry);
                v = scratch.value("A1");
            }
            values_[at] = v;
        }
        // Without cycles, each pass settles at least one more link of every chain, so the number
        // of cells bounds the passes, plus one that sees no change. With D1 = 5, C1 = +D1, B1 =
        // +C1 and A1 = +B1, the cells are visited from A1 on: C1 is right after the first pass, B1
        // after the second, A1 after the third, and the fourth returns.
        for (int pass = 0; pass <= static_cast<int>(cells.size()) + 1; ++pass) {
            bool changed = false;
            for (const auto& [at, cell] : cells) {
                if (!cell.formula || erroneous.contains(at)) continue;
                kalven_value v;
                // The cell's own position goes in again at the run; @CELLPOINTER("address")
                // depends on it.
                if (!cell.compiled || kalven_run(handle_, cell.compiled.get(), static_cast<std::uint16_t>(at.first),
                                                 static_cast<std::uint16_t>(at.second), &v) != KALVEN_OK) {
                    v = kalven_value{};
                    v.kind = KALVEN_ERR;
                    std::snprintf(v.text, sizeof v.text, "ERR");
                }
                const kalven_value& old = values_[at];
                // Numbers are compared by their bits, so a NaN equals itself and cannot keep the
                // loop going, while 0 and -0 count as a change.
                if (old.kind != v.kind || bits_of(old.number) != bits_of(v.number) || std::string(old.text) != v.text) {
                    values_[at] = v;
                    changed = true;
                }
            }
            if (!changed) return;
        }
        ADD_FAILURE() << "the model did not settle";
    }

    // A cell never entered, or erased, has no value stored and is reported as empty, with number 0
    // and no text.
    kalven_value value(int c, int r) const {
        const auto found = values_.find({c, r});
        if (found != values_.end()) return found->second;
        kalven_value empty{};
        empty.kind = KALVEN_EMPTY;
        return empty;
    }

private:
    bool reads(const ModelCell& cell, std::pair<int, int> at) const {
        for (const Rect& g : cell.reads) {
            if (g.holds(at.first, at.second)) return true;
        }
        return false;
    }
    // Whether a formula at `from` is read, through formulas, by `to`.
    bool reaches(std::pair<int, int> from, std::pair<int, int> to) const {
        // The start is not put into seen, and `to` is tested when a reader is found, not when work
        // is taken up. So reaches(at, at) needs a real read: for A1 = +B1 and B1 = +A1 it goes
        // from A1 to its reader B1, then finds A1 reading B1 and returns true.
        std::set<std::pair<int, int>> seen;
        std::vector<std::pair<int, int>> work{from};
        while (!work.empty()) {
            const auto at = work.back();
            work.pop_back();
            for (const auto& [other, cell] : cells) {
                if (!cell.formula || !reads(cell, at)) continue;
                if (other == to) return true;
                // Putting a cell on the list once keeps the search finite when it runs into a
                // cycle that does not hold `to`.
                if (seen.insert(other).second) work.push_back(other);
            }
        }
        return false;
    }

    // Called by the engine during kalven_run. For a cell without a value, as for an empty one, it
    // leaves *out as it was handed in.
    static void read(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
        const auto* self = static_cast<const Model*>(context);
        const auto found = self->values_.find({column, row});
        if (found == self->values_.end()) return;
        const kalven_value& v = found->second;
        switch (v.kind) {
            case KALVEN_NUMBER:
                out->kind = KALVEN_CELL_NUMBER;
                out->number = v.number;
                break;
            case KALVEN_STRING:
                out->kind = KALVEN_CELL_STRING;
                // Hands out a pointer into values_. It stays good during the run because
                // recalculate() receives the result in a variable of its own and stores it
                // afterwards.
                out->text = v.text;
                break;
            case KALVEN_NA:
                out->kind = KALVEN_CELL_NA;
                break;
            case KALVEN_ERR:
                out->kind = KALVEN_CELL_ERR;
                break;
            case KALVEN_EMPTY:
                break;
        }
    }

    std::uint16_t handle_ = 0;
    // Current values by column and row, for constants and formulas alike. recalculate() writes
    // them, read() serves them to the engine and value() to the comparison.
    std::map<std::pair<int, int>, kalven_value> values_;
};

// All draws come from one sequence fixed by the seed, so an added or removed draw changes
// everything that follows in its round.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    // Gives 0 to n - 1; n must be above 0.
    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    Rect cell() {
        const int c = below(region_columns);
        const int r = 1 + below(region_rows);
        return Rect{c, r, c, r};
    }
    Rect range() {
        const Rect a = cell();
        const Rect b = cell();
        // The two cells may lie in any order, so the corners are sorted; if they are the same
        // cell, the range is a single one.
        return Rect{std::min(a.c1, b.c1), std::min(a.r1, b.r1), std::max(a.c1, b.c1), std::max(a.r1, b.r1)};
    }
    // A cell's address as a formula writes it, "$" or not at random.
    std::string written(const Rect& g) {
        const auto one = [this](int c, int r) {
            std::string column = cell_name(CellPosition{static_cast<std::uint16_t>(c), 1});
            // Takes the column's letters from the name of its cell in row 1 by dropping the final
            // 1: C1 leaves C.
            column.pop_back();
            return (below(3) == 0 ? "$" : "") + column + (below(3) == 0 ? "$" : "") + std::to_string(r);
        };
        if (g.c1 == g.c2 && g.r1 == g.r2) return one(g.c1, g.r1);
        return one(g.c1, g.r1) + (below(2) ? ".." : "...") + one(g.c2, g.r2);
    }

    // A random entry: constants, and formulas with what they read.
    ModelCell entry(const std::vector<std::string>& all_names) {
        ModelCell cell;
        // Of 25 equally likely values, 0 to 3 give numbers, 4 gives a text and the other 20 give
        // formulas.
        const int what = below(25);
        if (what < 4) {
            // Runs from -10 to 39, and one time in three .5 is appended, so -10 becomes -10.5.
            cell.entry = std::to_string(below(50) - 10) + (below(3) == 0 ? ".5" : "");
            return cell;
        }
        if (what == 4) {
            // The apostrophe makes '+A1 a text that merely looks like a formula, so formula stays
            // false.
            cell.entry = below(2) ? "'+A1" : "word";
            return cell;
        }
        cell.formula = true;
        const auto ref = [&] { return written(cell_at_random()); };
        const auto rng = [&] { return written(range()); };
        const auto name = [&] {
            const std::string& n = all_names[static_cast<std::size_t>(below(static_cast<int>(all_names.size())))];
            return below(2) ? n : lower(n);
        };
        switch (what) {
            case 5:
            case 6:
            case 7:
                // Three of the 25 values lead here, which makes links of a chain the most frequent
                // formula.
                cell.entry = "+" + ref() + "+" + std::to_string(below(5));
                break;
            case 8:
                cell.entry = "+" + ref() + "*" + ref();
                break;
            case 9:
                cell.entry = "@SUM(" + rng() + ")";
                break;
            case 10:
                cell.entry = "@COUNT(" + rng() + ")+@MAX(" + rng() + "," + ref() + ")";
                break;
            case 11:
                cell.entry = "@IF(" + ref() + ">3," + ref() + ",-1)";
                break;
            case 12:
                // The name may be undefined at this time; the cell is then ERR until a later step
                // defines it.
                cell.entry = "+" + name() + "*2";
                break;
            case 13:
                cell.entry = "@SUM(" + name() + ")";
                break;
            case 14:
                cell.entry = "+\"s\"&" + ref();
                break;
            case 15:
                cell.entry = "+" + ref() + "/" + ref();
                break;
            case 16:
                cell.entry = "@AVG(" + rng() + ")-" + ref();
                break;
            case 17:
                cell.entry = "+" + ref() + "*";  // does not compile
                break;
            case 18:
                // @ISERR tells two errors apart: one that is a cell's value can be caught, one
                // from a cycle makes this cell ERR as well.
                cell.entry = "@ISERR(" + ref() + ")+@MIN(" + rng() + ")";
                break;
            case 19:
                cell.entry = "@CHOOSE(" + std::to_string(below(3)) + "," + ref() + "," + ref() + ",7)";
                break;
            case 20:
                cell.entry = "@VLOOKUP(" + ref() + "," + rng() + ",0)";
                break;
            case 21:
                cell.entry = "@LENGTH(\"ab\"&" + ref() + ")+@N(" + rng() + ")";
                break;
            case 22:
                cell.entry = "@IF(@ISNUMBER(" + ref() + "),@ROUND(" + ref() + "/3,2),@S(" + rng() + "))";
                break;
            case 23:
                // Needs the shape of the ranges and not their values, yet a range that holds the
                // formula's own cell still makes a cycle.
                cell.entry = "@COLS(" + rng() + ")*@ROWS(" + name() + ")";
                break;
            default:
                cell.entry = "@CELLPOINTER(\"address\")&@STRING(" + ref() + ",1)";  // the own cell's name
                break;
        }
        return cell;
    }

private:
    // Needed by entry(), where the local variable `cell` hides the member function of that name.
    Rect cell_at_random() { return cell(); }
    static std::string lower(std::string s) {
        for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return s;
    }
    std::mt19937 random_;
};

// An ASSERT that fails leaves this function but not the test, so a step reports its first
// differing cell and the rounds go on.
void expect_same(TestSheet& sheet, const Model& model, int round, int step) {
    for (int c = 0; c < region_columns; ++c) {
        for (int r = 1; r <= region_rows; ++r) {
            const std::string cell = Model::address(c, r);
            const kalven_value got = sheet.value(cell);
            const kalven_value want = model.value(c, r);
            // Names what is needed to find the failure again: the round gives the seed, 1000 +
            // round.
            const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step) + " " + cell;
            ASSERT_EQ(got.kind, want.kind) << where << " " << got.text << " / " << want.text;
            ASSERT_EQ(bits_of(got.number), bits_of(want.number)) << where;
            ASSERT_STREQ(got.text, want.text) << where;
        }
    }
}

TEST(SheetDifferential, RandomSheetsAgreeWithRecalculatingEverythingUntilStable) {
    const std::vector<std::string> all_names{"RATE", "SALES", "TAX2023", "_LIST"};
    for (int round = 0; round < 12; ++round) {
        Generator generate(static_cast<unsigned>(1000 + round));
        TestSheet sheet;
        Model model;
        for (int step = 0; step < 30; ++step) {
            const bool batch = generate.below(3) == 0;
            if (batch) {
                ASSERT_EQ(kalven_sheet_begin(sheet.get()), KALVEN_OK);
            }
            // One to eight edits inside a batch, one or two outside it, where the sheet has no
            // commit to wait for.
            const int edits = 1 + generate.below(batch ? 8 : 2);
            for (int e = 0; e < edits; ++e) {
                const int kind = generate.below(12);
                if (kind == 0) {
                    const std::string& name = all_names[static_cast<std::size_t>(generate.below(4))];
                    const Rect target = generate.below(2) ? generate.cell() : generate.range();
                    // A deletion is drawn just for names that exist, since the sheet refuses to
                    // delete an unknown one and the ASSERT below wants KALVEN_OK.
                    const bool remove = generate.below(4) == 0 && model.names.contains(name);
                    ASSERT_EQ(kalven_sheet_define_name(sheet.get(), name.c_str(),
                                                       remove ? nullptr : Model::text_of(target).c_str()),
                              KALVEN_OK);
                    model.define_name(name, remove ? nullptr : &target);
                    continue;
                }
                const Rect at = generate.cell();
                if (kind == 1) {
                    // An empty entry clears the cell, which the model mirrors by having no cell
                    // there.
                    sheet.enter(Model::address(at.c1, at.r1), "");
                    model.cells.erase({at.c1, at.r1});
                    continue;
                }
                ModelCell cell = generate.entry(all_names);
                // The returned code is left aside because some entries do not compile. The sheet
                // keeps those with the value ERR, and the comparison covers that.
                sheet.enter(Model::address(at.c1, at.r1), cell.entry);
                model.cells[{at.c1, at.r1}] = cell;
            }
            if (batch) {
                ASSERT_EQ(kalven_sheet_commit(sheet.get()), KALVEN_OK);
            }
            // One recalculation after all edits of the step is enough, as the result depends on
            // the entries and names and not on the order they came in.
            model.recalculate();
            expect_same(sheet, model, round, step);
        }
    }
}

}  // namespace
}  // namespace kalven::testing

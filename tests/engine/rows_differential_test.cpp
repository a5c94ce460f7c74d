// Prepared formulas against their definition: for random formulas (relative,
// absolute and mixed references, ranges, strings, NA and ERR, @functions the
// row program takes and those it leaves to the interpreter), random compile
// and current cells, random tables and both national settings,
//   - the bytecode kalven_compile makes is kalven_bytecode's;
//   - kalven_run at a cell gives what kalven_evaluate gives for the text
//     that names the moved cells, with the same cells;
//   - kalven_run_rows (and its texts) gives for each record what
//     kalven_evaluate gives for the formula's text with the record's fields
//     as the cells of its row.
// Value, kind, the number's bits and the text must be equal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/prepared_formula.h"
#include "support.h"

namespace {

using kalven::testing::bits_of;

std::string column_name(int column) {
    std::string name;
    if (column >= 26) name += static_cast<char>('A' + column / 26 - 1);
    name += static_cast<char>('A' + column % 26);
    return name;
}

// A cell as a formula names it: where, and which parts carry "$".
struct Corner {
    int column;  // 0..255
    int row;     // 0..8191 (rows 1..8192)
    bool absolute_column, absolute_row;

    // The corner of a formula moved by (dc, dr) cells: its relative parts
    // move, coming round at the sheet's edges.
    Corner moved(int dc, int dr) const {
        Corner c = *this;
        if (!absolute_column) c.column = ((column + dc) % 256 + 256) % 256;
        if (!absolute_row) c.row = ((row + dr) % 8192 + 8192) % 8192;
        return c;
    }
    std::string text() const {
        return (absolute_column ? "$" : "") + column_name(column) + (absolute_row ? "$" : "") + std::to_string(row + 1);
    }
};

// A formula as pieces of text and references, so that the text naming the
// moved cells can be written.
struct Piece {
    std::string text;  // when no corner
    int corners = 0;   // 1: a cell, 2: a range
    Corner first{}, second{};
};

struct Formula {
    std::vector<Piece> pieces;
    std::string text(int dc = 0, int dr = 0) const {
        std::string t;
        for (const Piece& p : pieces) {
            if (p.corners == 0) {
                t += p.text;
            } else {
                t += p.first.moved(dc, dr).text();
                if (p.corners == 2) t += ".." + p.second.moved(dc, dr).text();
            }
        }
        return t;
    }
};

// Random formulas written for a compile cell: references near it (mostly
// in its own row, where the records are), numbers, strings and the
// functions of every kind.
class Generator {
public:
    Generator(std::uint64_t seed, char decimal, char separator)
        : rng_(seed), decimal_(decimal), separator_(separator) {}

    Formula formula(int column, int row) {
        column_ = column;
        row_ = row;
        Formula f;
        out_ = &f;
        put("+");
        expression(static_cast<int>(pick(4)));
        return f;
    }

    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

private:
    void put(const std::string& text) { out_->pieces.push_back(Piece{text}); }

    Corner corner() {
        // Columns A to F, where the table binds A to E; rows mostly the
        // compile row, else one away.
        const int rows[] = {0, 0, 0, 0, 0, 1, -1, 2};
        const int column = static_cast<int>(pick(6));
        const int row = ((row_ + rows[pick(8)]) % 8192 + 8192) % 8192;
        return Corner{column, row, pick(4) == 0, pick(4) == 0};
    }

    void reference() { out_->pieces.push_back(Piece{"", 1, corner(), {}}); }
    void range() {
        Piece p{"", 2, corner(), corner()};
        if (pick(3) != 0) p.second = Corner{p.first.column + static_cast<int>(pick(3)), p.first.row, false, false};
        out_->pieces.push_back(p);
    }

    std::string number() {
        switch (pick(6)) {
            case 0:
                return std::to_string(pick(10));
            case 1:
                return std::to_string(pick(40000));
            case 2:
                return std::to_string(pick(1000)) + decimal_ + std::to_string(pick(1000));
            case 3:
                return std::string(1, decimal_) + std::to_string(1 + pick(99999));
            case 4:
                return std::to_string(1 + pick(99)) + "E" + (pick(2) ? "-" : "") + std::to_string(pick(30));
            default:
                return std::to_string(pick(100)) + "%";
        }
    }

    void operand(int depth) {
        switch (pick(depth > 0 ? 14 : 10)) {
            case 0:
            case 1:
                put(number());
                return;
            case 2:
                put(pick(2) ? "\"ab\"" : "\"12\"");
                return;
            case 3:
            case 4:
            case 5:
            case 6:
                reference();
                return;
            case 7: {
                const char* constants[] = {"@NA", "@ERR", "@PI", "@TRUE", "@FALSE", "@RAND", "@TODAY"};
                put(constants[pick(7)]);
                return;
            }
            case 8:
                put(pick(2) ? "-" : "#NOT#");
                operand(depth);
                return;
            case 9:
                reference();
                return;
            default:
                call(depth - 1);
                return;
        }
    }

    void expression(int depth) {
        operand(depth);
        const std::size_t operators = pick(3);
        for (std::size_t i = 0; i < operators; ++i) {
            const char* ops[] = {"+", "-", "*", "/", "^", "=", "<>", "<=", ">=", "<", ">", "#AND#", "#OR#", "&"};
            put(ops[pick(14)]);
            if (depth > 0 && pick(4) == 0) {
                put("(");
                expression(depth - 1);
                put(")");
            } else {
                operand(depth);
            }
        }
    }

    void arguments(int depth, int count, bool ranges) {
        for (int i = 0; i < count; ++i) {
            if (i > 0) put(std::string(1, pick(4) == 0 ? ';' : separator_));
            if (ranges && pick(2) == 0) {
                range();
            } else {
                expression(depth);
            }
        }
    }

    void call(int depth) {
        struct Function {
            const char* name;
            int count;  // 0: any number, ranges allowed; -1: any number, no range
        };
        const Function functions[] = {
            {"@SUM(", 0},
            {"@AVG(", 0},
            {"@COUNT(", 0},
            {"@MIN(", 0},
            {"@MAX(", 0},
            {"@VAR(", 0},
            {"@STD(", 0},
            {"@IF(", 3},
            {"@ROUND(", 2},
            {"@ABS(", 1},
            {"@INT(", 1},
            {"@SQRT(", 1},
            {"@LN(", 1},
            {"@EXP(", 1},
            {"@SIN(", 1},
            {"@ATAN2(", 2},
            {"@MOD(", 2},
            {"@PMT(", 3},
            {"@SYD(", 4},
            {"@ISNA(", 1},
            {"@CHOOSE(", -1},
            {"@LOG(", 1},
            {"@ATAN(", 1},
            {"@FV(", 3},
            // computed in the complete function mode only
            {"@ISERR(", 1},
            {"@ISNUMBER(", 1},
            {"@LENGTH(", 1},
            {"@DATE(", 3},
            {"@LEFT(", 2},
        };
        const Function& f = functions[pick(sizeof functions / sizeof functions[0])];
        put(f.name);
        if (f.count > 0) {
            arguments(depth, f.count, false);
        } else {
            arguments(depth, 1 + static_cast<int>(pick(4)), f.count == 0);
        }
        put(")");
    }

    std::mt19937_64 rng_;
    char decimal_, separator_;
    int column_ = 0, row_ = 0;
    Formula* out_ = nullptr;
};

// The host's cells: a fixed function of the place, with cells of every kind.
struct HostSheet {
    static void read(void*, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
        const std::uint32_t h = (column * 2654435761u) ^ (row * 40503u);
        switch (h % 8) {
            case 0:
            case 1:
                return;  // empty
            case 2:
                out->kind = KALVEN_CELL_STRING;
                out->text = (h >> 8) % 2 ? "text" : "7";
                return;
            case 3:
                out->kind = (h >> 8) % 2 ? KALVEN_CELL_NA : KALVEN_CELL_ERR;
                return;
            default:
                out->kind = KALVEN_CELL_NUMBER;
                out->number = static_cast<double>(static_cast<int>((h >> 8) % 2001) - 1000) / 8;
                return;
        }
    }
};

// A table of records in columns A to E (some bound), with numbers of every
// magnitude and cells of every kind.
struct Table {
    std::size_t records = 0;
    std::vector<std::vector<double>> numbers;
    std::vector<std::vector<std::uint8_t>> kinds;
    std::vector<std::vector<const char*>> texts;
    std::vector<kalven_column> columns;

    Table(Generator& g, std::size_t n) : records(n) {
        static const std::string long_text(240, 'y');
        const char* words[] = {"", "ab", "Ab c", "12", "zz", long_text.c_str(), nullptr};
        for (std::uint16_t column = 0; column < 5; ++column) {
            if (g.pick(5) == 0) continue;  // not bound
            std::vector<double> d(n);
            std::vector<std::uint8_t> k(n);
            std::vector<const char*> t(n, nullptr);
            const bool numbers_only = g.pick(3) == 0;
            for (std::size_t r = 0; r < n; ++r) {
                d[r] = number(g);
                k[r] =
                    numbers_only || g.pick(2) ? std::uint8_t{KALVEN_CELL_NUMBER} : static_cast<std::uint8_t>(g.pick(5));
                t[r] = words[g.pick(7)];
            }
            numbers.push_back(std::move(d));
            kinds.push_back(numbers_only ? std::vector<std::uint8_t>{} : std::move(k));
            texts.push_back(std::move(t));
            columns.push_back(kalven_column{column, nullptr, nullptr, nullptr});
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            columns[i].numbers = numbers[i].data();
            columns[i].kinds = kinds[i].empty() ? nullptr : kinds[i].data();
            columns[i].texts = texts[i].data();
        }
    }

    static double number(Generator& g) {
        switch (g.pick(13)) {
            case 0:
                return 0;
            case 1:
                return -0.0;
            case 2:
                return g.pick(2) ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
            case 3:
                return std::ldexp(static_cast<double>(g.pick(1u << 30)), static_cast<int>(g.pick(200)) - 100);
            case 7:
                return std::ldexp(static_cast<double>(g.pick(1u << 20)), -1074);  // subnormal
            case 5:
            case 6:
                // Near 1 and far below it: sums that lose bits, in an order
                // that shows.
                return std::ldexp(static_cast<double>(1 + g.pick(16)), -static_cast<int>(g.pick(72)));
            case 4:
                return -static_cast<double>(g.pick(100));
            default:
                return static_cast<double>(static_cast<int>(g.pick(20001)) - 10000) / 100;
        }
    }

    // The cells of record k for kalven_evaluate: its fields in `row`, the
    // host's cells (or none) elsewhere.
    struct Reader {
        const Table* table;
        std::size_t record;
        int row;
        bool host;
        static void read(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
            const auto& r = *static_cast<const Reader*>(context);
            for (std::size_t i = 0; i < r.table->columns.size(); ++i) {
                const kalven_column& c = r.table->columns[i];
                if (c.column != column || row != r.row + 1) continue;
                const std::uint8_t kind = c.kinds ? c.kinds[r.record] : std::uint8_t{KALVEN_CELL_NUMBER};
                out->kind = static_cast<kalven_cell_kind>(kind);
                out->number = c.numbers[r.record];
                out->text = kind == KALVEN_CELL_STRING ? c.texts[r.record] : nullptr;
                return;
            }
            if (r.host) HostSheet::read(nullptr, column, row, out);
        }
    };
};

struct Outcome {
    std::uint16_t code;
    std::uint8_t kind;
    std::uint64_t bits;
    std::string text;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "code " << o.code << " kind " << int{o.kind} << " bits " << std::hex << o.bits << std::dec << " \""
              << o.text << "\"";
}

Outcome outcome(std::uint16_t code, const kalven_value& v) {
    if (code != KALVEN_OK) return Outcome{code, 0, 0, ""};
    return Outcome{code, static_cast<std::uint8_t>(v.kind), bits_of(v.number), v.text};
}

// Two instances with the same settings and the same start of the random
// sequence: one runs the prepared formula, the other evaluates its texts.
struct Twins {
    kalven::testing::Engine runner, reference;
    Twins(const struct kalven_settings& s, int mode) {
        kalven_set_settings(runner.handle, &s);
        kalven_set_settings(reference.handle, &s);
        kalven_set_function_mode(runner.handle, mode);
        kalven_set_function_mode(reference.handle, mode);
    }
};

// National settings and a function mode: the row program gives the same in
// every mode, leaving to the interpreter the functions each mode computes
// its own way.
struct Settings {
    struct kalven_settings settings;
    char decimal, separator;
    int mode;
    const char* name;
};

const Settings national_settings[] = {
    {{'.', ',', ',', 1004, KALVEN_SORT_NUMBERS_LAST}, '.', ',', KALVEN_FUNCTIONS_FAITHFUL, "point"},
    {{',', ';', '.', 1004, KALVEN_SORT_NUMBERS_FIRST}, ',', ';', KALVEN_FUNCTIONS_FAITHFUL, "comma"},
    {{'.', ',', ',', 1004, KALVEN_SORT_NUMBERS_LAST}, '.', ',', KALVEN_FUNCTIONS_COMPLETE, "point_complete"},
    {{',', ';', '.', 1004, KALVEN_SORT_ASCII}, ',', ';', KALVEN_FUNCTIONS_COMPLETE, "comma_complete"},
};

constexpr int formulas_per_setting = 1500;

class RowsDifferential : public ::testing::TestWithParam<Settings> {};

TEST_P(RowsDifferential, RunAndRunRowsGiveWhatTheMovedTextGives) {
    int compiled = 0, moved = 0, records = 0, fast = 0;
    {
        const Settings& s = GetParam();
        Generator g(0x27 + s.decimal + 0x100 * s.mode, s.decimal, s.separator);
        for (int i = 0; i < formulas_per_setting; ++i) {
            // A compile cell near A1, or by the sheet's far edges.
            const int column = g.pick(8) ? static_cast<int>(g.pick(6)) : 250 + static_cast<int>(g.pick(6));
            const int row = g.pick(8) ? static_cast<int>(g.pick(20)) : 8185 + static_cast<int>(g.pick(7));
            const Formula formula = g.formula(column, row);
            const std::string text = formula.text();
            SCOPED_TRACE(text + " compiled at " + column_name(column) + std::to_string(row + 1));
            Twins twins(s.settings, s.mode);
            kalven_formula* f = nullptr;
            const std::uint16_t code =
                kalven_compile_at(twins.runner.handle, text.c_str(), static_cast<std::uint16_t>(column),
                                  static_cast<std::uint16_t>(row + 1), &f, nullptr);
            kalven_diagnosis why;
            ASSERT_EQ(code, kalven_diagnose(twins.reference.handle, text.c_str(), &why));
            if (code != KALVEN_OK) continue;
            ++compiled;
            fast += f->row_program.usable() ? 1 : 0;
            if (column == 0 && row == 0) {
                std::uint8_t bytes[KALVEN_BYTECODE_SIZE];
                std::size_t length = 0;
                ASSERT_EQ(kalven_bytecode(twins.reference.handle, text.c_str(), bytes, sizeof bytes, &length),
                          KALVEN_OK);
                ASSERT_EQ(f->bytecode, std::vector<std::uint8_t>(bytes, bytes + length));
            }
            const bool host = g.pick(3) == 0;
            if (g.pick(2) == 0) {
                // One current cell, with the host's cells (or none).
                if (host) {
                    kalven_set_cell_reader(twins.runner.handle, HostSheet::read, nullptr);
                    kalven_set_cell_reader(twins.reference.handle, HostSheet::read, nullptr);
                }
                const int to_column = static_cast<int>(g.pick(g.pick(4) ? 8 : 256));
                const int to_row = static_cast<int>(g.pick(g.pick(4) ? 30 : 8192));
                const std::string moved_text = formula.text(to_column - column, to_row - row);
                if (moved_text.size() > 1 + 241) {
                    kalven_formula_free(f);
                    continue;
                }
                kalven_value ran, evaluated;
                const Outcome a = outcome(kalven_run(twins.runner.handle, f, static_cast<std::uint16_t>(to_column),
                                                     static_cast<std::uint16_t>(to_row + 1), &ran),
                                          ran);
                const Outcome b =
                    outcome(kalven_evaluate(twins.reference.handle, moved_text.c_str(), &evaluated), evaluated);
                EXPECT_EQ(a, b) << "run at " << column_name(to_column) << to_row + 1 << ": " << moved_text;
                ++moved;
            } else {
                // A table of records in the compile row.
                const std::size_t n = g.pick(10) == 0 ? 0 : 1 + g.pick(40);
                const Table table(g, n);
                if (host) kalven_set_cell_reader(twins.runner.handle, HostSheet::read, nullptr);
                std::vector<double> numbers(n, -1);
                std::vector<std::uint8_t> kinds(n, 0xEE);
                std::vector<std::string> texts(n);
                const auto keep = [](void* context, std::size_t k, const char* t) {
                    (*static_cast<std::vector<std::string>*>(context))[k] = t;
                };
                const bool with_texts = g.pick(2) == 0;
                const std::uint16_t rows_code =
                    with_texts ? kalven_run_rows_with_texts(twins.runner.handle, f, n, table.columns.data(),
                                                            table.columns.size(), numbers.data(), kinds.data(),
                                                            KALVEN_TEXTS_OF_ALL, keep, &texts)
                               : kalven_run_rows(twins.runner.handle, f, n, table.columns.data(), table.columns.size(),
                                                 numbers.data(), kinds.data());
                Table::Reader reader{&table, 0, row, host};
                kalven_set_cell_reader(twins.reference.handle, Table::Reader::read, &reader);
                for (std::size_t k = 0; k < n; ++k) {
                    reader.record = k;
                    kalven_value v;
                    const Outcome expected = outcome(kalven_evaluate(twins.reference.handle, text.c_str(), &v), v);
                    if (expected.code != KALVEN_OK) {
                        EXPECT_EQ(rows_code, expected.code);
                        EXPECT_EQ(kinds[k], 0) << "record " << k;
                        break;
                    }
                    ASSERT_EQ(rows_code, KALVEN_OK);
                    const Outcome got{rows_code, kinds[k], bits_of(numbers[k]), with_texts ? texts[k] : v.text};
                    EXPECT_EQ(got, expected) << "record " << k;
                    ++records;
                }
            }
            kalven_formula_free(f);
        }
    }
    // Enough of every path was taken for the comparison to mean something.
    EXPECT_GT(compiled, formulas_per_setting / 2);
    EXPECT_GT(moved, formulas_per_setting / 4);
    EXPECT_GT(records, formulas_per_setting * 5);
    EXPECT_GT(fast, compiled / 4);
    std::printf("%d formulas compiled, %d with a row program; %d run at a moved cell, %d records\n", compiled, fast,
                moved, records);
}

INSTANTIATE_TEST_SUITE_P(NationalSettings, RowsDifferential, ::testing::ValuesIn(national_settings),
                         [](const ::testing::TestParamInfo<Settings>& info) { return std::string(info.param.name); });

}  // namespace

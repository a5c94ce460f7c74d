/*
 * Drives the C++ wrapper from construction to destruction and checks who owns an instance, how
 * failures come back and how texts and cells are converted. An Engine gets its instance on
 * construction; formulas then go through calc, which gives a Result code, through evaluate, check
 * and bytecode, which throw, or through the try_ calls, which give an Outcome. Cells come from a
 * map or a function set beforehand. Tests that need an engine without an instance call
 * refuse_next_block_requests directly before constructing it, since the next allocation uses the
 * refusal up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/memory_block.h"
#include "kalven/kalven.hpp"
#include "support.h"

namespace {

// Looks the handle up as an instance block. A null address means no live instance has that number,
// which lets a test see a release through a handle it kept.
bool names_an_instance(std::uint16_t handle) {
    return kalven::block_address(handle, kalven::BlockUse::instance) != nullptr;
}

TEST(CppWrapper, OwnsItsInstance) {
    // Declared outside the inner scope so that the number outlives the engine, whose destructor
    // runs at the closing brace.
    std::uint16_t handle = 0;
    {
        kalven::Engine engine;
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine.creation_code(), 0);
        handle = engine.handle();
        EXPECT_TRUE(names_an_instance(handle));
    }
    EXPECT_FALSE(names_an_instance(handle));
}

TEST(CppWrapper, MovesHandOverTheInstance) {
    kalven::Engine a;
    const std::uint16_t handle = a.handle();
    kalven::Engine b(std::move(a));
    // The engine moved from is still a valid object: it tests false and its calc returns a code
    // instead of touching the instance it gave away.
    EXPECT_FALSE(a);
    EXPECT_EQ(b.handle(), handle);
    EXPECT_EQ(a.calc("+1").code, kalven::result_no_instance);

    kalven::Engine c;
    // c owns an instance of its own before the assignment. Move assignment has to release that one
    // before it takes over b's, or the old instance would stay allocated with no owner.
    const std::uint16_t released = c.handle();
    c = std::move(b);
    EXPECT_FALSE(names_an_instance(released));
    EXPECT_EQ(c.handle(), handle);
    EXPECT_TRUE(names_an_instance(handle));
}

TEST(CppWrapper, FailuresAreCodesNotExceptions) {
    kalven::Engine engine;
    const kalven::Result r = engine.calc("abc");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.code, kalven::result_not_a_formula);
    EXPECT_TRUE(r.text.empty());
    EXPECT_EQ(engine.calc(std::string(1000, '1')).code, kalven::result_not_a_formula);
    EXPECT_EQ(engine.settings_changed(), 0);

    // One refusal is enough, because the instance's own block is the first request a construction
    // makes. The constructor doesn't throw; the failure is kept as the creation code, and later
    // calls repeat it.
    kalven::refuse_next_block_requests(1);
    kalven::Engine failed;
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.creation_code(), kalven::result_no_instance);
    EXPECT_EQ(failed.settings_changed(), kalven::result_no_instance);
}

TEST(CppWrapper, GivesTheResultText) {
    kalven::Engine engine;
    const kalven::Result r = engine.calc("@SUM(2,3)*1.5");
    ASSERT_TRUE(r) << r.code;
    EXPECT_EQ(r.text, "7.5");
}

TEST(CppWrapper, EvaluatesToAValue) {
    kalven::Engine engine;
    // A numeric value carries both forms: 2 + 3 = 5, times 1.5 is 7.5 as a number and "7.5" as
    // text.
    const kalven::Value n = engine.evaluate("@SUM(2,3)*1.5");
    EXPECT_TRUE(n.is_number());
    EXPECT_EQ(n.number, 7.5);
    EXPECT_EQ(n.text, "7.5");
    // String literals in a formula are upper-cased, so "ab" joined with "c" gives ABC.
    const kalven::Value s = engine.evaluate("+\"ab\"&\"c\"");
    EXPECT_TRUE(s.is_string());
    EXPECT_EQ(s.text, "ABC");
    EXPECT_TRUE(engine.evaluate("@NA").is_na());
    // A division by zero is a value of the error kind, not a failure of the call, so nothing is
    // thrown.
    EXPECT_TRUE(engine.evaluate("7/0").is_err());
}

TEST(CppWrapper, CompileErrorsCarryOffsetAndReason) {
    kalven::Engine engine;
    struct Case {
        std::string_view text;
        std::size_t offset;
        const char* reason;
    };
    using namespace std::string_view_literals;
    // Offsets count from 0 and point at the first byte of what is refused. In +1+*2 the star is
    // byte 3. In the formula with two é before +*2, the quotes are bytes 1 and 6, the letters take
    // 2 to 5, the plus is 7 and the star 8. The sv suffix keeps the texts with a NUL whole; as
    // plain C strings they would end at it.
    const Case cases[] = {
        {"+1+*2", 3, "operand expected"},
        {"abc", 0, "not a formula"},
        {"+1\0+2"sv, 2, "contains a NUL byte"},
        {"\0"sv, 0, "contains a NUL byte"},
        // Texts are UTF-8, and offsets bytes of the UTF-8 text.
        {"+\"\u00E9\u00E9\"+*2", 8, "operand expected"},  // "é" is two bytes
        {"+\"\u20AC\"", 2, "\"\u20AC\" (U+20AC) is not in code page 1004"},
        {"+\"\u00E9\"&\"\U0001F600\"", 7, "\"\U0001F600\" (U+1F600) is not in code page 1004"},
        {"+\"\xFF\"", 2, "not valid UTF-8 (byte 0xFF)"},
        {"+\"\xC3\"", 2, "not valid UTF-8 (byte 0xC3)"},
        {"+\"\u00E9\" \u0085", 6, "U+0085 is not in code page 1004"},
        {"\u00E9", 0, "not a formula"},
    };
    for (const Case& c : cases) {
        // The three rounds run evaluate, check and bytecode in turn, which must all report the
        // same offset and reason for a text. ADD_FAILURE is reached only if the chosen call
        // returns normally.
        for (int call = 0; call < 3; ++call) {
            try {
                if (call == 0) engine.evaluate(c.text);
                if (call == 1) engine.check(c.text);
                if (call == 2) engine.bytecode(c.text);
                ADD_FAILURE() << "no exception for " << c.text;
            } catch (const kalven::CompileError& e) {
                EXPECT_EQ(e.offset(), c.offset) << c.text;
                EXPECT_EQ(e.reason(), c.reason) << c.text;
            }
        }
        EXPECT_EQ(engine.calc(c.text).code, kalven::result_not_a_formula) << c.text;
    }
    // No cells are set on this engine; a formula that refers to a range still passes the check.
    EXPECT_NO_THROW(engine.check("@SUM(A1..B2)"));
    // calc reports through its result code what the others throw.
    EXPECT_EQ(engine.calc("+1\0+2"sv).code, kalven::result_not_a_formula);
    EXPECT_EQ(engine.calc("+1+*2").code, kalven::result_not_a_formula);
    EXPECT_EQ(engine.calc("+1+2").text, "3");
}

TEST(CppWrapper, EngineErrorsCarryTheCode) {
    kalven::Engine engine;
    // A full operator stack is a fatal error, which raises a message besides failing the call. The
    // capture takes that message while it is in scope.
    kalven::testing::MessageCapture quiet;
    try {
        // The parentheses are left open, yet the error expected is the engine's own full stack
        // with its code, not a CompileError with an offset.
        engine.evaluate(std::string(124, '(') + "1");
        ADD_FAILURE() << "no exception";
    } catch (const kalven::EngineError& e) {
        EXPECT_EQ(e.code(), KALVEN_ERROR_OPERATOR_STACK_FULL);
        EXPECT_EQ(e.text(), "operator stack full");
    }
    kalven::refuse_next_block_requests(1);
    const kalven::Engine failed;
    try {
        failed.evaluate("+1");
        ADD_FAILURE() << "no exception";
    } catch (const kalven::EngineError& e) {
        EXPECT_EQ(e.code(), KALVEN_NO_INSTANCE);
    }
    EXPECT_THROW(failed.settings(), kalven::EngineError);
}

TEST(CppWrapper, BytecodeSettingsFunctionsAndVersion) {
    kalven::Engine engine;
    EXPECT_EQ(engine.bytecode("@TODAY"), (std::vector<std::uint8_t>{0x37, 0x22, 0x03}));
    kalven::Settings s = engine.settings();
    EXPECT_EQ(s.decimal, '.');
    // Once the comma marks decimals, arguments need another separator. The sum below then reads
    // 1,5 and 1 as two arguments, 1.5 + 1, and writes 2,5.
    s.decimal = ',';
    s.list_separator = ';';
    engine.set_settings(s);
    EXPECT_EQ(engine.evaluate("@SUM(1,5;1)").text, "2,5");
    // Code page 1252 is refused, while 850 is accepted in a later test.
    s.code_page = 1252;
    EXPECT_THROW(engine.set_settings(s), kalven::EngineError);
    // A profile that does not exist is no error here: the decimal character goes from the comma
    // back to the full stop.
    engine.read_profile("/nonexistent/profile.ini");
    EXPECT_EQ(engine.settings().decimal, '.');

    const std::vector<kalven::Function> functions = kalven::functions();
    // Stops the test on a wrong size, so that front() below is not called on an empty list.
    ASSERT_EQ(functions.size(), kalven_function_count());
    EXPECT_EQ(functions.front().name, "@NA");
    EXPECT_EQ(kalven::version(), KALVEN_VERSION);
    EXPECT_EQ(kalven::result_text(19), "not a formula");
}

TEST(CppWrapper, CellNames) {
    struct Case {
        const char* name;
        int column;  // -1: no cell
        int row;
    };
    // Columns count from 0 and rows from 1. IV is 9 * 26 + 22 = 256, less one gives column 255,
    // the last; IW would be 256 and is no cell. Row 8192 is the last. Either letter case, leading
    // zeros in the row and one $ before each part are accepted. The row of eleven nines is larger
    // than 32 bits hold, so it must not wrap round into the valid range.
    const Case cases[] = {
        {"A1", 0, 1},     {"a1", 0, 1},          {"$A$1", 0, 1},         {"B$2", 1, 2},  {"$Z9", 25, 9},
        {"AA1", 26, 1},   {"iv8192", 255, 8192}, {"IV08192", 255, 8192}, {"IW1", -1, 0}, {"A0", -1, 0},
        {"A8193", -1, 0}, {"A", -1, 0},          {"1", -1, 0},           {"", -1, 0},    {"A1B", -1, 0},
        {"$$A1", -1, 0},  {"A$$1", -1, 0},       {"AAA1", -1, 0},        {"A-1", -1, 0}, {"A99999999999", -1, 0},
        {" A1", -1, 0},
    };
    for (const Case& c : cases) {
        const std::optional<kalven::CellPosition> p = kalven::parse_cell_name(c.name);
        // Both sides must agree before p is used; after that an empty p can only be one of the
        // names expected to be no cell.
        ASSERT_EQ(p.has_value(), c.column >= 0) << c.name;
        if (!p) continue;
        EXPECT_EQ(p->column, c.column) << c.name;
        EXPECT_EQ(p->row, c.row) << c.name;
    }
    EXPECT_EQ(kalven::cell_name({255, 8192}), "IV8192");
    EXPECT_EQ(kalven::cell_name({26, 1}), "AA1");
    EXPECT_EQ(kalven::cell_name({0, 1}), "A1");
}

TEST(CppWrapper, CellMap) {
    // D4 is given an empty cell, and the map does not store it: four entries give a size of 3.
    kalven::CellMap cells{{"A1", 5}, {"b2", "text"}, {"$C$3", kalven::Cell::na()}, {"D4", kalven::Cell()}};
    EXPECT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells(0, 1), kalven::Cell(5));
    EXPECT_EQ(cells(1, 2), kalven::Cell("text"));
    // The $ signs are no part of the key, so C3 finds what was entered as $C$3.
    EXPECT_EQ(cells.get("C3").kind, kalven::CellKind::na);
    EXPECT_TRUE(cells(3, 4).is_empty());
    // Setting an empty cell removes the entry. With A1 gone this way and B2 erased, C3 alone is
    // left and the size is 1; a stored empty cell would make it 2.
    cells.set("A1", kalven::Cell());
    EXPECT_TRUE(cells.get("A1").is_empty());
    cells.erase("B2");
    EXPECT_EQ(cells.size(), 1u);
    // A name that is no cell throws from set and from get, so a mistyped name can't pass for an
    // empty cell.
    EXPECT_THROW(cells.set("IW1", 1), std::invalid_argument);
    EXPECT_THROW(cells.get("A0"), std::invalid_argument);
}

TEST(CppWrapper, SetCells) {
    kalven::Engine engine;
    kalven::CellMap cells{{"A1", 5}, {"A2", 2.5}, {"B1", "text"}, {"B2", kalven::Cell::err()}};
    engine.set_cells(cells);  // a copy
    // A3 is not in the map and adds nothing: 5 + 2.5 = 7.5.
    EXPECT_EQ(engine.evaluate("@SUM(A1..A3)").text, "7.5");
    EXPECT_EQ(engine.evaluate("+B1").text, "text");
    EXPECT_TRUE(engine.evaluate("+B1").is_string());
    EXPECT_TRUE(engine.evaluate("@SUM(A1..B2)").is_err());
    // The count takes in text and error cells and skips the empty ones: A1, A2, B1 and B2 make 4.
    EXPECT_EQ(engine.calc("@COUNT(A1..B9)").text, "4");
    // Changes the test's map only. The engine works on its copy, so the sum stays at 7.5.
    cells.set("A3", 1);
    EXPECT_EQ(engine.evaluate("@SUM(A1..A3)").text, "7.5");

    // With std::cref the engine reads this map at each evaluation: 7.5 + 1 = 8.5, then 9.5 once A3
    // is 2. The map has to outlive its use by the engine.
    engine.set_cells(std::cref(cells));  // the map itself
    EXPECT_EQ(engine.evaluate("@SUM(A1..A3)").text, "8.5");
    cells.set("A3", 2);
    EXPECT_EQ(engine.evaluate("@SUM(A1..A3)").text, "9.5");

    // Moving the engine keeps its cells.
    kalven::Engine moved(std::move(engine));
    EXPECT_EQ(moved.evaluate("+A3*2").text, "4");

    std::vector<std::pair<std::uint16_t, std::uint16_t>> reads;
    // The return type is spelled out because column + row is an int, which has to become a Cell.
    moved.set_cells([&](std::uint16_t column, std::uint16_t row) -> kalven::Cell {
        reads.emplace_back(column, row);
        return column + row;
    });
    EXPECT_EQ(moved.evaluate("@SUM(B2..A1)").text, "8");  // 1 + 2 + 2 + 3
    // The range is written from its last corner to its first, yet it is read from the top left,
    // down one column and then the next, with one call for each cell.
    EXPECT_EQ(reads, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0, 1}, {0, 2}, {1, 1}, {1, 2}}));

    // A null function takes the cells away. A reference then yields NA, and so does a sum over a
    // range.
    moved.set_cells(nullptr);
    EXPECT_TRUE(moved.evaluate("+A1").is_na());
    EXPECT_EQ(moved.calc("@SUM(A1..B2)").text, "NA");

    kalven::refuse_next_block_requests(1);
    kalven::Engine failed;
    EXPECT_THROW(failed.set_cells(cells), kalven::EngineError);
}

// What the cell function throws comes out of the call, after the engine has
// returned; the engine stays usable.
TEST(CppWrapper, CellFunctionsThatThrow) {
    kalven::Engine engine;
    int calls = 0;
    engine.set_cells([&](std::uint16_t, std::uint16_t row) -> kalven::Cell {
        ++calls;
        if (row == 3) throw std::runtime_error("no row 3");
        return 1;
    });
    EXPECT_THROW(engine.evaluate("@SUM(A1..A9)"), std::runtime_error);
    // Rows 1 and 2 are read and row 3 throws; rows 4 to 9 are not asked for any more.
    EXPECT_EQ(calls, 3);
    // calc reports the engine's failures as codes, but an exception of the cell function passes
    // through it as well.
    EXPECT_THROW(engine.calc("+A3"), std::runtime_error);
    EXPECT_EQ(engine.evaluate("@SUM(A1..A2)").text, "2");
    EXPECT_EQ(engine.calc("+A1").text, "1");
}

}  // namespace

namespace {

// Texts are UTF-8: formulas, results and cells' strings are converted, and
// offsets are byte offsets in the UTF-8 text.
TEST(CppWrapperUtf8, FormulasAndResults) {
    kalven::Engine engine;
    EXPECT_EQ(engine.evaluate("+\"\u00DA\"").text, "\u00DA");  // it gave "\xC3\x8A", Ê in code page 1004
    EXPECT_EQ(engine.evaluate("+\"na\u00EFve\"").text, "NA\u00CFVE");
    EXPECT_EQ(engine.calc("+\"\u0153uvre\"&\"\u2013\"").text, "\u0152UVRE\u2013");
    EXPECT_EQ(engine.evaluate("+\"\u00E9\"=\"\u00C9\"").text, "1");
    // The letter is upper-cased when the formula is compiled, so both spellings give the same
    // bytes.
    EXPECT_EQ(engine.bytecode("+\"\u00E9\""), engine.bytecode("+\"\u00C9\""));
    kalven::Settings s = engine.settings();
    // The code page in the settings does not show in UTF-8 texts: ï and Ú come out with 850 as
    // they do by default.
    s.code_page = 850;
    engine.set_settings(s);
    EXPECT_EQ(engine.evaluate("+\"na\u00EFve \u00DA\"").text, "NA\u00CFVE \u00DA");
}

TEST(CppWrapperUtf8, CellStrings) {
    kalven::Engine engine;
    kalven::CellMap cells{{"A1", "caf\u00E9"}, {"A2", "\u20AC5"}};
    engine.set_cells(std::cref(cells));
    // Strings from cells keep their case, unlike literals in a formula. The comparison below still
    // finds them equal, as it ignores case.
    EXPECT_EQ(engine.evaluate("+A1").text, "caf\u00E9");
    EXPECT_EQ(engine.evaluate("+A1=\"CAF\u00C9\"").text, "1");
    try {
        engine.evaluate("+A2");
        ADD_FAILURE() << "no exception";
    } catch (const kalven::EncodingError& e) {
        // The offset counts within the cell's string, not within the formula: the euro sign is its
        // first character.
        EXPECT_EQ(e.offset(), 0u);
        EXPECT_STREQ(e.what(), "cell A2: \"\u20AC\" (U+20AC) is not in code page 1004");
    }
    // A count needs no characters, but the string is converted all the same, and calc throws
    // instead of returning a code.
    EXPECT_THROW(engine.calc("@COUNT(A1..A9)"), kalven::EncodingError);
    cells.set("A2", "5");
    EXPECT_EQ(engine.calc("@COUNT(A1..A9)").text, "2");
}

// Encoding::code_page takes and gives the page's bytes, as before.
TEST(CppWrapperUtf8, CodePageBytes) {
    kalven::Engine engine(kalven::Encoding::code_page);
    EXPECT_EQ(engine.encoding(), kalven::Encoding::code_page);
    // Byte 0xC3 is already a capital and stays; 0x9A is a small letter and becomes 0x8A.
    EXPECT_EQ(engine.evaluate("+\"\xC3\x9A\"").text, "\xC3\x8A");  // two characters of the page
    EXPECT_EQ(engine.evaluate("+\"\xE9\"").text, "\xC9");
    engine.set_cells([](std::uint16_t, std::uint16_t) { return kalven::Cell("\xE9"); });
    EXPECT_EQ(engine.evaluate("+A1").text, "\xE9");
    // The encoding applies to cells' strings too, and the cell function set above stays in place;
    // its byte is now read as UTF-8.
    engine.set_encoding(kalven::Encoding::utf8);
    EXPECT_THROW(engine.evaluate("+A1"), kalven::EncodingError);  // a lone 0xE9 is no UTF-8
    EXPECT_EQ(engine.evaluate("+\"\u00E9\"").text, "\u00C9");
}

TEST(CppWrapperUtf8, Conversions) {
    kalven::Engine engine;
    EXPECT_EQ(engine.from_utf8("\u00AB\u00E9\u00BB"), "\xAB\xE9\xBB");
    // Starts at 0 so that the write of npos, for a text converted in full, can be seen. In the
    // second call byte 1 has no character: it becomes U+FFFD and its index is given.
    std::size_t undefined = 0;
    EXPECT_EQ(engine.to_utf8("\xAB\xE9\xBB", &undefined), "\u00AB\u00E9\u00BB");
    EXPECT_EQ(undefined, std::string::npos);
    EXPECT_EQ(engine.to_utf8("a\x81", &undefined), "a\uFFFD");
    EXPECT_EQ(undefined, 1u);
    try {
        engine.from_utf8("ab\u20AC");
        ADD_FAILURE() << "no exception";
    } catch (const kalven::EncodingError& e) {
        EXPECT_EQ(e.offset(), 2u);
        EXPECT_EQ(e.reason(), "\"\u20AC\" (U+20AC) is not in code page 1004");
    }
}

// Unusable settings are an EngineError that says what is usable.
TEST(CppWrapperUtf8, UnusableSettingsSayWhy) {
    kalven::Engine engine;
    kalven::Settings s = engine.settings();
    s.decimal = '1';
    try {
        engine.set_settings(s);
        ADD_FAILURE() << "no exception";
    } catch (const kalven::EngineError& e) {
        EXPECT_EQ(e.code(), kalven::result_not_a_formula);
        // Compares the first 47 characters only, up to the middle of a word; the advice further on
        // is searched for separately.
        EXPECT_EQ(std::string_view(e.what()).substr(0, 47), "unusable settings (decimal '1', argument separa");
        EXPECT_NE(std::string_view(e.what()).find("other than a digit, a letter"), std::string_view::npos);
    }
    // Refused settings change nothing: the earlier decimal character is still in force.
    EXPECT_EQ(engine.settings().decimal, '.');
}

}  // namespace

namespace {

// try_evaluate and try_bytecode give as data what evaluate and bytecode
// throw.
TEST(CppWrapperOutcomes, WhatTheOthersThrowAsData) {
    kalven::Engine engine;
    kalven::testing::MessageCapture quiet;
    const kalven::Outcome value = engine.try_evaluate("+\"\u00E9\"&\"t\u00E9\"");
    ASSERT_TRUE(value);
    EXPECT_EQ(value.value.text, "\u00C9T\u00C9");
    EXPECT_TRUE(value.value.is_string());
    EXPECT_EQ(engine.try_evaluate("@SUM(2,3)*1.5").value.number, 7.5);
    EXPECT_EQ(engine.try_bytecode("@TODAY").bytecode, (std::vector<std::uint8_t>{0x37, 0x22, 0x03}));
    using namespace std::string_view_literals;
    const std::string_view failing[] = {"+\"\u00E9\u00E9\"+*2", "+\"\u20AC\"", "+1\0+2"sv, "abc"};
    for (const std::string_view text : failing) {
        for (const bool bytecode : {false, true}) {
            const kalven::Outcome o = bytecode ? engine.try_bytecode(text) : engine.try_evaluate(text);
            EXPECT_EQ(o.code, kalven::result_not_a_formula) << text;
            try {
                // Runs the throwing counterpart of the call above, so offset and reason are
                // compared with what it throws. The casts to void give both branches one type.
                bytecode ? (void)engine.bytecode(text) : (void)engine.evaluate(text);
                ADD_FAILURE() << "no exception for " << text;
            } catch (const kalven::CompileError& e) {
                EXPECT_EQ(o.offset, e.offset()) << text;
                EXPECT_EQ(o.reason, e.reason()) << text;
            }
        }
    }
    const kalven::Outcome internal = engine.try_evaluate(std::string(124, '(') + "1");
    EXPECT_EQ(internal.code, KALVEN_ERROR_OPERATOR_STACK_FULL);
    EXPECT_EQ(internal.reason, "operator stack full");
    // A full stack is no place in the text, so the offset stays empty instead of being 0, which
    // would mean the first byte.
    EXPECT_FALSE(internal.offset.has_value());
    kalven::refuse_next_block_requests(1);
    const kalven::Engine failed;
    EXPECT_EQ(failed.try_evaluate("+1").code, kalven::result_no_instance);
}

}  // namespace

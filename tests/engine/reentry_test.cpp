// A call on an instance from inside its own cell reader is refused with
// KALVEN_REENTERED and leaves the evaluation reading the cell as it was; a
// message handler may still call the instance whose call raised its message.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "kalven/kalven.hpp"
#include "support.h"

namespace {

using kalven::testing::Engine;

// A reader that makes one call on the engine for every cell it reads, then
// says the cell holds 5.
struct CallingReader {
    std::function<std::uint16_t()> call;
    std::uint16_t code = 0xFFFF;  // what the last call returned
    int reads = 0;

    static void read(void* context, std::uint16_t, std::uint16_t, kalven_cell* out) {
        auto* self = static_cast<CallingReader*>(context);
        ++self->reads;
        self->code = self->call();
        out->kind = KALVEN_CELL_NUMBER;
        out->number = 5;
    }
};

struct Scratch {
    kalven_value value;
    kalven_diagnosis diagnosis;
    struct kalven_settings settings;
    char text[KALVEN_RESULT_SIZE];
    std::uint8_t bytes[64];
    std::size_t length;
};

bool untouched(const Scratch& s) {
    Scratch fresh;
    std::memset(&fresh, 0x5A, sizeof fresh);
    return std::memcmp(&s, &fresh, sizeof s) == 0;
}

TEST(Reentry, EveryCallFromInsideTheReaderIsRefused) {
    Engine engine;
    const std::uint16_t h = engine.handle;
    Scratch s;
    struct Case {
        const char* name;
        std::function<std::uint16_t()> call;
    };
    const Case cases[] = {
        {"CE16CALCNOW",
         [&] {
             char formula[] = "+1";
             return CE16CALCNOW(h, formula, s.text);
         }},
        {"kalven_evaluate", [&] { return kalven_evaluate(h, "+1", &s.value); }},
        {"kalven_diagnose", [&] { return kalven_diagnose(h, "+1+", &s.diagnosis); }},
        {"kalven_bytecode", [&] { return kalven_bytecode(h, "+1", s.bytes, sizeof s.bytes, &s.length); }},
        {"kalven_settings", [&] { return kalven_settings(h, &s.settings); }},
        {"kalven_set_settings",
         [&] {
             const struct kalven_settings comma { ',', ';', '.', 1004, KALVEN_SORT_NUMBERS_LAST };
             return kalven_set_settings(h, &comma);
         }},
        {"kalven_read_profile", [&] { return kalven_read_profile(h, "/nonexistent.ini"); }},
        {"CEHANDLEWM_WININICHANGE", [&] { return CEHANDLEWM_WININICHANGE(h, nullptr); }},
        {"kalven_set_cell_reader", [&] { return kalven_set_cell_reader(h, nullptr, nullptr); }},
        {"kalven_seed_random", [&] { return kalven_seed_random(h, 12345); }},
        {"kalven_set_function_mode", [&] { return kalven_set_function_mode(h, KALVEN_FUNCTIONS_COMPLETE); }},
        {"CE16DESTROYINSTANCE", [&] { return CE16DESTROYINSTANCE(h); }},
        {"kalven_hint",
         [&] { return kalven_hint(h, "=2*3") == nullptr ? std::uint16_t{KALVEN_REENTERED} : std::uint16_t{0}; }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(kalven_seed_random(h, 0), KALVEN_OK);
        std::memset(&s, 0x5A, sizeof s);
        CallingReader reader{c.call};
        ASSERT_EQ(kalven_set_cell_reader(h, CallingReader::read, &reader), KALVEN_OK);
        kalven_value v;
        ASSERT_EQ(kalven_evaluate(h, "+A1*2+1000", &v), KALVEN_OK) << c.name;
        EXPECT_STREQ(v.text, "1010") << c.name;
        EXPECT_EQ(reader.code, KALVEN_REENTERED) << c.name;
        EXPECT_TRUE(untouched(s)) << c.name;
        // A range reads each cell once: each call is refused in turn.
        reader.reads = 0;
        ASSERT_EQ(kalven_evaluate(h, "@SUM(A1..B2)", &v), KALVEN_OK) << c.name;
        EXPECT_STREQ(v.text, "20") << c.name;
        EXPECT_EQ(reader.reads, 4) << c.name;
        // Nothing the calls would have changed has changed: the instance,
        // its reader, its settings and its random state are as they were.
        struct kalven_settings settings;
        ASSERT_EQ(kalven_settings(h, &settings), KALVEN_OK) << c.name;
        EXPECT_EQ(settings.decimal, '.') << c.name;
        int mode = -1;
        ASSERT_EQ(kalven_function_mode(h, &mode), KALVEN_OK) << c.name;
        EXPECT_EQ(mode, KALVEN_FUNCTIONS_FAITHFUL) << c.name;
        EXPECT_EQ(engine.calc("@RAND"), "0.1475065968") << c.name;
        EXPECT_EQ(engine.calc("+A1"), "5") << c.name;
    }
    EXPECT_STREQ(kalven_result_text(KALVEN_REENTERED), "called from inside the instance's own cell reader");
}

// The reader may use other instances; the refusal is its own instance's.
TEST(Reentry, OtherInstancesServeTheReader) {
    Engine engine, other;
    kalven_value inner;
    CallingReader reader{[&] { return kalven_evaluate(other.handle, "+2", &inner); }};
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, CallingReader::read, &reader), KALVEN_OK);
    EXPECT_EQ(engine.calc("+A1*2+1000"), "1010");
    EXPECT_EQ(reader.code, KALVEN_OK);
    EXPECT_STREQ(inner.text, "2");
}

// A message handler is called while its instance is entered; its calls on
// that instance are allowed, except while the instance is inside its
// reader (a message of another instance's call made by the reader).
TEST(Reentry, MessageHandlers) {
    struct Handler {
        std::uint16_t instance = 0;
        std::uint16_t code = 0xFFFF;
        char text[KALVEN_RESULT_SIZE] = "";
        static void receive(std::uint16_t, std::uint16_t, const char*, const char*, void* context) {
            auto* self = static_cast<Handler*>(context);
            kalven_value v;
            self->code = kalven_evaluate(self->instance, "+2+3", &v);
            if (self->code == KALVEN_OK) std::strcpy(self->text, v.text);
        }
    };
    Engine engine, other;
    Handler handler{engine.handle};
    const kalven_message_handler previous = kalven_set_message_handler(Handler::receive, &handler);
    const std::string deep = std::string(124, '(') + "1";  // internal error 4
    kalven_value v;
    EXPECT_EQ(kalven_evaluate(engine.handle, deep.c_str(), &v), KALVEN_ERROR_OPERATOR_STACK_FULL);
    EXPECT_EQ(handler.code, KALVEN_OK);
    EXPECT_STREQ(handler.text, "5");

    handler.code = 0xFFFF;
    CallingReader reader{[&] {
        kalven_value inner;
        return kalven_evaluate(other.handle, deep.c_str(), &inner);
    }};
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, CallingReader::read, &reader), KALVEN_OK);
    EXPECT_EQ(engine.calc("+A1*2+1000"), "1010");
    EXPECT_EQ(reader.code, KALVEN_ERROR_OPERATOR_STACK_FULL);
    EXPECT_EQ(handler.code, KALVEN_REENTERED);

    // The handler's own call reads cells: its reader may not call back
    // either, and the handler's call gives its value.
    struct Nested {
        std::uint16_t instance;
        std::uint16_t reader_code = 0xFFFF;
        std::uint16_t handler_code = 0xFFFF;
        char text[KALVEN_RESULT_SIZE] = "";
        static void read(void* context, std::uint16_t, std::uint16_t, kalven_cell* out) {
            auto* self = static_cast<Nested*>(context);
            kalven_value v;
            self->reader_code = kalven_evaluate(self->instance, "+1", &v);
            out->kind = KALVEN_CELL_NUMBER;
            out->number = 5;
        }
        static void receive(std::uint16_t, std::uint16_t, const char*, const char*, void* context) {
            auto* self = static_cast<Nested*>(context);
            kalven_value v;
            self->handler_code = kalven_evaluate(self->instance, "+A1*2", &v);
            std::strcpy(self->text, v.text);
        }
    } nested{engine.handle};
    kalven_set_message_handler(Nested::receive, &nested);
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, Nested::read, &nested), KALVEN_OK);
    EXPECT_EQ(kalven_evaluate(engine.handle, deep.c_str(), &v), KALVEN_ERROR_OPERATOR_STACK_FULL);
    EXPECT_EQ(nested.handler_code, KALVEN_OK);
    EXPECT_STREQ(nested.text, "10");
    EXPECT_EQ(nested.reader_code, KALVEN_REENTERED);
    // And once the message is delivered, the reader may not call back.
    nested.reader_code = 0xFFFF;
    EXPECT_EQ(engine.calc("+A1"), "5");
    EXPECT_EQ(nested.reader_code, KALVEN_REENTERED);
    kalven_set_message_handler(previous, nullptr);
}

// The same through the C++ wrapper: a cell function calling its own engine.
TEST(Reentry, InCpp) {
    kalven::Engine engine;
    std::uint16_t inner_code = 0xFFFF;
    engine.set_cells([&](std::uint16_t, std::uint16_t) -> kalven::Cell {
        inner_code = engine.calc("+1").code;
        return 5;
    });
    EXPECT_EQ(engine.evaluate("+A1*2+1000").text, "1010");
    EXPECT_EQ(inner_code, kalven::result_reentered);
    // evaluate throws the refusal: out of the cell function and of the
    // outer evaluate, the same every time.
    engine.set_cells([&](std::uint16_t, std::uint16_t) -> kalven::Cell { return engine.evaluate("+1").number; });
    for (int i = 0; i < 3; ++i) {
        try {
            engine.evaluate("+A1*2+1000");
            ADD_FAILURE() << "no exception";
        } catch (const kalven::EngineError& e) {
            EXPECT_EQ(e.code(), kalven::result_reentered);
        }
    }
    engine.set_cells(nullptr);
    EXPECT_EQ(engine.evaluate("+A1").text, "NA");
}

}  // namespace

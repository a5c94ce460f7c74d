// The calls of the interface beside the original entry points: their
// arguments, the result texts, the version, the function list and the
// bytecode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "support.h"

namespace {

using kalven::testing::Engine;
using kalven::testing::hex;

// The value is not zero, so a call that merely clears its output is noticed too.
constexpr unsigned char untouched = 0x5A;

// Memory a call must leave alone.
struct Untouched {
    unsigned char bytes[512];
    Untouched() { std::memset(bytes, untouched, sizeof bytes); }
    bool intact() const {
        for (const unsigned char b : bytes) {
            if (b != untouched) return false;
        }
        return true;
    }
    template <typename T>
    T* as() {
        // A type larger than the array is refused at compile time, since a call given such a
        // pointer could write past the end.
        static_assert(sizeof(T) <= sizeof bytes);
        return reinterpret_cast<T*>(bytes);
    }
};

// The handle is a parameter, so one entry can be run against the live instance and against each
// bad handle.
struct CallCase {
    const char* name;
    std::function<std::uint16_t(std::uint16_t handle, Untouched& out)> call;
    bool null_arguments;  // the call passes a null pointer where one is needed
};

// Each call with null pointers, and each with a good formula for the bad
// handles: 19 or 70, and nothing written.
TEST(Interface, NullPointersAndBadHandlesTouchNothing) {
    // Entries marked true have a null pointer where one is needed and run with good and bad
    // handles alike. Those marked false have usable arguments and could rightly write their output
    // on a live instance, so they run with the bad handles only.
    const CallCase cases[] = {
        {"evaluate out", [](std::uint16_t h, Untouched&) { return kalven_evaluate(h, "+1", nullptr); }, true},
        {"evaluate null formula",
         [](std::uint16_t h, Untouched& u) { return kalven_evaluate(h, nullptr, u.as<kalven_value>()); }, true},
        {"diagnose out", [](std::uint16_t h, Untouched&) { return kalven_diagnose(h, "+1", nullptr); }, true},
        {"diagnose formula",
         [](std::uint16_t h, Untouched& u) { return kalven_diagnose(h, nullptr, u.as<kalven_diagnosis>()); }, true},
        {"bytecode formula",
         [](std::uint16_t h, Untouched& u) {
             // The length pointer is moved on by eight size_t, which puts it beyond the 16 bytes
             // offered for the code, so the two outputs do not overlap.
             return kalven_bytecode(h, nullptr, u.bytes, 16, u.as<std::size_t>() + 8);
         },
         true},
        {"bytecode length",
         [](std::uint16_t h, Untouched& u) { return kalven_bytecode(h, "+1", u.bytes, 16, nullptr); }, true},
        {"bytecode bytes",
         [](std::uint16_t h, Untouched& u) { return kalven_bytecode(h, "+1", nullptr, 16, u.as<std::size_t>()); },
         true},
        {"settings", [](std::uint16_t h, Untouched&) { return kalven_settings(h, nullptr); }, true},
        {"set settings", [](std::uint16_t h, Untouched&) { return kalven_set_settings(h, nullptr); }, true},
        {"read profile", [](std::uint16_t h, Untouched&) { return kalven_read_profile(h, nullptr); }, true},
        {"evaluate", [](std::uint16_t h, Untouched& u) { return kalven_evaluate(h, "+1", u.as<kalven_value>()); },
         false},
        {"diagnose", [](std::uint16_t h, Untouched& u) { return kalven_diagnose(h, "x", u.as<kalven_diagnosis>()); },
         false},
        {"bytecode",
         [](std::uint16_t h, Untouched& u) { return kalven_bytecode(h, "+1", u.bytes, 16, u.as<std::size_t>() + 8); },
         false},
        {"get settings",
         [](std::uint16_t h, Untouched& u) { return kalven_settings(h, u.as<struct kalven_settings>()); }, false},
        {"read a profile", [](std::uint16_t h, Untouched&) { return kalven_read_profile(h, "/nonexistent.ini"); },
         false},
    };
    Engine e;
    std::uint16_t released = 0;
    // This number was a valid handle once, which tests more than 0 and 0xFFFF do. No instance is
    // created after it in this test, so the number cannot come back into use while the cases run.
    ASSERT_EQ(CE16CREATEINSTANCE(&released), 0);
    ASSERT_EQ(CE16DESTROYINSTANCE(released), 0);
    // The word struct is required: a function has the same name and hides the type.
    struct kalven_settings before;
    ASSERT_EQ(kalven_settings(e.handle, &before), KALVEN_OK);

    for (const CallCase& c : cases) {
        if (c.null_arguments) {
            Untouched u;
            EXPECT_EQ(c.call(e.handle, u), KALVEN_NOT_A_FORMULA) << c.name;
            EXPECT_TRUE(u.intact()) << c.name;
        }
        for (const std::uint16_t bad : {released, std::uint16_t{0}, std::uint16_t{0xFFFF}}) {
            Untouched u;
            // The entries with null pointers run here too and must give 70, not 19, so the handle
            // has to be checked before the arguments.
            EXPECT_EQ(c.call(bad, u), KALVEN_NO_INSTANCE) << c.name << ' ' << bad;
            EXPECT_TRUE(u.intact()) << c.name;
        }
    }
    struct kalven_settings after;
    ASSERT_EQ(kalven_settings(e.handle, &after), KALVEN_OK);
    // The live instance was given null settings and a null profile path above, and neither may
    // have changed a field. The fields are compared one by one because the struct has no
    // comparison of its own.
    EXPECT_EQ(after.decimal, before.decimal);
    EXPECT_EQ(after.list_separator, before.list_separator);
    EXPECT_EQ(after.thousands, before.thousands);
    EXPECT_EQ(after.code_page, before.code_page);
    EXPECT_EQ(after.sort_order, before.sort_order);
}

TEST(Interface, EveryResultCodeHasItsOwnText) {
    const std::uint16_t named[] = {KALVEN_OK,
                                   KALVEN_ERROR_BYTECODE_FULL,
                                   KALVEN_ERROR_OPERATOR_STACK_FULL,
                                   KALVEN_ERROR_LINK_DRIVE,
                                   KALVEN_ERROR_STACK_FULL,
                                   KALVEN_NOT_A_FORMULA,
                                   KALVEN_ERROR_UNDEFINED_BYTECODE,
                                   KALVEN_ERROR_LINK_NAME_TOO_LONG,
                                   KALVEN_ERROR_NO_STRING_MEMORY,
                                   KALVEN_ERROR_NO_CELL_MEMORY,
                                   KALVEN_NO_INSTANCE,
                                   KALVEN_REENTERED,
                                   KALVEN_ERROR_UNEXPECTED};
    const std::string unknown = kalven_result_text(2);
    EXPECT_FALSE(unknown.empty());
    // The set starts with the text for unknown codes, so a named code that falls back to that text
    // counts as a duplicate and fails.
    std::set<std::string> texts{unknown};
    for (const std::uint16_t code : named) {
        const char* text = kalven_result_text(code);
        ASSERT_NE(text, nullptr);
        // insert reports false in second when the text is already there, which is how two codes
        // sharing a text are found.
        EXPECT_TRUE(texts.insert(text).second) << code << ' ' << text;
    }
    EXPECT_STREQ(kalven_result_text(KALVEN_OK), "success");
    EXPECT_STREQ(kalven_result_text(KALVEN_NOT_A_FORMULA), "not a formula");
    EXPECT_STREQ(kalven_result_text(KALVEN_ERROR_STACK_FULL), "evaluation stack full");
    // 18, 20, 69 and 71 lie right beside the named codes 19 and 70, so a lookup that is off by one
    // shows up here.
    for (const std::uint16_t other : {3, 18, 20, 69, 71, 0xFFFF}) EXPECT_EQ(kalven_result_text(other), unknown);
}

// The names are the numbers the message box shows.
TEST(Interface, ResultCodesAreTheInternalErrorNumbers) {
    std::string ones = "1";
    // The string starts with one argument and the loop adds 60, so @SUM gets 61, enough to fill
    // the evaluation stack.
    for (int i = 1; i < 61; ++i) ones += ",1";
    struct Case {
        std::string formula;
        std::uint16_t code;
    };
    const Case cases[] = {{std::string(124, '(') + "1", KALVEN_ERROR_OPERATOR_STACK_FULL},
                          {"+<<1:BUDGET>>A1", KALVEN_ERROR_LINK_DRIVE},
                          {"+<<" + std::string(126, 'N') + ">>A1", KALVEN_ERROR_LINK_NAME_TOO_LONG},
                          {"@SUM(" + ones + ")", KALVEN_ERROR_STACK_FULL}};
    Engine e;
    for (const Case& c : cases) {
        // A new capture for each case keeps an earlier message from satisfying the search below.
        kalven::testing::MessageCapture messages;
        kalven_value v;
        EXPECT_EQ(kalven_evaluate(e.handle, c.formula.c_str(), &v), c.code);
        // The full stop belongs to the search text: without it a code would also match a longer
        // number that begins with the same digits.
        EXPECT_NE(messages.text.find("code is " + std::to_string(c.code) + "."), std::string::npos) << messages.text;
    }
}

TEST(Interface, OneVersion) {
    char composed[32];
    std::snprintf(composed, sizeof composed, "%d.%d.%d", KALVEN_VERSION_MAJOR, KALVEN_VERSION_MINOR,
                  KALVEN_VERSION_PATCH);
    // The three numbers and the version string are separate macros, so raising one without the
    // other fails here.
    EXPECT_STREQ(composed, KALVEN_VERSION);
    // The macro comes from the header and the function from the library linked in, so this also
    // shows that the two belong together.
    EXPECT_STREQ(kalven_version(), KALVEN_VERSION);
}

TEST(Interface, FunctionList) {
    const std::size_t count = kalven_function_count();
    EXPECT_EQ(count, 90u);  // every named entry of the function table
    // The count is the first index past the end and gives null, so a caller can also walk the list
    // until null.
    EXPECT_EQ(kalven_function_info(count), nullptr);
    EXPECT_STREQ(kalven_function_info(0)->name, "@NA");
    EXPECT_STREQ(kalven_function_info(count - 1)->name, "@DDB(");
    Engine e;
    std::set<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        const kalven_function* f = kalven_function_info(i);
        // The assertion ends the test before a null entry is dereferenced below.
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(names.insert(f->name).second) << f->name;
        ASSERT_NE(f->signature, nullptr);
        ASSERT_NE(f->description, nullptr);
        // The signature names the function as it is written, arguments and all.
        EXPECT_EQ(std::string(f->signature).rfind(std::string(f->name), 0), 0u) << f->signature;
        // The description is compared with the empty string because the assertion above rules out
        // only a null pointer.
        EXPECT_STRNE(f->description, "") << f->name;
        // Every name is the scanner's: one without "(" is a whole formula,
        // one with it an unknown name without its "(".
        const std::string name = f->name;
        kalven_diagnosis d;
        if (name.back() != '(') {
            EXPECT_EQ(kalven_diagnose(e.handle, f->name, &d), KALVEN_OK) << name;
        } else {
            // Closing the parenthesis at once, as in @SUM(), leaves the arguments out, and that
            // must be refused for every such name. The reason tells the cases apart: anything but
            // "unknown function" proves that the name itself was recognised.
            EXPECT_EQ(kalven_diagnose(e.handle, (name + ")").c_str(), &d), KALVEN_NOT_A_FORMULA) << name;
            EXPECT_STRNE(d.reason, "unknown function") << name;
        }
    }
    EXPECT_EQ(names.count("@PMT("), 1u);
    EXPECT_EQ(names.count("@APP("), 0u);  // its entry has no name
}

TEST(Interface, Bytecode) {
    Engine e;
    std::uint8_t code[KALVEN_BYTECODE_SIZE];
    std::size_t length = 0;
    // These are assertions because a failed call writes neither output, and comparing leftover
    // bytes would only add a misleading second failure.
    ASSERT_EQ(kalven_bytecode(e.handle, "2*(3+4)", code, sizeof code, &length), KALVEN_OK);
    EXPECT_EQ(hex(code, length), "05 02 00 05 03 00 05 04 00 09 04 0B 03");
    ASSERT_EQ(kalven_bytecode(e.handle, "@today", code, sizeof code, &length), KALVEN_OK);
    EXPECT_EQ(hex(code, length), "37 22 03");

    // Too small a buffer: the length, and nothing written.
    std::uint8_t small[4];
    std::memset(small, untouched, sizeof small);
    // Resetting the length before each call makes sure that the 12 below was written by that call
    // and not left by the one before.
    length = 0;
    ASSERT_EQ(kalven_bytecode(e.handle, "@SUM(1,2,3)", small, sizeof small, &length), KALVEN_OK);
    EXPECT_EQ(length, 12u);
    for (const std::uint8_t b : small) EXPECT_EQ(b, untouched);
    length = 0;
    // A null buffer of size 0 is the way to ask for the length alone. A null buffer with a size of
    // 16 is refused in the test of null pointers.
    ASSERT_EQ(kalven_bytecode(e.handle, "@SUM(1,2,3)", nullptr, 0, &length), KALVEN_OK);
    EXPECT_EQ(length, 12u);
    // The size is exactly the 12 bytes needed, which must be enough. It is passed by value, so the
    // same variable can also receive the length.
    ASSERT_EQ(kalven_bytecode(e.handle, "@SUM(1,2,3)", code, length, &length), KALVEN_OK);
    EXPECT_EQ(hex(code, length), "05 01 00 05 02 00 05 03 00 50 03 03");

    // Failures write neither.
    length = 99;
    EXPECT_EQ(kalven_bytecode(e.handle, "+1+", code, sizeof code, &length), KALVEN_NOT_A_FORMULA);
    kalven::testing::MessageCapture quiet;
    const std::string deep = std::string(124, '(') + "1";
    // This failure is an internal error and not a refused formula, so it takes another way out
    // than +1+ does and has to leave the length alone as well.
    EXPECT_EQ(kalven_bytecode(e.handle, deep.c_str(), code, sizeof code, &length), KALVEN_ERROR_OPERATOR_STACK_FULL);
    EXPECT_EQ(length, 99u);
}

}  // namespace

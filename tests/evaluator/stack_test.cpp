/*
 * Tests the evaluation stack and the two stores beside it: the string area, which holds the text
 * that string values refer to, and the text sink, which writes into the work buffer. Tables of
 * cases drive the checks of packing, operand preparation, comparison and truth, and SCOPED_TRACE
 * names the failing row in the packing and preparation tables. Each test starts from
 * fresh_instance and pushes its own operands, so the order of pushes decides which is second and
 * which is top.
 */
#include <gtest/gtest.h>

#include <string>

#include "evaluator/stack.h"
#include "evaluator/string_area.h"
#include "evaluator/text_sink.h"
#include "support.h"

namespace kalven {
namespace {

using testing::fresh_instance;

// The unpacked mantissa has its leading one written out at bit 63, with the 52 fraction bits of
// the packed double below it, shifted left by 11. For 0.1 the fraction 0x999999999999A becomes
// 0xCCCCCCCCCCCCD000. ERR and NA share exponent 0x7FF and differ in kind alone.
struct PackCase {
    const char* name;
    std::uint64_t packed;
    StackValue value;
};

// Unpacking gives the value; packing it again gives the same bits.
constexpr PackCase round_trips[] = {
    {"one", 0x3FF0'0000'0000'0000, {0x00, 0x3FF, 0x8000'0000'0000'0000}},
    {"tenth", 0x3FB9'9999'9999'999A, {0x00, 0x3FB, 0xCCCC'CCCC'CCCC'D000}},
    {"pi", 0x4009'21FB'5444'2D18, {0x00, 0x400, 0xC90F'DAA2'2168'C000}},
    {"minus two", 0xC000'0000'0000'0000, {0xFF, 0x400, 0x8000'0000'0000'0000}},
    {"zero", 0x0000'0000'0000'0000, {0x00, 0x000, 0}},
    {"negative zero", 0x8000'0000'0000'0000, {0xFF, 0x000, 0}},
    {"ERR", 0x7FF0'0000'0000'0000, {0x00, 0x7FF, 0}},
    {"NA", 0xFFF0'0000'0000'0000, {0xFF, 0x7FF, 0}},
};

TEST(PackedValue, UnpacksAndPacksBack) {
    for (const PackCase& c : round_trips) {
        SCOPED_TRACE(c.name);
        const StackValue v = unpack(c.packed);
        EXPECT_EQ(v.kind, c.value.kind);
        EXPECT_EQ(v.exponent, c.value.exponent);
        EXPECT_EQ(v.mantissa, c.value.mantissa);
        EXPECT_EQ(pack(v), c.packed);
    }
}

// These cases go one way only: the value may hold mantissa bits below the 53 that a double keeps,
// and unpacking cannot bring them back.
struct RoundCase {
    const char* name;
    StackValue value;
    std::uint64_t packed;
};

// The low 11 mantissa bits are dropped, so one unit of the result is 0x800 and a tie is 0x400.
// With 0x400 the packed value goes up by one, with 0x3FF it stays, and a mantissa of all ones
// carries into the exponent, from 0x3FF to 0x400.
constexpr RoundCase roundings[] = {
    {"the constant 0.1 packs to the double 0.1", constants::tenth, 0x3FB9'9999'9999'999A},
    {"the constant pi packs to the double pi", constants::pi, 0x4009'21FB'5444'2D18},
    {"a tie goes away from zero", {0x00, 0x3FF, 0x8000'0000'0000'0400}, 0x3FF0'0000'0000'0001},
    {"below the tie truncates", {0x00, 0x3FF, 0x8000'0000'0000'03FF}, 0x3FF0'0000'0000'0000},
    {"a negative tie grows in magnitude", {0xFF, 0x3FF, 0x8000'0000'0000'0400}, 0xBFF0'0000'0000'0001},
    {"all ones round to the next power of two", {0x00, 0x3FF, 0xFFFF'FFFF'FFFF'FFFF}, 0x4000'0000'0000'0000},
    {"a string packs as ERR", string_value({7, 12}), 0x7FF0'0000'0000'0000},
};

TEST(PackedValue, RoundsHalfAwayFromZero) {
    for (const RoundCase& c : roundings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pack(c.value), c.packed);
    }
}

// The lowest 16 bits are the handle and the next 16 the offset. Packing does not keep them: a
// string value packs as plain ERR, as the table above shows.
TEST(PackedValue, StringReferenceKeepsItsWords) {
    const StackValue v = unpack(0x7FF0'0000'0034'0012);
    EXPECT_TRUE(v.is_string());
    EXPECT_EQ(string_reference(v).handle, 0x0012);
    EXPECT_EQ(string_reference(v).offset, 0x0034);
}

// Bit 0 moves up by 11 and gives 0x800. Bit 51, which would land at bit 62, is lost, and no
// leading one is added because the exponent is 0.
TEST(PackedValue, SubnormalKeepsOnlyTheLowWords) {
    const StackValue v = unpack(0x0008'0000'0000'0001);
    EXPECT_EQ(v.exponent, 0);
    EXPECT_EQ(v.mantissa, 0x0000'0000'0000'0800u);
}

// Operands are written bottom first; "s" is a string.
StackValue operand(char c) {
    // Characters without a case of their own push 1, so "n56" stands for NA, 5, 1 and "n-6" for
    // NA, -5, 1.
    switch (c) {
        case 'n':
            return constants::na;
        case 'e':
            return constants::err;
        case 's':
            return string_value({1, 0});
        case '5':
            return testing::value_of(5);
        case '-':
            return testing::value_of(-5);
        default:
            return constants::one;
    }
}

struct PrepareCase {
    const char* operands;
    char outcome;  // 'p' proceeds, 'n' NA, 'e' ERR
};

// The position of a string matters: below a right-hand NA it turns the result into ERR ("sn"),
// while above a left-hand NA it leaves NA standing ("ns"). With two operands an ERR on either side
// wins over NA.
constexpr PrepareCase preparations[] = {
    {"55", 'p'},
    {"5s", 'p'},
    {"s5", 'p'},
    {"ss", 'p'},  // strings become 0
    {"5n", 'n'},
    {"sn", 'e'},
    {"nn", 'n'},
    {"en", 'e'},  // right NA
    {"n5", 'n'},
    {"ns", 'n'},
    {"ne", 'e'},
    {"5e", 'e'},
    {"n56", 'n'},
    {"n-6", 'n'},
    {"1ns", 'n'},
    {"1sn", 'e'},
    {"e55", 'e'},
    {"55e", 'e'},
    {"ne1", 'e'},
    {"1n5", 'n'},
    // the first of four operands: alone it decides, a string is ERR
    {"s555", 'e'},
    {"n555", 'n'},
    {"e555", 'e'},
    {"5555", 'p'},
    {"555s", 'p'},
    {"sn55", 'e'},
    {"5n55", 'n'},
    {"en55", 'e'},
    {"n5n5", 'n'},
};

// The hundred at the bottom is a sentinel: preparation that pops too many entries or writes too
// deep would disturb it.
TEST(OperandPreparation, FollowsTheSpecialOperandRules) {
    for (const PrepareCase& c : preparations) {
        SCOPED_TRACE(c.operands);
        Instance& in = fresh_instance();
        const int n = static_cast<int>(std::char_traits<char>::length(c.operands));
        push(in, constants::hundred);  // below the operands: never touched
        for (int i = 0; i < n; ++i) push(in, operand(c.operands[i]));
        const bool proceeds = n == 1   ? prepare_one(in)
                              : n == 2 ? prepare_two(in)
                              : n == 3 ? prepare_three(in)
                                       : prepare_four(in);
        // When preparation succeeds the operands stay on the stack, n of them above the sentinel,
        // and none is a string any more.
        if (c.outcome == 'p') {
            ASSERT_TRUE(proceeds);
            ASSERT_EQ(stack_depth(in), n + 1);
            for (int depth = 0; depth < n; ++depth) EXPECT_FALSE(below_top(in, depth).is_string());
        } else {
            ASSERT_FALSE(proceeds);
            // On failure the operands are gone and a single NA or ERR replaces them, so the depth
            // is 2 whatever n was.
            ASSERT_EQ(stack_depth(in), 2);
            EXPECT_EQ(top(in), c.outcome == 'n' ? constants::na : constants::err);
        }
        // Depths count from the top starting at 0, so the bottom entry is at stack_depth - 1.
        EXPECT_EQ(below_top(in, stack_depth(in) - 1), constants::hundred);
    }
}

TEST(OperandPreparation, StringsBecomeTheZeroValue) {
    Instance& in = fresh_instance();
    push(in, testing::value_of(5));
    push(in, string_value({1, 0}));
    ASSERT_TRUE(prepare_two(in));
    EXPECT_EQ(top(in), constants::zero);
    EXPECT_EQ(second(in), testing::value_of(5));
}

// The result is the sign of second against top: -1 when the second is smaller, 1 when it is
// larger. compare leaves both operands in place, which lets compare_and_pop check the same pair
// before removing it.
TEST(StackTests, CompareOrdersNumbers) {
    struct Case {
        double second, top;
        int order;
    };
    // The pair -2 and -1 catches a comparison of magnitudes that forgets to turn the order round
    // for negative numbers.
    constexpr Case cases[] = {{-1, 1, -1}, {2, 1, 1}, {-2, -1, -1}, {3.5, 3.5, 0}, {0, -0.5, 1}, {1e300, 1e-300, 1}};
    for (const Case& c : cases) {
        Instance& in = fresh_instance();
        push(in, testing::value_of(c.second));
        push(in, testing::value_of(c.top));
        EXPECT_EQ(compare(in), c.order) << c.second << " against " << c.top;
        EXPECT_EQ(compare_and_pop(in), c.order);
        EXPECT_EQ(stack_depth(in), 0);
    }
}

TEST(StackTests, TruthOfValues) {
    struct Case {
        StackValue v;
        int truth;
    };
    // Truth is a sign and not just 0 or 1: negative numbers give -1, and so does negative zero,
    // although plain zero gives 0. NA, ERR and strings count as 1.
    const Case cases[] = {{constants::na, 1},         {constants::err, 1},           {string_value({1, 0}), 1},
                          {constants::zero, 0},       {testing::value_of(-0.5), -1}, {testing::value_of(2), 1},
                          {{kind_negative, 0, 0}, -1}};
    for (const Case& c : cases) {
        Instance& in = fresh_instance();
        push(in, c.v);
        EXPECT_EQ(truth(in), c.truth);
        EXPECT_EQ(truth_and_pop(in), c.truth);
        EXPECT_EQ(stack_depth(in), 0);
    }
}

// The capacity is 61 entries. A push beyond it throws and leaves the depth unchanged, and the same
// holds for duplicate and push_string.
TEST(StackTests, SixtySecondPushFailsBeforeWriting) {
    Instance& in = fresh_instance();
    for (int i = 0; i < stack_capacity; ++i) push(in, constants::one);
    EXPECT_EQ(stack_depth(in), 61);
    try {
        push(in, constants::ten);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.number, error::stack_full);
    }
    EXPECT_EQ(stack_depth(in), 61);
    EXPECT_THROW(duplicate(in), FatalError);
    EXPECT_THROW(push_string(in, "x"), FatalError);
    EXPECT_EQ(stack_depth(in), 61);
}

// From the bottom the stack goes 1, 10; after the swap 10, 1; after the copy 10, 10; and after pi
// is pushed 10, 10, pi.
TEST(StackTests, SwapDropAndCopy) {
    Instance& in = fresh_instance();
    push(in, constants::one);
    push(in, constants::ten);
    swap(in);
    EXPECT_EQ(top(in), constants::one);
    copy_second_to_top(in);
    EXPECT_EQ(top(in), constants::ten);
    push(in, constants::pi);
    // Takes out the middle entry, leaving 10 below pi.
    drop_second(in);
    EXPECT_EQ(top(in), constants::pi);
    EXPECT_EQ(second(in), constants::ten);
}

TEST(StringArea, GrowsInWholeKilobytesAndKeepsReferences) {
    Instance& in = fresh_instance();
    reset_stack(in);
    EXPECT_EQ(in.evaluation.string_area.size % 1024, 0);
    const std::uint16_t handle = in.evaluation.string_area.handle;
    push_string(in, "first");
    // Kept as a copy to show that a reference taken before the area grows still finds its text
    // afterwards.
    const StackValue first = top(in);
    const std::string long_text(1500, 'x');
    push_string(in, long_text.c_str());
    EXPECT_EQ(in.evaluation.string_area.handle, handle);
    // Each text is stored with its terminating zero: 6 bytes for "first" and 1501 for the long
    // one, 1507 together, so the area needs at least two whole kilobytes.
    EXPECT_GE(in.evaluation.string_area.size, 6 + 1501);
    EXPECT_EQ(in.evaluation.string_area.size % 1024, 0);
    EXPECT_STREQ(string_text(in, first), "first");
    EXPECT_EQ(string_text(in, top(in)), long_text);
    const char* a = nullptr;
    const char* b = nullptr;
    // The first pointer receives the second entry's text and the other one the top's. This call
    // and the next together take one of the two entries off the stack.
    ASSERT_TRUE(top_two_strings(in, a, b));
    EXPECT_STREQ(a, "first");
    ASSERT_TRUE(top_string(in, a));
    EXPECT_EQ(stack_depth(in), 1);
    reset_stack(in);
    EXPECT_EQ(in.evaluation.string_area.fill, 0);
}

TEST(StringArea, ErrorWhenItCannotHoldTheText) {
    Instance& in = fresh_instance();
    reset_stack(in);
    const std::string big(40000, 'y');
    // With its terminating zero this takes 40001 bytes and fits; a second copy would need 80002.
    push_string(in, big.c_str());
    try {
        push_string(in, big.c_str());  // past 65535 bytes of strings
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.number, error::no_string_memory);
    }
    reset_stack(in);
}

// Every character of a text through the sink.
void put_text(Instance& in, const char* text) {
    while (*text) put_character(in, *text++);
}

TEST(TextSink, DropsBeyondCapacityAndWithoutSink) {
    Instance& in = fresh_instance();
    put_text(in, "lost");  // no sink attached
    attach_work_buffer(in);
    put_text(in, "ab");
    put_blanks(in, 2);
    // Takes only "cd" of the four characters.
    put_at_most(in, "cdef", 2);
    put_character(in, '\0');
    EXPECT_STREQ(in.work_buffer, "ab  cd");
    // Two letters, two blanks, "cd" and the terminating zero make 7: the zero counts like any
    // other character, and "lost" does not count.
    EXPECT_EQ(sink_count(in), 7);
    // Attaching again starts the count afresh, so the 300 characters alone reach the capacity,
    // where the count stops.
    attach_work_buffer(in);
    for (int i = 0; i < 300; ++i) put_character(in, 'z');
    EXPECT_EQ(sink_count(in), work_buffer_size);
    detach_sink(in);
}

}  // namespace
}  // namespace kalven

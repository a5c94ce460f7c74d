// The function mode: the calls that read and set it, what it leaves alone,
// and the complete mode's functions that need no cells, group by group.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "evaluator/calendar.h"
#include "kalven/kalven.hpp"
#include "numeric/arithmetic.h"
#include "numeric/integer_conversion.h"
#include "support.h"

namespace {

using kalven::testing::bits_of;

// An instance in the complete mode for the life of a test.
class CompleteEngine {
public:
    // EXPECT is used because gtest's ASSERT macros can't be used in a constructor. If creation
    // fails, the handle stays 0, which names no instance, and the calls after it return a failure
    // code.
    CompleteEngine() {
        EXPECT_EQ(CE16CREATEINSTANCE(&handle), KALVEN_OK);
        EXPECT_EQ(kalven_set_function_mode(handle, KALVEN_FUNCTIONS_COMPLETE), KALVEN_OK);
    }
    ~CompleteEngine() { CE16DESTROYINSTANCE(handle); }
    CompleteEngine(const CompleteEngine&) = delete;
    CompleteEngine& operator=(const CompleteEngine&) = delete;

    // The result text, or "#<code>" for a failure.
    std::string text(const std::string& formula) const {
        // Left uninitialised, as it is read only when the call succeeded; a failure takes its text
        // from the code alone.
        kalven_value v;
        const std::uint16_t code = kalven_evaluate(handle, formula.c_str(), &v);
        return code == KALVEN_OK ? std::string(v.text) : "#" + std::to_string(code);
    }
    kalven_value value(const std::string& formula) const {
        // Cleared first, so that after a failed evaluation the test gets a defined value back and
        // not leftover memory.
        kalven_value v{};
        EXPECT_EQ(kalven_evaluate(handle, formula.c_str(), &v), KALVEN_OK) << formula;
        return v;
    }

    std::uint16_t handle = 0;
};

struct TextCase {
    const char* formula;
    const char* text;
};

// Evaluates the formulas one after another on the same instance and names the formula in a
// failure, since the macro's line would be the same for each.
void expect_texts(const CompleteEngine& engine, std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) EXPECT_EQ(engine.text(c.formula), c.text) << c.formula;
}

// A number of seconds as the engine's fraction of a day: one division of its
// own arithmetic, rounded as it stores a value.
std::uint64_t day_fraction_bits(std::int32_t seconds) {
    using namespace kalven;
    // The result is the bit pattern, for exact comparison. 43200 seconds, for example, divided by
    // the 86400 of a day, give the pattern of 0.5.
    return pack(soft::divide(soft::from_integer32(seconds), soft::from_integer32(86400)));
}

int mode_of(std::uint16_t handle) {
    // Starts at a number that is no mode, so a call that wrote nothing can't pass for a valid
    // answer.
    int mode = -1;
    EXPECT_EQ(kalven_function_mode(handle, &mode), KALVEN_OK);
    return mode;
}

// --- the mode ------------------------------------------------------------------

TEST(FunctionMode, FaithfulUntilSetAndOnlyTheTwoModes) {
    kalven::testing::Engine engine;
    ASSERT_EQ(engine.created, KALVEN_OK);
    EXPECT_EQ(mode_of(engine.handle), KALVEN_FUNCTIONS_FAITHFUL);
    // By default @LEFT is accepted but yields NA. The same formula is run again after each change
    // of mode, to show that the setting reaches the evaluation and not just the query.
    EXPECT_EQ(engine.calc("@LEFT(\"ABC\",1)"), "NA");
    EXPECT_EQ(kalven_set_function_mode(engine.handle, KALVEN_FUNCTIONS_COMPLETE), KALVEN_OK);
    EXPECT_EQ(mode_of(engine.handle), KALVEN_FUNCTIONS_COMPLETE);
    EXPECT_EQ(engine.calc("@LEFT(\"ABC\",1)"), "A");
    // The whole int has to be checked: 256 cut down to one byte would be 0. A refused value leaves
    // the mode as it was.
    for (int bad : {2, -1, 255, 256}) {
        EXPECT_EQ(kalven_set_function_mode(engine.handle, bad), KALVEN_NOT_A_FORMULA) << bad;
        EXPECT_EQ(mode_of(engine.handle), KALVEN_FUNCTIONS_COMPLETE) << "unchanged by " << bad;
    }
    EXPECT_EQ(kalven_function_mode(engine.handle, nullptr), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_set_function_mode(engine.handle, KALVEN_FUNCTIONS_FAITHFUL), KALVEN_OK);
    EXPECT_EQ(engine.calc("@LEFT(\"ABC\",1)"), "NA");

    // A number that is no mode. It must still be there after the call, since nothing is written
    // for a handle without an instance.
    int mode = 7;
    EXPECT_EQ(kalven_function_mode(0, &mode), KALVEN_NO_INSTANCE);
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(kalven_set_function_mode(0, KALVEN_FUNCTIONS_COMPLETE), KALVEN_NO_INSTANCE);
}

// The mode is the instance's: another instance, the settings, the profile
// and the profile-change notice leave it alone.
TEST(FunctionMode, TheInstancesOwn) {
    CompleteEngine complete;
    kalven::testing::Engine other;
    EXPECT_EQ(mode_of(other.handle), KALVEN_FUNCTIONS_FAITHFUL);
    // The profile asks for the faithful mode in a section of its own, which must have no effect,
    // while its INTL entries must be taken over.
    kalven::testing::ProfileFile profile("[KALVEN]\nFunctions=faithful\n[INTL]\nsDecimal=,\nsList=;\n");
    EXPECT_EQ(CEHANDLEWM_WININICHANGE(complete.handle, nullptr), KALVEN_OK);
    EXPECT_EQ(kalven_read_profile(complete.handle, profile.path().c_str()), KALVEN_OK);
    struct kalven_settings s;
    ASSERT_EQ(kalven_settings(complete.handle, &s), KALVEN_OK);
    // Shows that the profile really was read; otherwise the unchanged mode below would prove
    // nothing.
    EXPECT_EQ(s.decimal, ',');
    // Writes back the settings just read, so this step tests only whether setting them disturbs
    // the mode.
    EXPECT_EQ(kalven_set_settings(complete.handle, &s), KALVEN_OK);
    EXPECT_EQ(mode_of(complete.handle), KALVEN_FUNCTIONS_COMPLETE);
    EXPECT_EQ(complete.text("@LENGTH(\"ABC\")"), "3");
}

// One bytecode for both modes: the mode is read when a formula runs.
TEST(FunctionMode, SameBytecode) {
    CompleteEngine complete;
    kalven::testing::Engine faithful;
    for (const char* formula :
         {"@DATE(94,1,1)", "@CHOOSE(1,2,3)", "@DSUM(A1..C9,1,E1..E2)", "@N(A1)", "@MID(\"AB\",0,1)"}) {
        std::uint8_t a[KALVEN_BYTECODE_SIZE], b[KALVEN_BYTECODE_SIZE];
        std::size_t na = 0, nb = 0;
        // Stops the test on failure, as the comparison below reads as many bytes as the call
        // reported.
        ASSERT_EQ(kalven_bytecode(complete.handle, formula, a, sizeof a, &na), KALVEN_OK);
        ASSERT_EQ(kalven_bytecode(faithful.handle, formula, b, sizeof b, &nb), KALVEN_OK);
        // Compared as hex text, so a failure shows the differing bytes. The lengths are compared
        // along with them, as a shorter program gives a shorter text.
        EXPECT_EQ(kalven::testing::hex(a, na), kalven::testing::hex(b, nb)) << formula;
    }
}

// Each function the faithful mode only accepts is computed in the complete
// mode, and the function list says so; the rest are computed in both.
TEST(FunctionMode, FunctionListSaysWhichModeComputes) {
    int faithful_placeholders = 0;
    for (std::size_t i = 0; i < kalven_function_count(); ++i) {
        const kalven_function* f = kalven_function_info(i);
        const std::string description = f->description;
        SCOPED_TRACE(f->name);
        EXPECT_EQ(f->computed_complete, 1);
        // rfind with position 0 matches only at the start, so this is a test for a prefix. The
        // flag and the wording of the description have to agree for each function; changing one
        // without the other fails here.
        EXPECT_EQ(f->computed_faithful, description.rfind("Not computed", 0) == 0 ? 0 : 1);
        if (f->computed_faithful == 0) {
            ++faithful_placeholders;
            EXPECT_EQ(
                description.rfind("Not computed by default (yields NA); computed in the complete function mode: ", 0),
                0u);
        }
    }
    // The total ties the list to a known number of placeholders. The same 52 is expected through
    // the C++ interface below, so a change to the list means changing both.
    EXPECT_EQ(faithful_placeholders, 52);
    // The fields 1.1 had are where they were.
    static_assert(offsetof(kalven_function, description) == 2 * sizeof(const char*));
    // The flag comes after the three pointers. A program built against the shorter struct reads
    // its fields by offset, so a later field may only be appended.
    static_assert(offsetof(kalven_function, computed_faithful) == 3 * sizeof(const char*));
}

TEST(FunctionMode, CppInterface) {
    kalven::Engine engine;
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine.function_mode(), kalven::FunctionMode::faithful);
    EXPECT_TRUE(engine.evaluate("@DATE(94,1,1)").is_na());
    engine.set_function_mode(kalven::FunctionMode::complete);
    EXPECT_EQ(engine.function_mode(), kalven::FunctionMode::complete);
    // The same day number as in the table of dates below: years are counted from 1900, so 94 is
    // 1994.
    EXPECT_EQ(engine.evaluate("@DATE(94,1,1)").number, 34335);
    EXPECT_EQ(engine.evaluate("@LEFT(\"ABC\",2)").text, "AB");
    try {
        // The cast makes a value outside the enumeration. The C call refuses it, and the wrapper
        // turns the code into an exception.
        engine.set_function_mode(static_cast<kalven::FunctionMode>(2));
        ADD_FAILURE() << "no mode 2";
    } catch (const kalven::EngineError& e) {
        EXPECT_EQ(e.code(), KALVEN_NOT_A_FORMULA);
    }
    EXPECT_EQ(engine.function_mode(), kalven::FunctionMode::complete);

    int placeholders = 0;
    for (const kalven::Function& f : kalven::functions()) {
        EXPECT_TRUE(f.computed_in(kalven::FunctionMode::complete)) << f.name;
        // Adds one for each function that the faithful mode does not compute.
        placeholders += f.computed_in(kalven::FunctionMode::faithful) ? 0 : 1;
    }
    EXPECT_EQ(placeholders, 52);

    kalven::Engine taken = std::move(engine);  // engine has no instance now
    EXPECT_THROW(engine.function_mode(), kalven::EngineError);
    EXPECT_EQ(taken.function_mode(), kalven::FunctionMode::complete);
}

// --- information and choice --------------------------------------------------

TEST(CompleteFunctions, InformationAndChoice) {
    CompleteEngine e;
    // The @IS functions answer 1 or 0 even for NA and ERR, which most arithmetic would pass on;
    // both also count as numbers for @ISNUMBER, and a string does not. @CHOOSE counts its values
    // from 0 and cuts the position to an integer: 1.9 becomes 1 and picks the second value, 2. NA
    // or ERR as the position is passed on, even when no valid value follows.
    expect_texts(e, {
                        {"@ISNA(@NA)", "1"},
                        {"@ISNA(@ERR)", "0"},
                        {"@ISNA(+A1)", "1"},  // a reference without cells
                        {"@ISERR(1/0)", "1"},
                        {"@ISERR(@NA)", "0"},
                        {"@ISERR(\"A\")", "0"},
                        {"@ISNUMBER(5)", "1"},
                        {"@ISNUMBER(@NA)", "1"},
                        {"@ISNUMBER(@ERR)", "1"},
                        {"@ISNUMBER(\"\")", "0"},
                        {"@ISSTRING(\"\")", "1"},
                        {"@ISSTRING(@NA)", "0"},
                        {"@ISSTRING(0)", "0"},
                        {"@IF(@ISERR(1/0),0,1/0)", "0"},
                        {"@CHOOSE(0,\"A\",@ERR)", "A"},  // only the chosen value counts
                        {"@CHOOSE(2,@NA,@ERR,7)", "7"},
                        {"@CHOOSE(1,1,@ERR)", "ERR"},  // and passes through
                        {"@CHOOSE(1,1,@NA)", "NA"},
                        {"@CHOOSE(1.9,1,2,3)", "2"},  // the integer part
                        {"@CHOOSE(2,1,2,3)", "3"},    // the last
                        {"@CHOOSE(3,1,2,3)", "ERR"},  // past the last
                        {"@CHOOSE(-1,1,2)", "ERR"},
                        {"@CHOOSE(0,1)", "1"},
                        {"@CHOOSE(0)", "ERR"},  // no value to choose
                        {"@CHOOSE(@NA,1,2)", "NA"},
                        {"@CHOOSE(@ERR,@NA)", "ERR"},
                        {"@CHOOSE(\"0\",1,2)", "ERR"},  // a string is no position
                    });
}

// --- dates and times --------------------------------------------------------------

TEST(CompleteFunctions, Dates) {
    CompleteEngine e;
    // Day 1 is 1 January 1900 and day 60 the 29 February that year did not have, so later numbers
    // are one higher than a true count. For 1 January 1994, 94 * 365 = 34310, plus 23 leap days
    // from 1904 to 1992, plus that extra day, plus 1 gives 34335. Arguments are cut to integers,
    // and a day its month does not have is refused, not carried over. In @DATEVALUE a two-digit
    // year is 19xx, and a month and year alone mean the first: MAR-94 is 34394, two weeks before
    // 15-MAR-94.
    expect_texts(e, {
                        {"@DATE(0,1,1)", "1"},
                        {"@DATE(0,2,28)", "59"},
                        {"@DATE(0,2,29)", "60"},  // 1900 counts as a leap year
                        {"@DATE(0,3,1)", "61"},
                        {"@DATE(94,1,1)", "34335"},
                        {"@DATE(100,2,29)", "36585"},
                        {"@DATE(199,12,31)", "73050"},  // the last day
                        {"@DATE(94.9,1.5,1.99)", "34335"},
                        {"@DATE(101,2,29)", "ERR"},
                        {"@DATE(200,1,1)", "ERR"},
                        {"@DATE(-1,12,31)", "ERR"},
                        {"@DATE(94,13,1)", "ERR"},
                        {"@DATE(94,0,1)", "ERR"},
                        {"@DATE(94,4,31)", "ERR"},
                        {"@DATE(94,1,0)", "ERR"},
                        {"@DATE(\"94\",1,1)", "ERR"},
                        {"@DATE(@NA,1,1)", "NA"},
                        {"@DATE(1,@ERR,@NA)", "ERR"},
                        {"@DAY(60)", "29"},
                        {"@MONTH(60)", "2"},
                        {"@YEAR(60)", "0"},
                        {"@DAY(61)", "1"},
                        {"@MONTH(61)", "3"},
                        {"@DAY(1)", "1"},
                        {"@DAY(73050)", "31"},
                        {"@MONTH(73050)", "12"},
                        {"@YEAR(73050)", "199"},
                        {"@YEAR(36585)", "100"},
                        {"@DAY(34335.99)", "1"},  // the integer part: the day of a time
                        {"@DAY(0)", "ERR"},
                        {"@DAY(73051)", "ERR"},
                        {"@MONTH(-5)", "ERR"},
                        {"@YEAR(\"1\")", "ERR"},
                        {"@DAY(@NA)", "NA"},
                        {"@DATEVALUE(\"15-MAR-94\")", "34408"},
                        {"@DATEVALUE(\"1-JAN-00\")", "1"},
                        {"@DATEVALUE(\"29-FEB-00\")", "60"},
                        {"@DATEVALUE(\"31-DEC-99\")", "36525"},
                        {"@DATEVALUE(\"MAR-94\")", "34394"},
                        {"@DATEVALUE(\"03/15/94\")", "34408"},
                        {"@DATEVALUE(\"2/29/00\")", "60"},
                        {"@DATEVALUE(\"30-FEB-94\")", "ERR"},
                        {"@DATEVALUE(\"15-MRZ-94\")", "ERR"},
                        {"@DATEVALUE(\"15 MAR 94\")", "ERR"},
                        {"@DATEVALUE(\"15-MAR-94 \")", "ERR"},
                        {"@DATEVALUE(\"115-MAR-94\")", "ERR"},
                        {"@DATEVALUE(\"13/01/94\")", "ERR"},
                        {"@DATEVALUE(\"1994-03-15\")", "ERR"},
                        {"@DATEVALUE(\"\")", "ERR"},
                        {"@DATEVALUE(34408)", "ERR"},
                        {"@DATEVALUE(@NA)", "NA"},
                    });
    // Without a year, the year it is now.
    EXPECT_EQ(e.text("@DATEVALUE(\"15-MAR\")"), e.text("@DATE(@YEAR(@NOW),3,15)"));
    // The form with slashes fills in the year in the same way. Taking the expected year from @NOW
    // keeps the test independent of the year it runs in.
    EXPECT_EQ(e.text("@DATEVALUE(\"3/15\")"), e.text("@DATE(@YEAR(@NOW),3,15)"));
}

TEST(CompleteFunctions, Times) {
    CompleteEngine e;
    // The time is the fraction of the number, rounded to whole seconds before it is split up.
    // 0.99999999 of a day is 86399.999 seconds, which rounds to 86400 and wraps to 0:00:00, so
    // hour and second are both 0. The day part must still be in range: 73050.75 is 18 hours into
    // the last day, and 73051 is refused. With AM or PM the hour runs from 1 to 12, so 0:30 AM and
    // 13:00 PM are errors, 12:00 AM is 0, and one space must stand before the letters.
    expect_texts(e, {
                        {"@TIME(0,0,0)", "0"},
                        {"@TIME(12,0,0)", "0.5"},
                        {"@TIME(24,0,0)", "ERR"},
                        {"@TIME(0,60,0)", "ERR"},
                        {"@TIME(0,0,60)", "ERR"},
                        {"@TIME(0,0,-1)", "ERR"},
                        {"@TIME(\"1\",0,0)", "ERR"},
                        {"@TIME(@NA,0,0)", "NA"},
                        {"@HOUR(0.5)", "12"},
                        {"@HOUR(@TIME(23,59,59))", "23"},
                        {"@MINUTE(@TIME(23,59,59))", "59"},
                        {"@SECOND(@TIME(23,59,59))", "59"},
                        {"@SECOND(@TIME(1,2,3)+@DATE(94,1,1))", "3"},  // the fraction of a date and time
                        {"@MINUTE(@TIME(1,2,3)+@DATE(94,1,1))", "2"},
                        {"@HOUR(73050.75)", "18"},
                        {"@SECOND(1/86400*0.5)", "1"},  // half a second rounds up
                        {"@SECOND(1/86400*0.49)", "0"},
                        {"@HOUR(0.99999999)", "0"},  // rounds to the next midnight
                        {"@SECOND(0.99999999)", "0"},
                        {"@HOUR(-0.1)", "ERR"},
                        {"@HOUR(73051)", "ERR"},
                        {"@MINUTE(\"0.5\")", "ERR"},
                        {"@SECOND(@ERR)", "ERR"},
                        {"@TIMEVALUE(\"12:00\")", "0.5"},
                        {"@TIMEVALUE(\"0:00:00\")", "0"},
                        {"@TIMEVALUE(\"12:00 AM\")", "0"},
                        {"@TIMEVALUE(\"12:00 PM\")", "0.5"},
                        {"@TIMEVALUE(\"13:00 PM\")", "ERR"},
                        {"@TIMEVALUE(\"0:30 AM\")", "ERR"},
                        {"@TIMEVALUE(\"24:00\")", "ERR"},
                        {"@TIMEVALUE(\"12:60\")", "ERR"},
                        {"@TIMEVALUE(\"12\")", "ERR"},
                        {"@TIMEVALUE(\"12:00PM\")", "ERR"},
                        {"@TIMEVALUE(\"12:00 PM \")", "ERR"},
                        {"@TIMEVALUE(0.5)", "ERR"},
                    });
    // The fraction of a day is the engine's own division.
    const std::pair<const char*, std::int32_t> fractions[] = {
        {"@TIME(23,59,59)", 86399},           {"@TIME(12,30,0)", 45000},           {"@TIMEVALUE(\"12:30 PM\")", 45000},
        {"@TIMEVALUE(\"2:30:15 AM\")", 9015}, {"@TIMEVALUE(\"14:30:15\")", 52215}, {"@TIME(0,0,1)", 1},
    };
    // The seconds are worked out by hand: 2:30:15 is 2 * 3600 + 30 * 60 + 15 = 9015, and 14:30:15
    // is 43200 more.
    for (const auto& [formula, seconds] : fractions) {
        // Compares bit patterns, because a difference in the last bit would not show in a rounded
        // text.
        EXPECT_EQ(bits_of(e.value(formula).number), day_fraction_bits(seconds)) << formula;
    }
}

// The local date and time, as TZ gives it, to the second.
TEST(CompleteFunctions, NowIsTheLocalClock) {
    CompleteEngine e;
    const char* const saved = std::getenv("TZ");
    // A copy, since the setenv calls below may change or free what getenv pointed to. The pointer
    // itself is used later only to tell whether TZ was set.
    const std::string old = saved != nullptr ? saved : "";
    // The day number and second of the day of a moment in the zone.
    const auto local = [](std::time_t t) {
        std::tm parts{};
        localtime_r(&t, &parts);
        // struct tm counts years from 1900 and months from 0, while the calendar takes the full
        // year and months from 1.
        const kalven::calendar::Date d{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
        return std::pair<std::int32_t, std::int32_t>{kalven::calendar::day_number(d),
                                                     (parts.tm_hour * 60 + parts.tm_min) * 60 + parts.tm_sec};
    };
    // In a TZ string the sign is reversed: KAL-14 is 14 hours ahead of UTC and KAL+11 is 11
    // behind. The two are 25 hours apart and so never share a date, which means that at least one
    // of them differs from the UTC date whenever the test runs. KAL-5:30 adds an offset that is
    // not a whole hour.
    for (const char* zone : {"UTC0", "KAL-14", "KAL+11", "KAL-5:30"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; localtime_r is not required to do so itself.
        tzset();
        // The clock is read before and after the two evaluations, as a second, or midnight, may
        // pass between them. Either reading is accepted below.
        const std::time_t before = std::time(nullptr);
        const kalven_value now = e.value("@NOW");
        const kalven_value today = e.value("@TODAY");
        const std::time_t after = std::time(nullptr);
        // The bits are compared as a number below, which has a meaning only if @NOW gave one.
        ASSERT_EQ(now.kind, KALVEN_NUMBER);
        // The engine's value of that day and second, exactly.
        const auto engine_value = [](std::pair<std::int32_t, std::int32_t> at) {
            using namespace kalven;
            // Divides first and then adds the day number, in the engine's own arithmetic. Each
            // step rounds, so another order, or the processor's floating point, could end in a
            // different last bit.
            return pack(soft::add(soft::from_integer32(at.first),
                                  soft::divide(soft::from_integer32(at.second), soft::from_integer32(86400))));
        };
        const std::uint64_t got = bits_of(now.number);
        EXPECT_TRUE(got == engine_value(local(before)) || got == engine_value(local(after))) << now.text;
        EXPECT_TRUE(today.number == local(before).first || today.number == local(after).first) << today.text;
    }
    // Puts the environment back for the tests that follow. A variable that was not set is removed
    // and not set to an empty text, which the C library may treat differently.
    if (saved != nullptr) {
        setenv("TZ", old.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    // The library keeps the last zone it read until it is told to look again.
    tzset();
}

// --- text ----------------------------------------------------------------------------

TEST(CompleteFunctions, Text) {
    CompleteEngine e;
    // Positions count from 0. A length past the end is cut short, and so is a start past the end
    // in @MID, while @REPLACE accepts a start equal to the length, which appends, and refuses
    // anything beyond. A string holds at most 239 characters, and the limit is on the result: 200
    // + 39 fits, 200 + 40 does not, and an empty string repeated 1000 times is fine. Among bad
    // arguments ERR comes before NA in whichever order they stand. @TRIM also reduces runs of
    // spaces inside the text to one.
    expect_texts(
        e, {
               {"@LENGTH(\"\")", "0"},
               {"@LENGTH(\"ABC\")", "3"},
               {"@LENGTH(5)", "ERR"},
               {"@LENGTH(@NA)", "NA"},
               {"@LEFT(\"ABC\",0)", ""},
               {"@LEFT(\"ABC\",2)", "AB"},
               {"@LEFT(\"ABC\",3)", "ABC"},
               {"@LEFT(\"ABC\",99)", "ABC"},
               {"@LEFT(\"ABC\",1.9)", "A"},
               {"@LEFT(\"\",1)", ""},
               {"@LEFT(\"ABC\",-1)", "ERR"},
               {"@LEFT(\"ABC\",\"1\")", "ERR"},
               {"@LEFT(1,1)", "ERR"},
               {"@LEFT(@NA,1)", "NA"},
               {"@LEFT(\"ABC\",@NA)", "ERR"},  // a string before NA, as in arithmetic
               {"@RIGHT(\"ABC\",2)", "BC"},
               {"@RIGHT(\"ABC\",0)", ""},
               {"@RIGHT(\"ABC\",5)", "ABC"},
               {"@MID(\"ABCDE\",0,2)", "AB"},
               {"@MID(\"ABCDE\",4,1)", "E"},
               {"@MID(\"ABCDE\",4,5)", "E"},
               {"@MID(\"ABCDE\",5,1)", ""},  // past the end
               {"@MID(\"ABCDE\",99,1)", ""},
               {"@MID(\"ABCDE\",1,0)", ""},
               {"@MID(\"ABCDE\",-1,1)", "ERR"},
               {"@MID(\"ABCDE\",0,-1)", "ERR"},
               {"@MID(@NA,@ERR,1)", "ERR"},
               {"@FIND(\"B\",\"ABCB\",0)", "1"},
               {"@FIND(\"B\",\"ABCB\",2)", "3"},
               {"@FIND(\"BC\",\"ABCB\",0)", "1"},
               {"@FIND(\"B\",\"ABCB\",4)", "ERR"},
               {"@FIND(\"\",\"ABC\",3)", "3"},
               {"@FIND(\"\",\"ABC\",4)", "ERR"},
               {"@FIND(\"X\",\"ABC\",0)", "ERR"},
               {"@FIND(\"A\",\"ABC\",-1)", "ERR"},
               {"@FIND(1,\"ABC\",0)", "ERR"},
               {"@REPLACE(\"ABCDE\",1,2,\"XYZ\")", "AXYZDE"},
               {"@REPLACE(\"ABCDE\",0,0,\"X\")", "XABCDE"},
               {"@REPLACE(\"ABCDE\",5,0,\"X\")", "ABCDEX"},
               {"@REPLACE(\"ABCDE\",3,99,\"\")", "ABC"},
               {"@REPLACE(\"ABCDE\",6,0,\"X\")", "ERR"},
               {"@REPLACE(\"ABCDE\",-1,0,\"X\")", "ERR"},
               {"@REPLACE(\"ABCDE\",0,0,5)", "ERR"},
               {"@REPLACE(@NA,0,0,\"X\")", "NA"},
               {"@REPEAT(\"AB\",0)", ""},
               {"@REPEAT(\"AB\",3)", "ABABAB"},
               {"@REPEAT(\"\",1000)", ""},
               {"@LENGTH(@REPEAT(\"X\",239))", "239"},  // the longest string
               {"@REPEAT(\"X\",240)", "ERR"},
               {"@REPEAT(\"AB\",120)", "ERR"},
               {"@REPEAT(\"AB\",-1)", "ERR"},
               {"@LENGTH(@REPLACE(@REPEAT(\"X\",200),0,0,@REPEAT(\"Y\",39)))", "239"},
               {"@REPLACE(@REPEAT(\"X\",200),0,0,@REPEAT(\"Y\",40))", "ERR"},
               {"@EXACT(\"A\",\"A\")", "1"},
               {"@EXACT(\"A\",\"AB\")", "0"},
               {"@EXACT(\"\",\"\")", "1"},
               {"@EXACT(\"1\",1)", "ERR"},
               {"@LOWER(\"ABC 1\")", "abc 1"},
               {"@UPPER(@LOWER(\"ABC\"))", "ABC"},
               {"@PROPER(\"HELLO, WORLD-WIDE 2ND\")", "Hello, World-Wide 2Nd"},  // a word begins after any non-letter
               {"@PROPER(\"\")", ""},
               {"@TRIM(\"  A   B  \")", "A B"},
               {"@TRIM(\"   \")", ""},
               {"@TRIM(\"A\")", "A"},
               {"@CLEAN(@CHAR(7)&\"A\"&@CHAR(31)&\"B \"&@CHAR(1))", "AB "},
               {"@CHAR(65)", "A"},
               {"@CHAR(65.7)", "A"},
               {"@CHAR(0)", "ERR"},
               {"@CHAR(256)", "ERR"},
               {"@CHAR(\"A\")", "ERR"},
               {"@CODE(\"A\")", "65"},
               {"@CODE(\"AB\")", "65"},
               {"@CODE(\"\")", "ERR"},
               {"@CODE(65)", "ERR"},
               {"@UPPER(1)", "ERR"},
               {"@TRIM(@ERR)", "ERR"},
           });
}

// Letter case by code page 1004's tables (the formula's own letters come
// upper-cased).
TEST(CompleteFunctions, CodePageLetters) {
    CompleteEngine e;
    // Small letters can't be written directly, as a formula's literals are upper-cased; @CHAR
    // supplies them, and @CODE of @CHAR(255) shows that its result keeps its case. Byte 0xFF is a
    // small letter whose capital is 0x9F, so the pairs are not all a fixed distance apart: 0xC4
    // and 0xE4 differ by 0x20, 0x8A and 0x9A by 0x10. The literals with STRA are split after \xDF
    // because the compiler would otherwise read the following E as a third hex digit.
    expect_texts(e, {
                        {"@LOWER(\"\xC4\xD6\xDC\")", "\xE4\xF6\xFC"},
                        {"@LOWER(\"\x8A\x8C\x9F\")", "\x9A\x9C\xFF"},
                        {"@LOWER(\"\xD7\")", "\xD7"},  // the multiplication sign is no letter
                        {"@UPPER(@CHAR(255))", "\x9F"},
                        {"@UPPER(@CHAR(223))", "\xDF"},  // sharp s has no capital
                        {"@PROPER(\"\xC4PFEL\")", "\xC4pfel"},
                        {"@PROPER(\"STRA\xDF"
                         "E\")",
                         "Stra\xDF"
                         "e"},  // sharp s inside a word
                        {"@CHAR(196)", "\xC4"},
                        {"@CODE(\"\xC4\")", "196"},
                        {"@CODE(@CHAR(255))", "255"},
                    });
}

// --- conversion ---------------------------------------------------------------------

TEST(CompleteFunctions, Conversion) {
    CompleteEngine e;
    // @VALUE ignores spaces round a number but not inside it, and takes a blank text as 0. @STRING
    // allows 0 to 15 decimals and rounds halves away from zero, so -2.5 becomes -3. A negative
    // number that rounds to zero loses its sign: -0.001 with two decimals is 0.00. 1E20 lies above
    // 2^64, which is about 1.8E19, and gives ERR. A string is not accepted where a number is
    // wanted, nor a number where a string is.
    expect_texts(e, {
                        {"@VALUE(\"12.5\")", "12.5"},
                        {"@VALUE(\" 12.5  \")", "12.5"},
                        {"@VALUE(\"\")", "0"},
                        {"@VALUE(\"   \")", "0"},
                        {"@VALUE(\"-3\")", "-3"},
                        {"@VALUE(\"+3\")", "3"},
                        {"@VALUE(\"50%\")", "0.5"},
                        {"@VALUE(\"1E3\")", "1000"},
                        {"@VALUE(\"1.5.2\")", "ERR"},
                        {"@VALUE(\"ABC\")", "ERR"},
                        {"@VALUE(\"1 2\")", "ERR"},
                        {"@VALUE(\"1E100\")", "ERR"},
                        {"@VALUE(5)", "ERR"},
                        {"@VALUE(@NA)", "NA"},
                        {"@STRING(2/3,5)", "0.66667"},
                        {"@STRING(-2.5,0)", "-3"},
                        {"@STRING(1234.5,2)", "1234.50"},
                        {"@STRING(0,15)", "0.000000000000000"},
                        {"@STRING(-0.001,2)", "0.00"},
                        {"@STRING(1,16)", "ERR"},
                        {"@STRING(1,-1)", "ERR"},
                        {"@STRING(\"A\",1)", "ERR"},
                        {"@STRING(1,\"1\")", "ERR"},
                        {"@STRING(1E20,0)", "ERR"},  // 2^64 and more has no fixed text
                        {"@STRING(@NA,1)", "NA"},
                        {"@VALUE(@STRING(@PI,10))", "3.1415926536"},
                    });
    // @VALUE reads a text as the formula reads it: the same bits.
    for (const char* number : {"0.1", "12.345", "1E-5", "123456789012345678901", ".5", "7%"}) {
        // The number is converted once by @VALUE and once as a literal of the formula. Comparing
        // bits shows that both round alike, also for 0.1, which has no exact binary form, and for
        // more digits than a value can hold.
        EXPECT_EQ(bits_of(e.value(std::string("@VALUE(\"") + number + "\")").number), bits_of(e.value(number).number))
            << number;
    }
    // The national decimal character both ways.
    struct kalven_settings s;
    // Has to succeed before s is changed and written back, because s is not initialised and its
    // other fields come from this call.
    ASSERT_EQ(kalven_settings(e.handle, &s), KALVEN_OK);
    s.decimal = ',';
    // The comma can no longer part arguments, so the @STRING formula below uses a semicolon: 2,5;1
    // is the number 2.5 and one decimal. With these settings @VALUE takes 1,5 as a number and
    // refuses 1.5.
    s.list_separator = ';';
    ASSERT_EQ(kalven_set_settings(e.handle, &s), KALVEN_OK);
    expect_texts(e, {
                        {"@VALUE(\"1,5\")", "1,5"},
                        {"@VALUE(\"1.5\")", "ERR"},
                        {"@STRING(2,5;1)", "2,5"},
                    });
}

}  // namespace

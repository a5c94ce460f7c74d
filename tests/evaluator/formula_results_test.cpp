// Whole requests: formula text in, result text out, through CE16CALCNOW.
#include <gtest/gtest.h>

#include <string>

#include "base/memory_block.h"
#include "bytecode_program.h"

namespace kalven {
namespace {

using testing::Engine;
using testing::MessageCapture;
using testing::ProfileFile;

struct FormulaCase {
    const char* formula;
    const char* result;
};

// The cases run in order on one engine, so state left by one request reaches the next, which
// RandFollowsItsSequence depends on. A mismatch is reported with its formula and the remaining
// cases still run.
void expect_results(Engine& engine, std::initializer_list<FormulaCase> cases) {
    for (const FormulaCase& c : cases) EXPECT_EQ(engine.calc(c.formula), c.result) << c.formula;
}

// The reference is to the live instance behind the handle, so a test can set state that the next
// calc uses, or run its own bytecode in the place where requests run.
Instance& instance_of(const Engine& engine) {
    return *static_cast<Instance*>(block_address(engine.handle, BlockUse::instance));
}

// The cases sit where the style changes. Fractions such as 1/3 and @PI are rounded to twelve
// characters, point included. A whole number of 14 digits is written out, while one of 15 digits
// takes an exponent and seven decimals, so 123456789012345 gives 1.2345679E+14. At the small end
// 2.5E-10 still rounds to a 3 in the tenth decimal, but 1E-10 takes an exponent. 1E+99 is shown,
// and ten times that gives eight asterisks.
TEST(FormulaResults, GeneralStyle) {
    Engine engine;
    ASSERT_EQ(engine.created, 0);
    expect_results(engine, {
                               {"+10/4", "2.5"},
                               {"@SUM(2,3)*1.5", "7.5"},
                               {"1/3", "0.3333333333"},
                               {"2/3", "0.6666666667"},
                               {"0.1+0.2", "0.3"},
                               {"@PI", "3.1415926536"},
                               {"32767", "32767"},
                               {"-32768", "-32768"},
                               {"65536.5", "65536.5"},
                               {"123456.789", "123456.789"},
                               {"99999999999999", "99999999999999"},
                               {"100000000000000", "1.0000000E+14"},
                               {"1E+15", "1.0000000E+15"},
                               {"123456789012345", "1.2345679E+14"},
                               {"0.00012345", "0.00012345"},
                               {"1E-05", "0.00001"},
                               {"2.5E-10", "0.0000000003"},
                               {"1E-10", "1.0000000E-10"},
                               {"1E-11", "1.0000000E-11"},
                               {"1E+99", "1.0000000E+99"},
                               {"1E99*10", "********"},
                               {"-0.000001", "-0.000001"},
                               {"-1.5", "-1.5"},
                               {"5-5", "0"},
                               {"7/0", "ERR"},
                           });
}

// ERR beats NA in @ERR*@NA. Text counts as zero beside a number, but beside NA the order matters:
// text on the left gives ERR, NA on the left gives NA. Cell references and the clock functions
// yield NA as well.
TEST(FormulaResults, NaAndErrPropagate) {
    Engine engine;
    expect_results(engine, {
                               {"+A1", "NA"},
                               {"@SUM(A1..B2)", "NA"},
                               {"@NA", "NA"},
                               {"@ERR", "ERR"},
                               {"@NA+1", "NA"},
                               {"1+@NA", "NA"},
                               {"@ERR*@NA", "ERR"},
                               {"@NA*@NA", "NA"},
                               {"+\"A\"+@NA", "ERR"},
                               {"@NA+\"A\"", "NA"},
                               {"+\"A\"+1", "1"},
                               {"-@NA", "NA"},
                               {"@NOW", "NA"},
                               {"@TODAY", "NA"},
                           });
}

// Text comes back in upper case. Joining takes text on both sides, so a number or NA on the right
// gives ERR and is neither converted nor passed on. An empty string is an ordinary operand and a
// valid result.
TEST(FormulaResults, Strings) {
    Engine engine;
    expect_results(engine, {
                               {"+\"ab\"", "AB"},
                               {"+\"abc\"&\"def\"", "ABCDEF"},
                               {"+\"\"&\"abc\"", "ABC"},
                               {"+\"abc\"&\"\"", "ABC"},
                               {"+\"a\"&1", "ERR"},
                               {"+\"a\"&@NA", "ERR"},
                               {"@ERR&\"a\"", "ERR"},
                               {"+\"\"", ""},
                           });
}

// ERR beats NA on either side of a comparison, and @NA#AND#0 is NA, so the 0 does not settle the
// answer. Text counts as zero against a number and as false in a condition. Between strings, a
// prefix sorts before the longer string. @IF passes on the chosen argument alone: @IF(1,@NA,@ERR)
// is NA although the other branch holds ERR.
TEST(FormulaResults, ComparisonsAndLogic) {
    Engine engine;
    expect_results(engine, {
                               {"@NA=@NA", "NA"},
                               {"@ERR=@NA", "ERR"},
                               {"@NA=@ERR", "ERR"},
                               {"1<@NA", "NA"},
                               {"+\"a\"=0", "1"},
                               {"+\"a\"<1", "1"},
                               {"+\"b\">\"a\"", "1"},
                               {"+\"abc\"<\"abcd\"", "1"},
                               {"+\"abc\"=\"abc\"", "1"},
                               {"+\"abc\"<>\"abc\"", "0"},
                               {"+\"A B\"=\"A,B\"", "1"},
                               {"1=1", "1"},
                               {"1<>1", "0"},
                               {"1<=1", "1"},
                               {"2<=1", "0"},
                               {"1>=2", "0"},
                               {"-1<1", "1"},
                               {"2>1", "1"},
                               {"-2<-1", "1"},
                               {"0.1+0.2=0.3", "0"},  // exact: no tolerance
                               {"-1#AND#2", "1"},
                               {"1#AND#0", "0"},
                               {"0#OR#0", "0"},
                               {"0#OR#-3", "1"},
                               {"#NOT#\"a\"", "1"},
                               {"#NOT#0", "1"},
                               {"#NOT#5", "0"},
                               {"#NOT#@ERR", "ERR"},
                               {"@NA#AND#0", "NA"},
                               {"@IF(-0.5,1,2)", "1"},
                               {"@IF(\"a\",1,2)", "2"},
                               {"@IF(@NA,1,2)", "NA"},
                               {"@IF(1,@ERR,2)", "ERR"},
                               {"@IF(0,1,\"s\")", "S"},
                               {"@IF(1,@NA,@ERR)", "NA"},
                               {"@ISNA(@NA)", "NA"},
                               {"@CHOOSE(1,2,3)", "NA"},
                               {"@MID(\"abc\",1,1)", "NA"},
                               {"@TRUE+@TRUE", "2"},
                               {"@FALSE", "0"},
                           });
}

// @VAR divides by the number of values: for 1,2,3,4 the mean square is 30/4 = 7.5 and the squared
// mean 6.25, which leaves 1.25. Text joins in as zero, so @AVG("a",2) is 2/2 = 1. @COUNT takes NA,
// ERR, text and a whole range as one item each. The product in the last case is 1E308, too wide to
// show.
TEST(FormulaResults, ListFunctions) {
    Engine engine;
    expect_results(engine, {
                               {"@SUM(1,2,3)", "6"},
                               {"@AVG(1,2,3,4)", "2.5"},
                               {"@COUNT(1,2)", "2"},
                               {"@MIN(3,1,2)", "1"},
                               {"@MAX(-5,-2)", "-2"},
                               {"@VAR(1,2,3,4)", "1.25"},
                               {"@SUM(1,@NA)", "NA"},
                               {"@SUM(@NA,@ERR)", "ERR"},
                               {"@SUM(@ERR,@NA)", "ERR"},
                               {"@MIN(@NA,1)", "NA"},
                               {"@MAX(1,@ERR)", "ERR"},
                               {"@COUNT(@NA,@ERR)", "2"},
                               {"@COUNT(\"a\")", "1"},
                               {"@COUNT(A1..B2)", "1"},
                               {"@AVG(\"a\",2)", "1"},
                               {"@MIN(\"a\",5)", "0"},
                               {"@MAX(\"a\",-5)", "0"},
                               {"@SUM(A1)", "NA"},
                               {"@VAR(5)", "0"},
                               {"@AVG(@NA,1)", "NA"},
                               {"@SUM(1,1E20,-1E20)", "1"},  // added from the last argument to the first
                               {"@STD(0.7)", "ERR"},  // the rounded sum of squares falls below the square of the mean
                               {"@MIN(1E99*1E99*1E99*1E11)", "********"},
                           });
}

TEST(FormulaResults, RandFollowsItsSequence) {
    Engine engine;
    Instance& in = instance_of(engine);
    // With the state set to zero, the expected values do not depend on the seed the instance was
    // given.
    in.evaluation.random_high = 0;
    in.evaluation.random_low = 0;
    expect_results(engine, {
                               {"@RAND", "0.1475065968"},
                               {"@RAND", "0.4141005329"},
                               {"@RAND", "0.6905681917"},
                           });
    // The last value is this state divided by 2^32: (0xB0C9 * 65536 + 0x13B7) / 4294967296 =
    // 0.6905681917.
    EXPECT_EQ(in.evaluation.random_high, 0xB0C9);
    EXPECT_EQ(in.evaluation.random_low, 0x13B7);
}

// The first draws agree although one engine drew before the other, so each instance keeps its own
// state. The second draw of one engine then shows that the state moves on.
TEST(FormulaResults, RandStartsFromTheLoadSeedInEveryInstance) {
    Engine first;
    Engine second;
    const std::string a = first.calc("@RAND");
    EXPECT_EQ(second.calc("@RAND"), a);
    EXPECT_NE(first.calc("@RAND"), a);
}

std::string ones(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) list += i == 0 ? "1" : ",1";
    return list;
}

// The stack holds 61 values: the list's accumulator needs one of them.
TEST(FormulaResults, StackFullIsError15AndTheNextRequestWorks) {
    Engine engine;
    MessageCapture capture;
    EXPECT_EQ(engine.calc("@SUM(" + ones(60) + ")"), "60");
    EXPECT_EQ(capture.count, 0);
    // 61 arguments fit by themselves, but the accumulator would be the 62nd value. With 62
    // arguments, as in the next request, pushing them already overflows.
    EXPECT_EQ(engine.calc("@SUM(" + ones(61) + ")"), "#15");
    EXPECT_EQ(engine.calc("@COUNT(" + ones(62) + ")"), "#15");
    EXPECT_EQ(capture.count, 2);
    const std::string ending = "The internal error code is 15.";
    EXPECT_EQ(capture.text.substr(capture.text.size() - ending.size()), ending);
    // The requests above stopped on a full stack, so this one also shows that a request starts
    // with the stack cleared.
    EXPECT_EQ(engine.calc("+10/4"), "2.5");
}

TEST(FormulaResults, UndefinedBytecodeIsError21AndTheNextRequestWorks) {
    Engine engine;
    MessageCapture capture;
    // The program goes into the engine's own instance without passing the compiler, so the calc at
    // the end shows that the same instance recovers.
    testing::Program p(instance_of(engine));
    // A number comes first so that the stack is not empty at 0x7A, since taking too many operands
    // raises error 21 as well.
    p.integer(1).code(0x7A).end();
    EXPECT_EQ(p.run(), 21);
    EXPECT_EQ(capture.count, 1);
    const std::string ending = "The internal error code is 21.";
    EXPECT_EQ(capture.text.substr(capture.text.size() - ending.size()), ending);
    EXPECT_EQ(engine.calc("@SUM(2,3)*1.5"), "7.5");
}

// Each step joins the 239-character string on top with an empty one and
// pushes the copy: 241 more bytes of strings for 3 bytes of bytecode,
// until the string area would pass 65535 bytes.
TEST(FormulaResults, StringAreaFullIsError68AndTheNextRequestWorks) {
    Engine engine;
    MessageCapture capture;
    testing::Program p(instance_of(engine));
    p.string(std::string(239, 'X'));
    // 300 steps would need 300 * 241 = 72300 bytes, so the limit is passed before the loop's codes
    // run out. Each join takes two strings and leaves one, which keeps the stack at two values or
    // fewer, so error 15 cannot come first.
    for (int i = 0; i < 300; ++i) p.string("").code(0x18);
    p.end();
    // The first string takes 241 bytes of bytecode, the steps 900 and the end code one, 1142 in
    // all. A program that did not fit the buffer could not test the string area.
    ASSERT_LT(p.size(), std::size_t{bytecode_buffer_size});
    EXPECT_EQ(p.run(), 68);
    EXPECT_EQ(capture.count, 1);
    EXPECT_EQ(engine.calc("+\"abc\"&\"def\""), "ABCDEF");
    EXPECT_EQ(engine.calc("+10/4"), "2.5");
}

// The comma works in both directions: it is read in 1,5*2 and written in 2,5. A number may start
// with it, and the mantissa of an exponent form uses it too. The profile has to be in place before
// reread_settings is called.
TEST(FormulaResults, DecimalCommaFromTheProfile) {
    ProfileFile profile("[INTL]\nsDecimal=,\n");
    Engine engine;
    engine.reread_settings();
    expect_results(engine, {
                               {"10/4", "2,5"},
                               {"1,5*2", "3"},
                               {"1/3", "0,3333333333"},
                               {",5", "0,5"},
                               {"1E+15", "1,0000000E+15"},
                           });
}

// Digits sort above letters unless the profile names NumbersFirst or ASCII, and a space equals a
// comma in each order here but ASCII. An empty profile and an unknown name give the same answers
// as NumbersLast.
TEST(FormulaResults, SortOrderFromTheProfile) {
    struct Order {
        const char* profile;
        const char* nine_above_a;
        const char* space_equals_comma;
    };
    constexpr Order orders[] = {
        {"", "1", "1"},
        {"[KALVEN]\nSortOrder=NumbersLast\n", "1", "1"},
        {"[KALVEN]\nSortOrder=NumbersFirst\n", "0", "1"},
        {"[KALVEN]\nSortOrder=ASCII\n", "0", "0"},
        {"[KALVEN]\nSortOrder=Unknown\n", "1", "1"},
    };
    for (const Order& order : orders) {
        // Profile and engine are made anew in each pass, so no sort order carries over from the
        // row before.
        ProfileFile profile(order.profile);
        Engine engine;
        engine.reread_settings();
        SCOPED_TRACE(order.profile);
        expect_results(engine, {
                                   {"+\"9\">\"A\"", order.nine_above_a},
                                   {"+\"A B\"=\"A,B\"", order.space_equals_comma},
                                   {"+\"B\">\"A\"", "1"},
                               });
    }
}

// The arithmetic and numeric @functions reach the numeric library through the
// numeric entry table.
TEST(FormulaResults, NumericFunctionsAreBound) {
    // Several results can be checked by hand. @SYD gives (1000-100)*9/45 = 180, @DDB 1000*2/5 =
    // 400 and @PV 100/1.1 + 100/1.21 = 173.55371901. @TERM and @CTERM agree because both come to
    // ln 2 / ln 1.1. @INT cuts towards zero, so -7.9 becomes -7.
    Engine engine;
    expect_results(engine, {
                               {"-(2)", "-2"},
                               {"2^10", "1024"},
                               {"@ABS(-3)", "3"},
                               {"@INT(-7.9)", "-7"},
                               {"@SQRT(4)", "2"},
                               {"@MOD(7,3)", "1"},
                               {"@EXP(0)", "1"},
                               {"@LN(1)", "0"},
                               {"@LOG(100)", "2"},
                               {"@SIN(0)", "0"},
                               {"@COS(0)", "1"},
                               {"@TAN(0)", "0"},
                               {"@ATAN(0)", "0"},
                               {"@ASIN(0)", "0"},
                               {"@ACOS(1)", "0"},
                               {"@ATAN2(1,1)", "0.7853981634"},
                               {"@PMT(1000,0.01,12)", "88.848788678"},
                               {"@PV(100,0.1,2)", "173.55371901"},
                               {"@FV(100,0.1,2)", "210"},
                               {"@RATE(200,100,7)", "0.1040895137"},
                               {"@TERM(100,0.1,1000)", "7.2725408973"},
                               {"@CTERM(0.1,200,100)", "7.2725408973"},
                               {"@ROUND(2.567,2)", "2.57"},
                               {"@SLN(1000,100,9)", "100"},
                               {"@SYD(1000,100,9,1)", "180"},
                               {"@DDB(1000,100,5,1)", "400"},
                               {"@STD(1,2,3,4)", "1.1180339887"},
                               {"@SQRT(\"a\")", "0"},
                               {"@SQRT(@NA)", "NA"},
                           });
}

}  // namespace
}  // namespace kalven

/*
 * Raises fatal errors and warnings directly and checks the message, the exception and the state
 * they leave in the instance. A fatal error builds its text, hands it to the message handler and
 * then throws FatalError with its number; a warning only shows a message and returns.
 * MessageCapture stands in for the handler, so it has to be created before the error is raised.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/fatal_error.h"
#include "support.h"

namespace kalven {
namespace {

using testing::MessageCapture;

const std::string fixed_part =
    "ERROR:  A Cell Engine API function is about to return an error to its caller.  The internal error code is ";

// Catches the exception and gives back its number; 0xFFFF stands for a call that returned without
// throwing.
std::uint16_t raise(Instance& in, std::uint16_t number) {
    try {
        fail_request(in, number);
    } catch (const FatalError& e) {
        return e.number;
    }
    return 0xFFFF;
}

TEST(FatalError, MessageEndsWithTheNumberAndAFullStop) {
    struct Case {
        std::uint16_t number;
        const char* digits;
    };
    // Includes 0 and 65535, the two ends of a 16-bit number, so the digits are checked at their
    // shortest and longest.
    constexpr Case cases[] = {{15, "15."}, {68, "68."}, {0, "0."}, {65535, "65535."}, {4, "4."}};
    Instance& in = testing::fresh_instance();
    for (const Case& c : cases) {
        MessageCapture capture;
        EXPECT_EQ(raise(in, c.number), c.number);
        EXPECT_EQ(capture.count, 1);
        EXPECT_EQ(capture.text, fixed_part + c.digits);
        EXPECT_EQ(capture.caption, "Vireo Spreadsheet Cell Engine");
        EXPECT_EQ(capture.alarm, 1);
        EXPECT_EQ(capture.style, 0x40);
        EXPECT_EQ(in.errors.current_error, c.number);
    }
}

TEST(FatalError, SecondErrorReplacesTheDigits) {
    Instance& in = testing::fresh_instance();
    MessageCapture capture;
    raise(in, 12345);
    raise(in, 7);
    EXPECT_EQ(capture.text, fixed_part + "7.");
    // The digits are written into the instance's work buffer. The shorter "7." must end there,
    // with nothing left over from "12345.".
    EXPECT_STREQ(in.work_buffer, "7.");
}

TEST(FatalError, ResetsTheSinkAndTheOperatorStack) {
    Instance& in = testing::fresh_instance();
    MessageCapture capture;
    // State that a request broken off halfway would leave behind; without the reset the next
    // request would start with it.
    in.compiler.operator_count = 9;
    in.evaluation.sink_attached = true;
    raise(in, 1);
    EXPECT_EQ(in.compiler.operator_count, 0);
    EXPECT_FALSE(in.evaluation.sink_attached);
}

TEST(FatalError, NonfatalWarningReturns) {
    Instance& in = testing::fresh_instance();
    MessageCapture capture;
    warn_nonfatal(in);
    EXPECT_EQ(capture.text,
              "ERROR:  A nonfatal Cell Engine error has occurred.  The application will continue executing.");
    EXPECT_EQ(capture.alarm, 0);
    EXPECT_EQ(capture.style, 0x20);
}

// A host's handler that throws changes no result: the request returns its
// own number, and the instance answers the next one.
TEST(FatalError, AHandlerThatThrowsKeepsTheErrorNumber) {
    struct Thrower {
        static void receive(std::uint16_t, std::uint16_t, const char*, const char*, void* calls) {
            // Counts before it throws, so that a call is recorded even though it never returns
            // normally.
            ++*static_cast<int*>(calls);
            throw std::runtime_error("the host's message box failed");
        }
    };
    int calls = 0;
    const kalven_message_handler previous = kalven_set_message_handler(&Thrower::receive, &calls);
    testing::Engine e;
    std::string ones = "1";
    // One "1" and 61 times ",1" make 62 arguments, which is error 15.
    for (int i = 0; i < 61; ++i) ones += ",1";
    EXPECT_EQ(e.calc("@SUM(" + ones + ")"), "#15");
    EXPECT_EQ(e.calc("@SUM(2,3)*1.5"), "7.5");
    Instance& in = testing::fresh_instance();
    EXPECT_EQ(raise(in, 21), 21);
    warn_nonfatal(in);
    // One call each for the sum with too many arguments, error 21 and the warning.
    EXPECT_EQ(calls, 3);
    kalven_set_message_handler(previous, nullptr);
}

}  // namespace
}  // namespace kalven

#include "collect/platform/x11/display_probe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "fake_x_server.h"

namespace gathra::x11 {
namespace {

using test::FakeServer;

// A display number nobody else uses while the test runs.
int free_display() { return 4000 + static_cast<int>(getpid() % 1000) * 3; }

struct ProbeCase {
    const char* name;
    int server;  // 0 none, 1 answering, 2 silent
    bool answers;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

const ProbeCase probe_cases[] = {
    {"NoServer", 0, false},
    {"ServerThatRefusesStillAnswers", 1, true},
    {"ServerThatNeverAnswers", 2, false},
};

class DisplayProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(DisplayProbeTest, AnswersWithinTheTimeout) {
    const ProbeCase& c = GetParam();
    const int number = free_display() + c.server;
    std::optional<FakeServer> server;
    if (c.server != 0) {
        server.emplace(number, c.server == 1);
        ASSERT_TRUE(server->bound());
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(x_server_answers(":" + std::to_string(number), 300), c.answers);
    EXPECT_EQ(x_server_answers("unix:" + std::to_string(number) + ".0", 300), c.answers);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    // Asked to, the probe hands over the connection of a server that
    // answered, still open, so that the server does not reset before the
    // toolkit connects; otherwise there is none to close.
    int held = -2;
    EXPECT_EQ(x_server_answers(":" + std::to_string(number), 300, &held), c.answers);
    if (c.answers) {
        ASSERT_GE(held, 0);
        sockaddr_un peer{};
        socklen_t size = sizeof peer;
        EXPECT_EQ(getpeername(held, reinterpret_cast<sockaddr*>(&peer), &size), 0);
        close(held);
    } else {
        EXPECT_EQ(held, -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, DisplayProbeTest, ::testing::ValuesIn(probe_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Names of forms the probe does not know are left to Xlib.
TEST(DisplayProbe, UnknownFormsAreLeftToXlib) {
    for (const char* name : {"bogus", "host::0", ":", ":x"}) EXPECT_TRUE(x_server_answers(name, 100)) << name;
}

}  // namespace
}  // namespace gathra::x11

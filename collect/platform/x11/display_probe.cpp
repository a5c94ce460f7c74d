/*
 * Parses a display name, connects a socket to the server it means, sends a connection setup and
 * waits for the first byte of a reply. One deadline, fixed once the name is parsed, is handed down
 * through every connection attempt and wait, so several addresses share the time instead of each
 * getting its own. Failures travel up as -1 or false, and a descriptor is closed by the step that
 * gives up on it.
 */
#include "collect/platform/x11/display_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>

namespace gathra::x11 {
namespace {

using Clock = std::chrono::steady_clock;

struct DisplayName {
    std::string host;  // empty: this machine's local socket; starting with '/': a socket path
    int number = 0;
};

std::optional<DisplayName> parse_display(const std::string& name) {
    // The last colon divides host from number, so the colons of an IPv6 address stay in the host:
    // "[::1]:0" gives the host "[::1]", whose brackets are taken off further down.
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos || colon + 1 >= name.size()) return std::nullopt;
    if (colon > 0 && name[colon - 1] == ':') return std::nullopt;  // DECnet
    DisplayName d;
    std::string host = name.substr(0, colon);
    if (!host.empty() && host[0] == '/') {
        // A socket path: the whole name up to the screen.
        const std::size_t dot = name.find('.', colon);
        // The display number belongs to the socket's file name here, so only the screen is cut:
        // "/tmp/sock:0.1" gives "/tmp/sock:0". Without a dot the whole name is kept.
        d.host = name.substr(0, dot);
        return d;
    }
    if (const std::size_t slash = host.find('/'); slash != std::string::npos) {
        const std::string protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
        if (protocol == "unix" || protocol == "local")
            host.clear();
        else if (protocol != "tcp" && protocol != "inet" && protocol != "inet6")
            return std::nullopt;
    }
    if (host == "unix") host.clear();
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int number = 0;
    std::size_t i = colon + 1;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        number = number * 10 + (name[i] - '0');
        // Checked after each digit, which keeps the port 6000 + number within 65535 and also stops
        // a long run of digits before the int can overflow. The highest number accepted is 59535.
        if (number > 65535 - 6000) return std::nullopt;
    }
    // At least one digit is needed, and only a screen may follow: ":0.1" passes, ":" and ":0x" do
    // not. The screen itself is not checked.
    if (i == colon + 1 || (i < name.size() && name[i] != '.')) return std::nullopt;
    d.host = host;
    d.number = number;
    return d;
}

// Never negative, because poll takes a negative time-out as waiting without end. At 0 poll still
// looks once, so a socket that is already ready counts even after the deadline.
int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the socket to be ready for `events`; false at the deadline.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, remaining_ms(deadline));
        if (n > 0) return true;
        // A signal only restarts the wait, with the time left computed anew, so repeated signals
        // cannot stretch the deadline.
        if (n == 0 || errno != EINTR) return false;
    }
}

// A connected socket to the address, or -1.
int connect_to(int family, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
    // Non-blocking from the start: connect then returns with EINPROGRESS instead of waiting on its
    // own terms, and the later send and recv leave all waiting to wait_for.
    const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, address, length) == 0) return fd;
    if (errno == EINPROGRESS && wait_for(fd, POLLOUT, deadline)) {
        int error = 0;
        socklen_t size = sizeof error;
        // The socket turns writable when the connection fails as well, so only SO_ERROR tells
        // whether it was made.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) return fd;
    }
    close(fd);
    return -1;
}

int connect_local(const std::string& path, bool abstract, Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t start = abstract ? 1 : 0;
    if (path.size() + start >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path + start, path.data(), path.size());
    // An abstract name starts with a zero byte and is exactly as long as the length says, so a
    // terminator would become part of it; a path counts its terminator instead. For
    // "/tmp/.X11-unix/X0", 17 characters, both forms come to 18 bytes after the offset.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + path.size() + (abstract ? 0 : 1));
    return connect_to(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, deadline);
}

// The host's name is looked up by the resolver, which keeps its own
// time-outs: the deadline bounds the connection and the reply only.
int connect_tcp(const std::string& host, int port, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next)
        fd = connect_to(a->ai_family, a->ai_addr, a->ai_addrlen, deadline);
    freeaddrinfo(found);
    return fd;
}

// The connection setup: byte order, protocol 11.0, no authorisation.
bool server_replies(int fd, Clock::time_point deadline) {
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::size_t sent = 0;
    while (sent < sizeof setup) {
        const ssize_t n = send(fd, setup + sent, sizeof setup - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            if (!wait_for(fd, POLLOUT, deadline)) return false;
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    if (!wait_for(fd, POLLIN, deadline)) return false;
    unsigned char status = 0;
    // One byte is enough, whatever its value. A server that closes the connection without a word
    // gives 0 here, which is no answer.
    return recv(fd, &status, 1, 0) == 1;
}

}  // namespace

bool x_server_answers(const std::string& name, int timeout_ms, int* held) {
    if (held != nullptr) *held = -1;
    const std::optional<DisplayName> display = parse_display(name);
    if (!display) return true;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int fd = -1;
    if (!display->host.empty() && display->host[0] == '/') {
        fd = connect_local(display->host, false, deadline);
    } else if (display->host.empty()) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(display->number);
        fd = connect_local(path, true, deadline);
        if (fd < 0) fd = connect_local(path, false, deadline);
    } else {
        fd = connect_tcp(display->host, 6000 + display->number, deadline);
    }
    if (fd < 0) return false;
    const bool answered = server_replies(fd, deadline);
    // The descriptor goes to the caller only with an answer and a place to put it; otherwise it is
    // closed here, also after an answer.
    if (answered && held != nullptr) {
        *held = fd;
    } else {
        close(fd);
    }
    return answered;
}

}  // namespace gathra::x11

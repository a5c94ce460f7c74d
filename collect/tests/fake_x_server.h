// A stand-in for a local X server, for the tests of a display that does
// not answer.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace gathra::test {

// A local X server stand-in at display `number`'s abstract socket: it
// accepts connections and either answers the setup with a refusal or says
// nothing at all.
class FakeServer {
public:
    FakeServer(int number, bool answers) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd_, 1) == 0;
        if (bound_) {
            thread_ = std::thread([this, answers] {
                std::vector<int> clients;
                for (int client; (client = accept(fd_, nullptr, nullptr)) >= 0;) {
                    clients.push_back(client);
                    unsigned char setup[12];
                    if (answers && recv(client, setup, sizeof setup, MSG_WAITALL) == sizeof setup) {
                        const unsigned char refused[8] = {0, 0, 11, 0, 0, 0, 0, 0};
                        send(client, refused, sizeof refused, MSG_NOSIGNAL);
                    }
                }
                for (int client : clients) close(client);
            });
        }
    }
    ~FakeServer() {
        shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
    std::thread thread_;
};

}  // namespace gathra::test

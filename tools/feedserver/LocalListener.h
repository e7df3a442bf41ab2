#pragma once

#include <atomic>
#include <thread>

namespace feedserver {

// A local service a feed must never make the app talk to: it listens on loopback and counts the
// connections it accepts, closing each at once.
class LocalListener {
public:
    LocalListener() = default;
    ~LocalListener();
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    bool start();
    void stop();
    int port() const { return port_; }
    int contacts() const { return contacts_.load(); }

private:
    void acceptLoop();

    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> contacts_{0};
};

}  // namespace feedserver

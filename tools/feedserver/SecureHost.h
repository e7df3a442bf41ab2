#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
}

namespace feedserver {

// An https host on 127.0.0.1 whose certificate is made up on the spot and signed by itself: it
// names the address truly, but nobody vouches for it, so a client that checks certificates
// refuses the host. It serves one body at one path.
class SecureHost {
public:
    SecureHost(std::string path, std::string body, std::string contentType);
    ~SecureHost();
    SecureHost(const SecureHost&) = delete;
    SecureHost& operator=(const SecureHost&) = delete;

    bool start(std::string* error = nullptr);
    void stop();
    // "https://127.0.0.1:<port><path>"
    std::string url() const;

private:
    std::string path_;
    std::string body_;
    std::string contentType_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    std::atomic<bool> loopEnded_{false};
    int port_ = 0;
};

}  // namespace feedserver

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Serves the files of one directory on 127.0.0.1 the way servers in the wild do, from a raw
// socket so every detail of the reply is the test's: one that answers byte ranges, a plain
// HTTP/1.0 static server that ignores them, one slower than the video, one that cuts the
// connection part way through the body, one that never answers at all, and one that serves a
// file only once. The behaviour may be limited to one file (a playlist's segment), the others
// then served plainly.
class LoopbackMediaServer {
public:
    struct Behaviour {
        bool ranges = true;                          // false: HTTP/1.0, no Accept-Ranges, Range ignored
        std::size_t bytesPerSecond = 0;              // 0: as fast as the socket takes it
        std::optional<double> cutAfterFraction = std::nullopt;  // the connection closes at this share of the file
        bool neverAnswers = false;                   // reads the request and keeps silent until the client hangs up
        bool once = false;                           // a file asked for again is not found
        std::optional<std::string> only = std::nullopt;  // the file the behaviour is for (all when unset)
    };

    LoopbackMediaServer(std::filesystem::path dir, Behaviour behaviour);
    ~LoopbackMediaServer();  // stops serving, also in the middle of a slow or silent reply
    LoopbackMediaServer(const LoopbackMediaServer&) = delete;
    LoopbackMediaServer& operator=(const LoopbackMediaServer&) = delete;

    bool isListening() const { return port_ > 0; }
    std::string url(const std::string& name) const;
    // Requests received so far.
    int requests() const;
    // Wait, from any thread, until so many requests have come or so many clients of a silent
    // server have hung up; false when the time ran out first.
    bool waitForRequests(int count, std::chrono::milliseconds timeout);
    bool waitForHangUps(int count, std::chrono::milliseconds timeout);

private:
    struct Request {
        std::string path;
        std::optional<std::size_t> rangeStart;
    };

    void acceptLoop();
    void serve(int client);
    void keepSilent(int client);
    bool reply(int client, const Request& request, const Behaviour& behaviour);
    bool sendPaced(int client, const std::string& bytes, std::size_t bytesPerSecond);
    bool sendAll(int client, const char* data, std::size_t size);
    // Waits for the given time unless the server stops first; false once stopping.
    bool pause(std::chrono::nanoseconds span);

    const std::filesystem::path dir_;
    const Behaviour behaviour_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;

    mutable std::mutex mutex_;  // guards all below
    std::condition_variable changed_;
    bool stopped_ = false;
    int requests_ = 0;
    int hangUps_ = 0;
    std::vector<std::string> served_;  // paths served so far (for once)
    std::vector<int> clients_;
    std::vector<std::thread> handlers_;
};

}  // namespace testsupport

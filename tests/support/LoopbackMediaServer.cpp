/*
 * Serves files from one directory over plain HTTP on a loopback port, with a thread for each
 * connection, and can be told to misbehave: answer slowly, stop partway, never answer, serve
 * ranges or answer a path only once. `only` limits these behaviours to one file name, and every
 * other path gets the default behaviour. All counters and shared lists are guarded by `mutex_`.
 * `changed_` wakes the waiters on requests and hang-ups, and it also wakes paced senders when the
 * server stops.
 */
#include "tests/support/LoopbackMediaServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

namespace {

// Paced bodies go out in chunks of this size, with a pause after each one: at 4096 bytes per
// second the pause is 1 s * 1024 / 4096 = 250 ms.
constexpr std::size_t kPacedChunk = 1024;

// Reads until the blank line that ends the headers. It gives up with nullopt when the peer closes,
// on an error, or once more than 64 KiB have come in without that blank line.
std::optional<std::string> readHead(int client) {
    std::string head;
    char buf[1024];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0 || head.size() > 64 * 1024) return std::nullopt;
        head.append(buf, static_cast<std::size_t>(n));
    }
    return head;
}

std::optional<std::string> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

LoopbackMediaServer::LoopbackMediaServer(std::filesystem::path dir, Behaviour behaviour)
    : dir_(std::move(dir)), behaviour_(behaviour) {
    // The port is left zero, so the kernel picks a free one and getsockname reads it back. If any
    // step fails, no acceptor thread starts.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// Order matters here. Setting `stopped_` and shutting down the client sockets ends silent handlers
// and paced pauses. Shutting down the listener makes accept4 fail, so the acceptor returns. The
// acceptor is joined before the handlers because it is the only code that appends to `handlers_`.
LoopbackMediaServer::~LoopbackMediaServer() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        for (int client : clients_) ::shutdown(client, SHUT_RDWR);
    }
    changed_.notify_all();
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    // No new handler starts once the acceptor is gone.
    for (auto& handler : handlers_) handler.join();
    if (listener_ >= 0) ::close(listener_);
}

std::string LoopbackMediaServer::url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

int LoopbackMediaServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool LoopbackMediaServer::waitForRequests(int count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_ >= count; });
}

bool LoopbackMediaServer::waitForHangUps(int count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return hangUps_ >= count; });
}

void LoopbackMediaServer::acceptLoop() {
    for (;;) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        // `stopped_` is checked under the same lock the destructor holds while it shuts down
        // clients, so a connection accepted during shutdown is closed here and never gets a
        // handler that nothing would stop.
        std::lock_guard lock(mutex_);
        if (stopped_) {
            ::close(client);
            return;
        }
        clients_.push_back(client);
        handlers_.emplace_back([this, client] { serve(client); });
    }
}

void LoopbackMediaServer::serve(int client) {
    if (const auto head = readHead(client)) {
        Request request;
        std::istringstream lines(*head);
        std::string method, target;
        // Only the start of a Range header is kept: "bytes=500-999" gives 500, and std::stoul
        // stops at the dash. Each request counts and wakes the waiters before it is answered, and
        // `again` is true when the same path was requested before.
        lines >> method >> target;
        request.path = target.substr(0, target.find('?'));
        const std::string rangeHeader = "\r\nRange: bytes=";
        if (const auto at = head->find(rangeHeader); at != std::string::npos) {
            request.rangeStart = std::stoul(head->substr(at + rangeHeader.size()));
        }
        bool again = false;
        {
            std::lock_guard lock(mutex_);
            ++requests_;
            again = std::find(served_.begin(), served_.end(), request.path) != served_.end();
            served_.push_back(request.path);
        }
        changed_.notify_all();
        const bool applies = !behaviour_.only || request.path == "/" + *behaviour_.only;
        if (applies && behaviour_.neverAnswers) {
            keepSilent(client);
        } else if (applies && behaviour_.once && again) {
            const std::string missing = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            sendAll(client, missing.data(), missing.size());
        } else {
            reply(client, request, applies ? behaviour_ : Behaviour{});
        }
    }
    // The socket leaves `clients_` under the lock before it is closed, so the destructor never
    // shuts down a descriptor number that has already been closed and possibly reused.
    std::lock_guard lock(mutex_);
    std::erase(clients_, client);
    ::close(client);
}

void LoopbackMediaServer::keepSilent(int client) {
    // Returns when the client closes its end (or the server stops and shuts the socket down).
    char byte;
    while (::recv(client, &byte, 1, 0) > 0) {
    }
    {
        std::lock_guard lock(mutex_);
        // A hang-up caused by the server stopping is not counted; only the client's own closing
        // is.
        if (!stopped_) ++hangUps_;
    }
    changed_.notify_all();
}

bool LoopbackMediaServer::reply(int client, const Request& request, const Behaviour& behaviour) {
    // A path with ".." gets a 404. The leading slash is dropped to form a path inside `dir_`.
    const auto bytes = request.path.find("..") == std::string::npos ? fileBytes(dir_ / request.path.substr(1)) : std::nullopt;
    if (!bytes) {
        const std::string missing = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        return sendAll(client, missing.data(), missing.size());
    }
    const std::size_t total = bytes->size();
    // Without `ranges`, any Range header is ignored and the whole file goes out with an HTTP/1.0
    // 200. With `ranges`, a start past the end is clamped to the size: for 1000 bytes and start
    // 200 the answer is "bytes 200-999/1000" with a length of 800.
    const std::size_t start = behaviour.ranges ? std::min(request.rangeStart.value_or(0), total) : 0;
    std::ostringstream head;
    if (!behaviour.ranges) {
        head << "HTTP/1.0 200 OK\r\n";
    } else if (request.rangeStart) {
        head << "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " << start << "-" << (total ? total - 1 : 0) << "/"
             << total << "\r\n";
    } else {
        head << "HTTP/1.1 200 OK\r\n";
    }
    if (behaviour.ranges) head << "Accept-Ranges: bytes\r\n";
    head << "Content-Type: application/octet-stream\r\nContent-Length: " << total - start
         << "\r\nConnection: close\r\n\r\n";
    std::size_t end = total;
    // The cut never falls before `start`. With a fraction of 0.5 of 1000 bytes and start 200, only
    // bytes 200 to 499 are sent while 800 are announced, so the client sees the body end early.
    if (behaviour.cutAfterFraction) end = std::max(start, static_cast<std::size_t>(total * *behaviour.cutAfterFraction));
    const std::string headText = head.str();
    return sendAll(client, headText.data(), headText.size()) && sendPaced(client, bytes->substr(start, end - start), behaviour.bytesPerSecond);
}

bool LoopbackMediaServer::sendPaced(int client, const std::string& bytes, std::size_t bytesPerSecond) {
    // A rate of zero means no pacing.
    if (bytesPerSecond == 0) return sendAll(client, bytes.data(), bytes.size());
    const auto perChunk = std::chrono::nanoseconds(std::chrono::seconds(1)) * kPacedChunk / bytesPerSecond;
    for (std::size_t at = 0; at < bytes.size(); at += kPacedChunk) {
        if (!sendAll(client, bytes.data() + at, std::min(kPacedChunk, bytes.size() - at))) return false;
        // The server's pace, not a wait of the test: the client sees data trickle in.
        if (!pause(perChunk)) return false;
    }
    return true;
}

bool LoopbackMediaServer::sendAll(int client, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE.
        const ssize_t n = ::send(client, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool LoopbackMediaServer::pause(std::chrono::nanoseconds span) {
    std::unique_lock lock(mutex_);
    // Returns false as soon as `stopped_` is set, which cuts paced sends short when the server is
    // destroyed.
    return !changed_.wait_for(lock, span, [&] { return stopped_; });
}

}  // namespace testsupport

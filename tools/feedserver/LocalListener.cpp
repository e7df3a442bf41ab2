/*
 * Runs a loopback TCP listener on a port the kernel picks: start binds it and spawns a thread that
 * accepts, counts and closes each connection, and stop shuts the socket to end that thread, joins
 * it and closes the descriptor.
 */
#include "tools/feedserver/LocalListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace feedserver {

LocalListener::~LocalListener() { stop(); }

bool LocalListener::start() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port stays 0 so the kernel picks a free port, and getsockname then writes the chosen
    // port back into address.
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        stop();
        return false;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void LocalListener::acceptLoop() {
    for (;;) {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // EINTR only retries; any other failure, such as the one the shutdown in stop causes, ends
        // the thread.
        if (client < 0 && errno == EINTR) continue;
        if (client < 0) return;  // shut down
        ++contacts_;
        ::close(client);
    }
}

void LocalListener::stop() {
    if (fd_ < 0) return;
    // Shutting the socket down wakes the blocked accept, which then ends the loop.
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    fd_ = -1;
}

}  // namespace feedserver

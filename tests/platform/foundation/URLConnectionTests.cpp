#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/URLConnection.h"
#include "tests/support/TestSupport.h"
#include "tools/feedserver/HostileBodies.h"
#include "tools/feedserver/LocalListener.h"

namespace {

using namespace std::chrono_literals;
using feedserver::HostileBodies;

constexpr long kUnsupported = -1002;
constexpr long kTooManyRedirects = -1007;

// A loopback server of plain, compressed, endless, redirecting and held-back bodies.
//   /bytes/N      N bytes                 /gzip/N      gzip that inflates to N bytes
//   /endless      a body without an end   /announced   a length of 2 GB announced up front
//   /redirect?to= a redirect to the text  /loop        a redirect to itself, counted
//   /stall        held until the server stops, counted
class BodyServer {
public:
    BodyServer() {
        server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'b'), "application/octet-stream");
        });
        server_.Get(R"(/gzip/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(HostileBodies::gzipBomb(std::stoul(req.matches[1])), "application/octet-stream");
        });
        server_.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
                const std::string chunk(16 * 1024, 'e');
                return sink.is_writable() && sink.write(chunk.data(), chunk.size());
            });
        });
        server_.Get("/announced", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(std::size_t{2} << 30, "application/octet-stream",
                                     [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         const std::string chunk(16 * 1024, 'a');
                                         return sink.is_writable() && sink.write(chunk.data(), chunk.size());
                                     });
        });
        server_.Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(req.get_param_value("to"));
        });
        server_.Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
            ++loops_;
            res.set_redirect("/loop");
        });
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            ++stalled_;
            changed_.notify_all();
            changed_.wait_for(lock, 30s, [this] { return stopping_; });
            res.status = 503;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~BodyServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int loops() const { return loops_.load(); }
    bool waitForStalledRequest() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return stalled_ > 0; });
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> loops_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    int stalled_ = 0;
    bool stopping_ = false;
};

ns::URLReply get(const std::string& address, std::size_t cap = ns::URLRequest::kDefaultMaximumBodyBytes,
                 ns::Nanos timeout = 20 * ns::kNanosPerSecond) {
    auto url = ns::URL::URLWithString(address);
    if (!url) return {"", 0, ns::URLConnection::unsupportedURLError()};
    ns::URLRequest request{*url};
    request.maximumBodyBytes = cap;
    request.timeoutInterval = timeout;
    return ns::URLConnection::sendSynchronousRequest(request);
}

std::string percentEncoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Only http and https are spoken, also where a redirect leads: a local file is not read and a
// local service is not reached in another protocol.
TEST(URLConnection, speaksOnlyHttpAndHttpsAlsoOnRedirects) {
    testsupport::TempDir dir;
    const std::string secret = (dir.path() / "secret.txt").string();
    std::ofstream(secret) << "not for the network";
    feedserver::LocalListener service;
    ASSERT_TRUE(service.start());
    const std::string local = "127.0.0.1:" + std::to_string(service.port());
    BodyServer server;

    const std::string foreign[] = {
        "file://" + secret, "FILE://" + secret, "gopher://" + local + "/_hello", "dict://" + local + "/info",
        "ftp://" + local + "/x", "telnet://" + local, "ldap://" + local + "/o=x",
    };
    for (const auto& address : foreign) {
        for (const auto& via : {address, server.url("/redirect?to=" + percentEncoded(address))}) {
            SCOPED_TRACE(via);
            const ns::URLReply reply = get(via);
            ASSERT_TRUE(reply.error);
            EXPECT_EQ(reply.error->code, kUnsupported);
            EXPECT_TRUE(reply.data.empty());
        }
    }
    EXPECT_EQ(service.contacts(), 0);
    // An http redirect is still followed.
    EXPECT_EQ(get(server.url("/redirect?to=" + percentEncoded(server.url("/bytes/3")))).data, "bbb");
}

TEST(URLConnection, redirectsStopAtTheCap) {
    BodyServer server;
    const ns::URLReply reply = get(server.url("/loop"));
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code, kTooManyRedirects);
    EXPECT_EQ(server.loops(), 1 + ns::URLConnection::kMaximumRedirects);
}

struct CapCase {
    const char* path;
    std::size_t cap;
    std::size_t delivered;  // 0: the transfer fails
};

class BodyCap : public ::testing::TestWithParam<CapCase> {};

// The cap counts the body as the caller gets it, after decompression; a body past it fails as
// a transport error whatever its source, and nothing of it is handed over.
TEST_P(BodyCap, bodyPastItsCapFailsAsATransportError) {
    BodyServer server;
    const CapCase& c = GetParam();
    const ns::URLReply reply = get(server.url(c.path), c.cap);
    if (c.delivered == 0) {
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->code, ns::URLConnection::kDataLengthExceedsMaximum);
        EXPECT_TRUE(reply.data.empty());
    } else {
        ASSERT_FALSE(reply.error) << reply.error->description();
        EXPECT_EQ(reply.data.size(), c.delivered);
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, BodyCap,
                         ::testing::Values(CapCase{"/bytes/1000", 1000, 1000}, CapCase{"/bytes/1001", 1000, 0},
                                           CapCase{"/gzip/1000", 1000, 1000}, CapCase{"/gzip/1001", 1000, 0},
                                           CapCase{"/gzip/1073741824", 1 << 20, 0},
                                           CapCase{"/endless", 1 << 20, 0}, CapCase{"/announced", 1 << 20, 0}));

// Runs in a child process of its own: cancelling every transfer cannot be taken back.
void cancelStalledAndLaterTransfers() {
    BodyServer server;
    std::atomic<long> stalledCode{0};
    std::thread stalled([&] {
        const ns::URLReply reply = get(server.url("/stall"), 1 << 20, 25 * ns::kNanosPerSecond);
        stalledCode = reply.error ? reply.error->code : 0;
    });
    if (!server.waitForStalledRequest()) std::_Exit(2);
    ns::URLConnection::cancelAllTransfers();
    stalled.join();
    const ns::URLReply later = get(server.url("/bytes/3"));
    const bool cancelled = stalledCode == ns::URLConnection::kCancelled && later.error &&
                           later.error->code == ns::URLConnection::kCancelled;
    std::_Exit(cancelled ? 0 : 1);
}

// A stalled transfer ends as cancelled rather than at its time-out, and a later one fails.
TEST(URLConnectionExit, cancellingAllTransfersEndsAStalledOneAndFailsLaterOnes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(cancelStalledAndLaterTransfers(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

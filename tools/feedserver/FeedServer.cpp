#include "tools/feedserver/FeedServer.h"

#include <httplib.h>

#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "tools/feedserver/Catalogue.h"
#include "tools/feedserver/CoverArt.h"
#include "tools/feedserver/FaultBodies.h"
#include "tools/feedserver/LocalListener.h"
#include "tools/feedserver/MediaShelf.h"
#include "tools/feedserver/NameTable.h"

namespace feedserver {
namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kJson = "application/json; charset=utf-8";

// The size 7 is the entry count, one per Fault value.
constexpr NameTable<Fault, 7> kFaultNames = {{
    {Fault::None, "none"},
    {Fault::ServerError, "server-error"},
    {Fault::Garbage, "garbage"},
    {Fault::TopLevelArray, "top-level-array"},
    {Fault::WrongTypes, "wrong-types"},
    {Fault::Slow, "slow"},
    {Fault::ClosedMidBody, "closed-mid-body"},
}};

// Accepts only a whole-string decimal: "12" and "-3" parse, while "12a", "" or a value beyond long
// long's range give nullopt.
std::optional<long long> parseNumber(const std::string& text) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Fault> faultFromName(std::string_view name) { return valueNamed(kFaultNames, name); }

std::string_view faultName(Fault fault) { return nameOf(kFaultNames, fault); }

struct FeedServer::Impl {
    FeedServerOptions options;
    httplib::Server server;
    std::thread thread;
    // Set by the serving thread once listen_after_bind returns; start polls it.
    std::atomic<bool> loopEnded{false};
    int port = 0;
    std::optional<Catalogue> catalogue;
    LocalListener localService;
    std::optional<Hostility> hostility;

    std::mutex mutex;  // guards fault, slowDelay and stopping
    std::condition_variable stopped;
    Fault fault = Fault::None;
    std::chrono::milliseconds slowDelay{0};
    bool stopping = false;

    void routes();
    void servePage(const httplib::Request& req, httplib::Response& res);
    void serveCover(const httplib::Request& req, httplib::Response& res);
    // With a hostility set, it may answer a side route itself; true means the reply is already
    // written.
    bool attacked(httplib::Response& res) const { return hostility && hostility->answerSideRoute(res); }
    // Answers false when the server stops during the wait.
    bool waitFor(std::chrono::milliseconds delay);
};

bool FeedServer::Impl::waitFor(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex);
    // The predicate form returns true once stopping is set, so the negation is true only when the
    // whole delay passed.
    return !stopped.wait_for(lock, delay, [this] { return stopping; });
}

void FeedServer::Impl::servePage(const httplib::Request& req, httplib::Response& res) {
    // The route's regex allows a minus sign; an offset out of long long's range gives 404.
    const auto offset = parseNumber(req.matches[1]);
    if (!offset) {
        res.status = 404;
        return;
    }
    Fault current;
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(mutex);
        current = fault;
        delay = slowDelay;
    }
    // Built before the switch because the hostility step and most faults reply with this page or a
    // form of it.
    nlohmann::json page = catalogue->page(*offset);
    if (hostility && hostility->answerPage(page, res)) return;
    switch (current) {
    case Fault::ServerError:
        res.status = 500;
        res.set_content(FaultBodies::serverErrorPage(), "text/html; charset=utf-8");
        return;
    case Fault::Garbage:
        res.set_content(FaultBodies::garbage(), kJson);
        return;
    case Fault::TopLevelArray:
        res.set_content(page["videoList"].dump(), kJson);
        return;
    case Fault::WrongTypes:
        res.set_content(FaultBodies::wrongTypes(page).dump(), kJson);
        return;
    case Fault::Slow:
        // A stop during the wait ends the request with 503 and no body.
        if (!waitFor(delay)) {
            res.status = 503;
            return;
        }
        break;
    case Fault::ClosedMidBody: {
        // The shared_ptr keeps the body alive for the provider, which runs after this function
        // returns.
        auto body = std::make_shared<std::string>(page.dump());
        // Announce the whole length, send half, then give up: the peer sees the connection end.
        res.set_content_provider(body->size(), kJson, [body](size_t offset, size_t, httplib::DataSink& sink) {
            // For a 1000-byte body, 1000 bytes are announced. The call at offset 0 writes 500, and
            // the next call, at offset 500, returns false and ends the reply.
            if (offset >= body->size() / 2) return false;
            sink.write(body->data(), body->size() / 2);
            return true;
        });
        return;
    }
    case Fault::None:
        break;
    }
    // Fault::None and a Slow wait that ran its full delay both reach the normal page.
    res.set_content(page.dump(), kJson);
}

void FeedServer::Impl::serveCover(const httplib::Request& req, httplib::Response& res) {
    const auto index = parseNumber(req.matches[1]);
    // Only indexes 0 to size() - 1 have covers; negative or larger ones give 404.
    if (!index || *index < 0 || static_cast<std::size_t>(*index) >= catalogue->size()) {
        res.status = 404;
        return;
    }
    res.set_content(CoverArt::cover(static_cast<std::size_t>(*index)), "image/png");
}

void FeedServer::Impl::routes() {
    // Only pages of ten, ending in "-10.html", match; pagePath writes the same form.
    server.Get(R"(/nc/video/home/(-?\d+)-10\.html)",
               [this](const httplib::Request& req, httplib::Response& res) { servePage(req, res); });
    server.Get(R"(/covers/(\d+)\.png)",
               [this](const httplib::Request& req, httplib::Response& res) { serveCover(req, res); });
    server.Get(kHouseAdPath, [](const httplib::Request&, httplib::Response& res) {
        res.set_content(CoverArt::houseAd(), "image/png");
    });
    server.Get(kOnlineParamsPath, [this](const httplib::Request&, httplib::Response& res) {
        if (attacked(res)) return;
        res.set_content(nlohmann::json(options.onlineParams).dump(), kJson);
    });
    server.Get(kProbePath, [this](const httplib::Request&, httplib::Response& res) {
        if (attacked(res)) return;
        res.set_content("ok\n", "text/plain");
    });
    // Files under /media come straight from mediaDir.
    if (!options.mediaDir.empty()) server.set_mount_point("/media", options.mediaDir.string());
    if (hostility) hostility->routes(server);
}

FeedServer::FeedServer(FeedServerOptions options) : impl_(std::make_unique<Impl>()) {
    // Both are copied out before options is moved into Impl.
    impl_->fault = options.fault;
    impl_->slowDelay = options.slowDelay;
    impl_->options = std::move(options);
}

// Stopping here joins the serving thread before Impl, which its lambda references, is destroyed.
FeedServer::~FeedServer() { stop(); }

bool FeedServer::start(std::string* error) {
    Impl& d = *impl_;
    // A second start while the thread runs returns true and changes nothing.
    if (d.thread.joinable()) return true;
    // Clips are prepared before binding, so a failure leaves no socket bound.
    if (!d.options.mediaDir.empty() && !MediaShelf(d.options.mediaDir, d.options.clips).prepare(error)) return false;
    // The library's default shares the port with any other listener (SO_REUSEPORT); a taken
    // port must fail instead of splitting the requests between two servers.
    d.server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // A fixed port yields itself on success and -1 on failure; port 0 lets bind_to_any_port pick
    // and report one.
    d.port = d.options.port ? (d.server.bind_to_port(kHost, d.options.port) ? d.options.port : -1)
                            : d.server.bind_to_any_port(kHost);
    if (d.port <= 0) {
        if (error) *error = "cannot bind " + std::string(kHost) + ":" + std::to_string(d.options.port);
        return false;
    }
    // The catalogue needs baseUrl, which needs the bound port, so it comes after binding.
    d.catalogue.emplace(baseUrl(), d.options.entries, d.options.clips);
    if (d.options.attack != Attack::None) {
        // The local service starts first because its port is passed to Hostility.
        if (!d.localService.start()) {
            if (error) *error = "cannot start the local service";
            return false;
        }
        d.hostility.emplace(d.options.attack, baseUrl(), d.options.localFiles, d.localService.port(),
                            [&d](std::chrono::milliseconds delay) { return d.waitFor(delay); });
        if (!d.hostility->start(error)) return false;
    }
    d.routes();
    d.thread = std::thread([&d] {
        d.server.listen_after_bind();
        d.loopEnded = true;
    });
    // stop() only reaches a server whose accept loop has begun.
    while (!d.server.is_running() && !d.loopEnded) std::this_thread::yield();
    if (d.loopEnded && error) *error = "the server stopped at once";
    return !d.loopEnded;
}

void FeedServer::stop() {
    Impl& d = *impl_;
    // Without a running thread this does nothing, so the destructor is harmless after a failed or
    // skipped start.
    if (!d.thread.joinable()) return;
    {
        std::lock_guard lock(d.mutex);
        d.stopping = true;
    }
    // Waiters are woken before server.stop so slow handlers return and the listen loop can finish
    // before join.
    d.stopped.notify_all();
    d.server.stop();
    d.thread.join();
    d.localService.stop();
    if (d.hostility) d.hostility->stop();
}

int FeedServer::port() const { return impl_->port; }

std::string FeedServer::baseUrl() const { return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port); }

// pagePath(20) gives "/nc/video/home/20-10.html".
std::string FeedServer::pagePath(long long offset) { return "/nc/video/home/" + std::to_string(offset) + "-10.html"; }

std::string FeedServer::pageUrl(long long offset) const { return baseUrl() + pagePath(offset); }

int FeedServer::foreignContacts() const { return impl_->localService.contacts(); }

void FeedServer::setFault(Fault fault, std::chrono::milliseconds slowDelay) {
    // Only page requests that read fault after this lock see the new values; a reply in progress
    // keeps its copy.
    std::lock_guard lock(impl_->mutex);
    impl_->fault = fault;
    impl_->slowDelay = slowDelay;
}

}  // namespace feedserver

#include "platform/foundation/URLConnection.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <mutex>
#include <set>

namespace ns {
namespace {

// Nothing else: a feed's address must not reach a file, a local service through another
// protocol, or either of them through a redirect.
constexpr const char* kProtocols = "http,https";
// How long one wait for the network lasts before the transfer looks again (libcurl's own loop
// waits as long); a cancellation wakes it sooner.
constexpr int kPollMilliseconds = 1000;

struct ErrorKind {
    CURLcode curl;
    long code;
    const char* text;
};

// The phone's URL error codes for the transport failures libcurl reports.
constexpr std::array<ErrorKind, 12> kErrors = {{
    {CURLE_UNSUPPORTED_PROTOCOL, -1002, "unsupported URL"},
    {CURLE_URL_MALFORMAT, -1002, "unsupported URL"},
    {CURLE_COULDNT_RESOLVE_HOST, -1003, "A server with the specified hostname could not be found."},
    {CURLE_COULDNT_CONNECT, -1004, "Could not connect to the server."},
    {CURLE_OPERATION_TIMEDOUT, -1001, "The request timed out."},
    {CURLE_PARTIAL_FILE, -1005, "The network connection was lost."},
    {CURLE_RECV_ERROR, -1005, "The network connection was lost."},
    {CURLE_GOT_NOTHING, -1011, "The server returned no reply."},
    {CURLE_TOO_MANY_REDIRECTS, -1007, "too many HTTP redirects"},
    {CURLE_FILESIZE_EXCEEDED, URLConnection::kDataLengthExceedsMaximum, "resource exceeds maximum size"},
    {CURLE_WRITE_ERROR, URLConnection::kDataLengthExceedsMaximum, "resource exceeds maximum size"},
    {CURLE_ABORTED_BY_CALLBACK, URLConnection::kCancelled, "cancelled"},
}};

Error errorFor(CURLcode rc) {
    for (const auto& kind : kErrors)
        if (kind.curl == rc) return Error{Error::kURLErrorDomain, kind.code, std::string(kind.text)};
    return Error{Error::kURLErrorDomain, -1, std::string(curl_easy_strerror(rc))};
}

// The transfers under way, so that the exit can end them. Never destroyed: workers may still be
// in a transfer while the process runs its static destructors.
class Transfers {
public:
    static Transfers& shared() {
        static auto* transfers = new Transfers();
        return *transfers;
    }

    bool cancelled() const { return cancelled_.load(); }

    // False once everything is cancelled: the transfer must not start.
    bool enter(CURLM* multi) {
        std::lock_guard lock(mutex_);
        if (cancelled_) return false;
        running_.insert(multi);
        return true;
    }

    void leave(CURLM* multi) {
        std::lock_guard lock(mutex_);
        running_.erase(multi);
    }

    void cancelAll() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        for (CURLM* multi : running_) curl_multi_wakeup(multi);
    }

private:
    std::mutex mutex_;  // guards running_, and keeps a handle alive while it is woken
    std::set<CURLM*> running_;
    std::atomic<bool> cancelled_{false};
};

// The body as it arrives, decompressed; more than the cap ends the transfer (a write error).
struct Body {
    std::string* data;
    std::size_t limit;
};

size_t appendBody(char* data, size_t size, size_t count, void* userData) {
    auto* body = static_cast<Body*>(userData);
    const size_t n = size * count;
    if (n > body->limit - body->data->size()) return 0;
    body->data->append(data, n);
    return n;
}

// Called often while data flows: a cancellation ends the transfer there.
int checkCancelled(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return Transfers::shared().cancelled() ? 1 : 0;
}

long milliseconds(Nanos n) { return static_cast<long>(n / 1000000); }

void configure(CURL* curl, const URLRequest& request, Body* body) {
    curl_easy_setopt(curl, CURLOPT_URL, request.url.absoluteString().c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, URLConnection::kMaximumRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.connectTimeout));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, milliseconds(request.timeoutInterval));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals, safe on any thread
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // A length announced past the cap fails before any of the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maximumBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancelled);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

CURLcode resultOf(CURLM* multi) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) return message->data.result;
    }
    return CURLE_GOT_NOTHING;
}

// Runs the one transfer of the multi handle to its end, or until everything is cancelled.
CURLcode drive(CURLM* multi) {
    auto& transfers = Transfers::shared();
    while (!transfers.cancelled()) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
        if (running == 0) return resultOf(multi);
        curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    return CURLE_ABORTED_BY_CALLBACK;
}

CURLcode perform(CURL* curl) {
    CURLM* multi = curl_multi_init();
    if (!multi) return CURLE_FAILED_INIT;
    curl_multi_add_handle(multi, curl);
    auto& transfers = Transfers::shared();
    CURLcode rc = CURLE_ABORTED_BY_CALLBACK;
    if (transfers.enter(multi)) {
        rc = drive(multi);
        transfers.leave(multi);
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return rc;
}

}  // namespace

Error URLConnection::unsupportedURLError() { return errorFor(CURLE_URL_MALFORMAT); }

void URLConnection::cancelAllTransfers() { Transfers::shared().cancelAll(); }

URLReply URLConnection::sendSynchronousRequest(const URLRequest& request) {
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    URLReply reply;
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.error = errorFor(CURLE_FAILED_INIT);
        return reply;
    }
    Body body{&reply.data, request.maximumBodyBytes};
    configure(curl, request, &body);
    const CURLcode rc = perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.statusCode);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        reply.error = errorFor(rc);
        reply.data.clear();
    }
    return reply;
}

}  // namespace ns

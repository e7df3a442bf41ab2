#include "platform/foundation/URLConnection.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace ns {
namespace {

struct ErrorKind {
    CURLcode curl;
    long code;
    const char* text;
};

// The phone's URL error codes for the transport failures libcurl reports.
constexpr std::array<ErrorKind, 9> kErrors = {{
    {CURLE_UNSUPPORTED_PROTOCOL, -1002, "unsupported URL"},
    {CURLE_URL_MALFORMAT, -1002, "unsupported URL"},
    {CURLE_COULDNT_RESOLVE_HOST, -1003, "A server with the specified hostname could not be found."},
    {CURLE_COULDNT_CONNECT, -1004, "Could not connect to the server."},
    {CURLE_OPERATION_TIMEDOUT, -1001, "The request timed out."},
    {CURLE_PARTIAL_FILE, -1005, "The network connection was lost."},
    {CURLE_RECV_ERROR, -1005, "The network connection was lost."},
    {CURLE_GOT_NOTHING, -1011, "The server returned no reply."},
    {CURLE_TOO_MANY_REDIRECTS, -1007, "too many HTTP redirects"},
}};

Error errorFor(CURLcode rc) {
    for (const auto& kind : kErrors)
        if (kind.curl == rc) return Error{Error::kURLErrorDomain, kind.code, std::string(kind.text)};
    return Error{Error::kURLErrorDomain, -1, std::string(curl_easy_strerror(rc))};
}

size_t appendBody(char* data, size_t size, size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

long milliseconds(Nanos n) { return static_cast<long>(n / 1000000); }

}  // namespace

Error URLConnection::unsupportedURLError() { return errorFor(CURLE_URL_MALFORMAT); }

URLReply URLConnection::sendSynchronousRequest(const URLRequest& request) {
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    URLReply reply;
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.error = errorFor(CURLE_FAILED_INIT);
        return reply;
    }
    curl_easy_setopt(curl, CURLOPT_URL, request.url.absoluteString().c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.connectTimeout));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, milliseconds(request.timeoutInterval));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals, safe on any thread
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.data);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.statusCode);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        reply.error = errorFor(rc);
        reply.data.clear();
    }
    return reply;
}

}  // namespace ns

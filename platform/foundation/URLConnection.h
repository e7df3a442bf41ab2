#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

namespace ns {

// A plain GET over http or https: redirects followed (to http and https only), a connect and a
// total time-out (the phone's default total is 60 s), and a cap on the body, counted after
// decompression, that the caller sets by what the body is.
struct URLRequest {
    static constexpr std::size_t kDefaultMaximumBodyBytes = std::size_t{1} << 20;

    URL url;
    Nanos connectTimeout = 15 * kNanosPerSecond;
    Nanos timeoutInterval = 60 * kNanosPerSecond;
    std::size_t maximumBodyBytes = kDefaultMaximumBodyBytes;
};

// What came back. A transport failure sets error; an HTTP error status is not one (the body of
// an error page is data like any other).
struct URLReply {
    std::string data;
    long statusCode = 0;
    std::optional<Error> error;
};

// Loads an address with libcurl on the calling thread; callers run it on a global queue and hand
// the reply to the main queue themselves.
class URLConnection {
public:
    // As the phone's loader, which gives up after this many.
    static constexpr long kMaximumRedirects = 16;
    // The phone's codes for a transfer cancelled and for a body longer than its cap.
    static constexpr long kCancelled = -999;
    static constexpr long kDataLengthExceedsMaximum = -1103;

    // Any other scheme, also one a redirect names, fails as an unsupported address; a body past
    // the request's cap ends the transfer there and fails it.
    static URLReply sendSynchronousRequest(const URLRequest& request);
    // The error the phone reports for an address it cannot load at all.
    static Error unsupportedURLError();
    // For the process's exit: every transfer under way ends at once as cancelled, and every later
    // one fails the same way before it starts. There is no way back.
    static void cancelAllTransfers();
};

}  // namespace ns

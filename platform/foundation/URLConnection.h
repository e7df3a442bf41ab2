#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

namespace ns {

// A plain GET: redirects followed, a connect and a total time-out (the phone's default total
// is 60 s).
struct URLRequest {
    URL url;
    Nanos connectTimeout = 15 * kNanosPerSecond;
    Nanos timeoutInterval = 60 * kNanosPerSecond;
};

// What came back. A transport failure sets error; an HTTP error status is not one (the body of
// an error page is data like any other).
struct URLReply {
    std::string data;
    long statusCode = 0;
    std::optional<Error> error;
};

// Loads an address over HTTP with libcurl on the calling thread; callers run it on a global
// queue and hand the reply to the main queue themselves.
class URLConnection {
public:
    static URLReply sendSynchronousRequest(const URLRequest& request);
    // The error the phone reports for an address it cannot load at all.
    static Error unsupportedURLError();
};

}  // namespace ns

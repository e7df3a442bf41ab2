#pragma once

#include <optional>
#include <string>

namespace ns {

// A failure handed to a failure callback, as the phone's error objects carry it.
struct Error {
    static constexpr const char* kURLErrorDomain = "NSURLErrorDomain";

    std::string domain;
    long code = 0;
    std::optional<std::string> localizedDescription;

    // The text "%@" prints: Error Domain=<domain> Code=<code> "<description>".
    std::string description() const;
};

}  // namespace ns

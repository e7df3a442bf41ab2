#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/sdk/analytics/Analytics.h"

// Online parameter files into parameters: any bytes from the wire must neither crash nor trip a
// sanitizer, and every parameter kept is a text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto params = sdk::Analytics::parseOnlineConfig(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!params) return 0;
    for (const auto& [key, value] : *params) {
        // A crash is what the fuzzer reports; a return value other than 0 or -1 it does not.
        if (!value.string()) std::abort();
    }
    return 0;
}

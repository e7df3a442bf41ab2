#include <cstddef>
#include <cstdint>
#include <string_view>

#include "QXUtility/QXUtility+Store.h"

// Store look-up replies into a price: any bytes from the wire must neither crash nor trip a
// sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QXUtility::priceFromReply(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/DataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const DataManager::Reply reply = DataManager::parseReply(body);
    // Touch every record so a broken one shows up under the sanitizer.
    std::size_t sum = 0;
    // Each number is added on its own: a record may hold any two, and their sum can overflow.
    for (const auto& v : reply.videos) {
        sum += v->title().value_or("").size() + static_cast<std::size_t>(v->length()) +
               static_cast<std::size_t>(v->playCount());
    }
    for (const auto& s : reply.sids) sum += s->sid().value_or("").size();
    DataManager::parseVideoList(body, "videoList");
    return sum == static_cast<std::size_t>(-1) ? 1 : 0;
}

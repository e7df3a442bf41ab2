/*
 * Produces broken replies for failure tests. wrongTypes copies each entry of a page's videoList,
 * overwrites fields with mismatched types by pattern j % 4, puts five non-object elements first
 * and inserts "between" strings after some entries. garbage is a fixed xorshift byte run, and
 * serverErrorPage is constant HTML.
 */
#include "tools/feedserver/FaultBodies.h"

#include <cstdint>

namespace feedserver {
namespace {

void mangle(nlohmann::json& e, std::size_t j) {
    switch (j % 4) {
    case 0:
        e["title"] = 1000 + j;
        e["length"] = "42";
        e["playCount"] = "7 views";
        break;
    case 1:
        e["title"] = nullptr;
        e["cover"] = true;
        e["length"] = nullptr;
        e["playCount"] = nlohmann::json::array({1});
        break;
    case 2:
        e["title"] = "";
        e["mp4_url"] = {{"href", "/media/clip-0.mp4"}};
        e["length"] = 3.9;
        e["playCount"] = -5;
        break;
    default:
        e["title"] = 1.5;
        e["length"] = "abc";
        e["playCount"] = 1e300;
        break;
    }
}

}  // namespace

nlohmann::json FaultBodies::wrongTypes(const nlohmann::json& page) {
    nlohmann::json list = nlohmann::json::array({7, "text", nullptr, nlohmann::json::array({1, 2}), false});
    std::size_t j = 0;
    // Each entry is copied by value, so the caller's page stays intact. A page without videoList
    // yields only the five leading elements.
    for (nlohmann::json entry : page.value("videoList", nlohmann::json::array())) {
        mangle(entry, j);
        list.push_back(std::move(entry));
        // j is tested before it is incremented, so "between" follows entries 1, 4, 7… (j % 3 ==
        // 1).
        if (j++ % 3 == 1) list.push_back("between");
    }
    return {{"videoList", std::move(list)}, {"videoSidList", {{"sid", "not a list"}}}};
}

std::string FaultBodies::garbage() {
    std::string bytes;
    // A fixed nonzero seed makes the xorshift sequence, and so the 4096 bytes, identical on every
    // call; xorshift never reaches zero from a nonzero state.
    std::uint32_t state = 0x2545F491u;
    for (int i = 0; i < 4096; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes.push_back(static_cast<char>(state & 0xff));
    }
    bytes[0] = '\xff';  // never a valid start of JSON text
    return bytes;
}

std::string FaultBodies::serverErrorPage() {
    return "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>\n"
           "<body><h1>Internal Server Error</h1><p>The feed is resting.</p></body></html>\n";
}

}  // namespace feedserver

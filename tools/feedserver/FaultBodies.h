#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace feedserver {

// Replies a broken feed service might send, for the client's failure tests.
class FaultBodies {
public:
    // The page with every value of the wrong type, cycling through four patterns per entry
    // (entry j uses pattern j % 4):
    //   0: title a number (1000 + j), length "42", playCount "7 views"
    //   1: title null, cover true, length null, playCount [1]
    //   2: title "", mp4_url an object, length 3.9, playCount -5
    //   3: title 1.5, length "abc", playCount 1e300
    // Non-object elements stand before and between the entries; "videoSidList" is an object.
    static nlohmann::json wrongTypes(const nlohmann::json& page);
    // Bytes that are not JSON (nor UTF-8), the same on every call.
    static std::string garbage();
    static std::string serverErrorPage();
};

}  // namespace feedserver

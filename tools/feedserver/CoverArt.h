#pragma once

#include <cstddef>
#include <string>

namespace feedserver {

// Images the server draws itself, as PNG bytes: no picture comes from outside the project.
class CoverArt {
public:
    static constexpr int kCoverWidth = 320;
    static constexpr int kCoverHeight = 180;
    static constexpr int kHouseAdWidth = 640;
    static constexpr int kHouseAdHeight = 100;

    // A gradient in a colour picked from the index, with the index written large.
    static std::string cover(std::size_t index);
    // The banner-shaped advert the ad stand-in shows when it has nothing else.
    static std::string houseAd();
};

}  // namespace feedserver

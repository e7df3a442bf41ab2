#pragma once

#include <cstdint>

// Where the player view is shown. Any other value behaves as the full screen and the card do.
using RJScreenType = std::int64_t;
constexpr RJScreenType RJScreenTypeFullScreen = 0;   // rotated full screen on the key window
constexpr RJScreenType RJScreenTypeSmallScreen = 1;  // floating window at the bottom right
constexpr RJScreenType RJScreenTypeDetail = 2;       // inside the detail screen's video area
constexpr RJScreenType RJScreenTypeCell = 3;         // inside a container view (a card)

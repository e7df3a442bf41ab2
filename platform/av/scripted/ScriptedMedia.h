#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/av/PresentationSize.h"
#include "platform/av/Time.h"
#include "platform/av/VideoPicture.h"

namespace av {

// How an address behaves under the scripted engine; every delay counts on the main loop's clock
// from the moment the item starts loading.
struct ScriptedMedia {
    // One arrival of data: at at_ns the loaded range grows to [0, loadedUpTo_s] (capped at the
    // duration; infinity means the whole item).
    struct Load {
        ns::Nanos at_ns = 0;
        double loadedUpTo_s = std::numeric_limits<double>::infinity();
    };

    ns::Nanos readyAfter_ns = ns::millis(100);  // when the status turns ready (or failed)
    bool fails = false;
    std::string error = "The media could not be opened.";
    // When a ready item's input breaks off (it fails then); -1: never.
    ns::Nanos breaksOffAfter_ns = -1;
    Time duration = Time::make(10, 1);
    PresentationSize presentationSize{320, 180};
    std::vector<Load> loads = {Load{ns::millis(50)}};
    ns::Nanos seekLatency_ns = ns::millis(20);  // from a seek to its landing
    // Pictures in order of their times; the newest one at or before the position shows.
    std::vector<std::shared_ptr<const VideoPicture>> frames;
};

}  // namespace av

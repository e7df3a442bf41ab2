/*
 * Holds composition tracks in the order they were added and gives each one a positive track ID not
 * yet in use. The composition's duration is the end of the track that ends latest.
 */
#include "platform/av/MutableComposition.h"

#include <algorithm>

namespace av {

std::shared_ptr<MutableComposition> MutableComposition::composition() { return std::make_shared<MutableComposition>(); }

std::shared_ptr<MutableCompositionTrack> MutableComposition::addMutableTrackWithMediaType(const std::string& mediaType,
                                                                                         int preferredTrackID) {
    auto taken = [&](int id) {
        return std::any_of(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t->trackID() == id; });
    };
    int id = preferredTrackID;
    // The fallback takes the lowest free ID: with tracks 1, 2 and 4, a request for 2 gets 3.
    if (id <= 0 || taken(id)) {
        id = 1;
        while (taken(id)) ++id;
    }
    auto track = std::make_shared<MutableCompositionTrack>(mediaType, id);
    tracks_.push_back(track);
    return track;
}

std::vector<std::shared_ptr<MutableCompositionTrack>> MutableComposition::tracksWithMediaType(const std::string& mediaType) const {
    std::vector<std::shared_ptr<MutableCompositionTrack>> matching;
    for (const auto& t : tracks_) {
        if (t->mediaType() == mediaType) matching.push_back(t);
    }
    return matching;
}

Time MutableComposition::duration() const {
    Time longest = Time::zero();
    // A composition with no tracks has a duration of zero.
    for (const auto& t : tracks_) longest = std::max(longest, t->end());
    return longest;
}

}  // namespace av

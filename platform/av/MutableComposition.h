#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/av/MutableCompositionTrack.h"

namespace av {

// Tracks made of pieces of other assets, for export. Tracks run side by side from time zero.
class MutableComposition {
public:
    static std::shared_ptr<MutableComposition> composition();
    // A new empty track; a preferred id of 0 (or one already taken) gets the next free id.
    std::shared_ptr<MutableCompositionTrack> addMutableTrackWithMediaType(const std::string& mediaType, int preferredTrackID);

    const std::vector<std::shared_ptr<MutableCompositionTrack>>& tracks() const { return tracks_; }
    std::vector<std::shared_ptr<MutableCompositionTrack>> tracksWithMediaType(const std::string& mediaType) const;
    // The end of the longest track.
    Time duration() const;

private:
    std::vector<std::shared_ptr<MutableCompositionTrack>> tracks_;
};

}  // namespace av

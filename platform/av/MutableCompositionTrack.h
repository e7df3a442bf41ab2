#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/av/AssetTrack.h"
#include "platform/foundation/Error.h"

namespace av {

// One track of a composition: pieces of source tracks placed on the composition's timeline.
class MutableCompositionTrack {
public:
    struct Segment {
        AssetTrack source;
        TimeRange sourceRange;  // in the source's time
        Time at;                // where it starts on the composition's timeline
    };

    MutableCompositionTrack(std::string mediaType, int trackID) : mediaType_(std::move(mediaType)), trackID_(trackID) {}

    const std::string& mediaType() const { return mediaType_; }
    int trackID() const { return trackID_; }
    const std::vector<Segment>& segments() const { return segments_; }
    // Where the last piece ends; zero for an empty track.
    Time end() const;

    // Places the part of the source track that the range covers (clipped to the source) at the
    // time, as far after it as the part starts after the range's start; pieces at or after that
    // time move later by as much as the range gave. Answers false, with the error
    // filled, for a track of another media type, an unusable range or time, or a range outside
    // the source.
    bool insertTimeRange(const TimeRange& range, const AssetTrack& ofTrack, Time atTime, std::optional<ns::Error>* error);

private:
    std::string mediaType_;
    int trackID_;
    std::vector<Segment> segments_;  // ordered by start
};

}  // namespace av

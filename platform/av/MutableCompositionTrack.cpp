#include "platform/av/MutableCompositionTrack.h"

#include <algorithm>

#include "platform/av/MediaError.h"

namespace av {

Time MutableCompositionTrack::end() const {
    Time end = Time::zero();
    for (const auto& s : segments_) end = std::max(end, s.at + s.sourceRange.duration);
    return end;
}

bool MutableCompositionTrack::insertTimeRange(const TimeRange& range, const AssetTrack& ofTrack, Time atTime,
                                              std::optional<ns::Error>* error) {
    auto fail = [&](const char* why) {
        if (error) *error = mediaError(kMediaErrorUnknown, why);
        return false;
    };
    if (ofTrack.mediaType != mediaType_) return fail("The source track has another media type.");
    if (!range.start.isNumeric() || !range.duration.isNumeric() || !atTime.isNumeric() || atTime < Time::zero()) {
        return fail("The range or the insertion time is not usable.");
    }
    const Time start = std::max(range.start, ofTrack.timeRange.start);
    const Time stop = std::min(range.end(), ofTrack.timeRange.end());
    if (stop <= start) return fail("The range lies outside the source track.");
    // Where the track starts after the range does (a first picture behind the sound), the piece
    // keeps that distance from the insertion time, so tracks of one source stay in step.
    const Time span = stop - range.start;
    for (auto& s : segments_) {
        if (s.at >= atTime) s.at = s.at + span;
    }
    segments_.push_back({ofTrack, TimeRange::make(start, stop - start), atTime + (start - range.start)});
    std::stable_sort(segments_.begin(), segments_.end(), [](const Segment& a, const Segment& b) { return a.at < b.at; });
    if (error) error->reset();
    return true;
}

}  // namespace av

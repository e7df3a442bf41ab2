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
    const Time length = stop - start;
    for (auto& s : segments_) {
        if (s.at >= atTime) s.at = s.at + length;
    }
    segments_.push_back({ofTrack, TimeRange::make(start, length), atTime});
    std::stable_sort(segments_.begin(), segments_.end(), [](const Segment& a, const Segment& b) { return a.at < b.at; });
    if (error) error->reset();
    return true;
}

}  // namespace av

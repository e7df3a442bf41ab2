#pragma once

#include <cstdint>
#include <map>

namespace av {

// Shortens how long the tracks of a finished QuickTime or MPEG-4 file are shown, by their edit
// lists, so a track ends exactly where the export asked although its last coded samples (a
// sound packet, the pictures a B-frame depends on) reach further. Patches the index in place:
// nothing moves. Keys are track ids, values nanoseconds; a track is never made longer, and one
// without an edit list stays as it is. Answers false when the file's index cannot be read.
bool shortenMovieTracks(int fd, const std::map<int, std::int64_t>& lengths_ns);

}  // namespace av

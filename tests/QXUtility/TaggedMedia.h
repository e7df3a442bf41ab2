#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace exporttest {

// Copies a generated clip into an MP4 with the given container tags ("title", "title-eng", ...),
// keeping its video, its sound or both, so tests have media with titles and with one kind of track.
bool remuxClip(const std::filesystem::path& source, const std::filesystem::path& destination,
               const std::map<std::string, std::string>& tags, bool keepVideo = true, bool keepAudio = true);

}  // namespace exporttest

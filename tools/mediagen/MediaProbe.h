#pragma once

#include <filesystem>
#include <string>

namespace mediagen {

// What FFmpeg finds in a media file after decoding every video packet of it.
struct MediaProbe {
    bool opened = false;
    bool hasVideo = false;
    bool hasAudio = false;
    double durationSeconds = 0;
    int width = 0;
    int height = 0;
    std::string videoCodec;
    std::string audioCodec;
    int decodedVideoFrames = 0;
    int keyframes = 0;             // video packets marked as keyframes
    bool reorderedFrames = false;  // some video packet is presented before one decoded earlier (B-frames)
    double startSeconds = 0;       // the container's start time
    int audioChannels = 0;
    int rotationDegrees = 0;       // clockwise turn the display matrix asks for, 0 to 270
    // Each stream's own start and length as a player shows them (edit lists applied); 0 when unknown.
    double videoStartSeconds = 0;
    double videoDurationSeconds = 0;
    double audioStartSeconds = 0;
    double audioDurationSeconds = 0;
};

// Opens the file with libavformat and decodes its best video stream, so tests can tell a
// playable file from one that merely has the right header.
MediaProbe probeMedia(const std::filesystem::path& path);

}  // namespace mediagen

#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mediagen {

// How the clip is stored.
enum class Container {
    Mp4,           // index (moov) after the media, as a plain muxer writes it
    Mp4Faststart,  // index first, as streaming servers prefer
    Matroska,      // no per-stream durations
    MpegTs,        // no index at all; timestamps start after the muxer's delay
    Hls,           // a VOD playlist (the path) beside MPEG-TS segments "<stem>N.ts"
};

// What the generated clip holds: a test pattern that moves every frame (so every picture can be
// told from its neighbours) and a steady sine tone. The defaults are the simple clip; the other
// fields make the shapes real media has.
struct TestMp4Options {
    double durationSeconds = 3.0;
    int width = 320;   // even, for 4:2:0 chroma
    int height = 180;  // even
    int framesPerSecond = 25;
    double toneHz = 440.0;
    int sampleRate = 44100;
    double keyframeSeconds = 1.0;  // distance between keyframes (no scene-cut keyframes in between)
    int bFrames = 0;               // B-frames between references (H.264 only)
    bool video = true;
    bool audio = true;
    int audioChannels = 1;         // 6 writes 5.1
    int rotationDegrees = 0;       // display matrix on the video stream, as phones record it
    bool variableFrameRate = false;  // frame lengths alternate between half and one and a half
    Container container = Container::Mp4;
    double hlsSegmentSeconds = 2.0;  // Hls: the target length of a segment (cut at keyframes)
};

// Writes a clip with one video stream (H.264 when the FFmpeg build has an encoder for it, else
// MPEG-4 part 2) and one AAC audio stream, as the options say. The file appears under its name
// only when complete, so an interrupted run never leaves a half file that looks usable (for HLS:
// the playlist appears last). Answers false and fills *error when something fails.
bool writeTestMp4(const std::filesystem::path& path, const TestMp4Options& options,
                  std::string* error = nullptr);

// The video codec writeTestMp4 uses on this machine ("h264" or "mpeg4").
std::string testMp4VideoCodecName();

// Pictures already compressed, one packet each and every one a keyframe, for shapes that no
// encoder here makes cheaply (a picture of 8K costs an encoder seconds and hundreds of MB).
struct ReadyPictures {
    bool h264 = true;  // else Motion JPEG: each picture a JPEG file
    int width = 0;
    int height = 0;
    std::string setup;  // H.264: the parameter sets as a byte stream (start codes before each)
    std::vector<std::string> pictures;  // H.264: each access unit as a byte stream
    int perSecond = 10;
};

// Writes them as a video-only MP4 with the pictures' size in its header; false with *error
// filled on failure.
bool writeReadyPictures(const std::filesystem::path& path, const ReadyPictures& clip, std::string* error = nullptr);

}  // namespace mediagen

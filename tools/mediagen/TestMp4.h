#pragma once

#include <filesystem>
#include <string>

namespace mediagen {

// What the generated clip holds: a test pattern that moves every frame and a steady sine tone.
struct TestMp4Options {
    double durationSeconds = 3.0;
    int width = 320;   // even, for 4:2:0 chroma
    int height = 180;  // even
    int framesPerSecond = 25;
    double toneHz = 440.0;
    int sampleRate = 44100;
};

// Writes an MP4 with one video stream (H.264 when the FFmpeg build has an encoder for it, else
// MPEG-4 part 2) and one AAC audio stream. The file appears under its name only when complete, so
// an interrupted run never leaves a half file that looks usable. Answers false and fills *error
// when something fails.
bool writeTestMp4(const std::filesystem::path& path, const TestMp4Options& options,
                  std::string* error = nullptr);

// The video codec writeTestMp4 uses on this machine ("h264" or "mpeg4").
std::string testMp4VideoCodecName();

}  // namespace mediagen

#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "tests/support/TestSupport.h"
#include "tools/mediagen/TestMp4.h"

namespace avtest {

// Clips in the shapes that test an export's cuts, each made on first use and kept for the test
// program: 160 x 90 at 25 frames a second with sound, a keyframe every 2 s and B-frames, as an
// MP4, as Matroska, MPEG-TS and HLS (whose streams carry no length, and whose pictures start
// after the sound), and one tagged as turned by 90 degrees, as phones record portrait clips.
class ExportClips {
public:
    static ExportClips& shared() {
        static ExportClips clips;
        return clips;
    }
    std::filesystem::path sparse() { return made("sparse.mp4", mediagen::Container::Mp4, kSeconds, 0); }
    std::filesystem::path sparseMatroska() { return made("sparse.mkv", mediagen::Container::Matroska, kSeconds, 0); }
    std::filesystem::path sparseHls() { return made("sparse.m3u8", mediagen::Container::Hls, kSeconds, 0); }
    std::filesystem::path sparseTs() { return made("sparse.ts", mediagen::Container::MpegTs, kSeconds, 0); }
    std::filesystem::path turned() { return made("turned.mp4", mediagen::Container::Mp4, 4, 90); }
    // The Matroska and MPEG-TS clips cut off at 60 %, as an interrupted download leaves them.
    // Matroska still states its whole length in its header; MPEG-TS states only the size of its
    // packets, and the cut falls inside one of its packets of pictures.
    std::filesystem::path truncatedMatroska() { return cut(sparseMatroska(), "truncated.mkv", false); }
    std::filesystem::path truncatedTs() { return cut(sparseTs(), "truncated.ts", true); }
    static constexpr double kSeconds = 12;
    static constexpr double kFrame_s = 1.0 / 25;

private:
    std::filesystem::path made(const char* name, mediagen::Container container, double seconds, int rotation) {
        const std::filesystem::path path = dir_.path() / name;
        std::lock_guard lock(mutex_);
        if (std::filesystem::exists(path)) return path;
        mediagen::TestMp4Options options;
        options.durationSeconds = seconds;
        options.width = 160;
        options.height = 90;
        options.keyframeSeconds = 2;
        options.bFrames = 2;
        options.rotationDegrees = rotation;
        options.container = container;
        std::string error;
        if (!mediagen::writeTestMp4(path, options, &error)) ADD_FAILURE() << "cannot make a clip: " << error;
        return path;
    }
    std::filesystem::path cut(const std::filesystem::path& whole, const char* name, bool insidePicturePacket) {
        const std::filesystem::path path = dir_.path() / name;
        std::lock_guard lock(mutex_);
        if (std::filesystem::exists(path)) return path;
        std::ifstream in(whole, std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        std::size_t end = bytes.size() * 6 / 10;
        if (insidePicturePacket) {
            // Halfway into the next packet of the muxer's first stream (PID 0x100), the pictures.
            constexpr std::size_t kPacket = 188;
            std::size_t at = end / kPacket * kPacket;
            while (at + kPacket <= bytes.size() &&
                   !(bytes[at] == 0x47 && ((static_cast<unsigned char>(bytes[at + 1]) & 0x1f) << 8 |
                                           static_cast<unsigned char>(bytes[at + 2])) == 0x100)) {
                at += kPacket;
            }
            if (at + kPacket > bytes.size()) ADD_FAILURE() << "no packet of pictures in " << whole;
            end = at + kPacket / 2;
        }
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(end));
        return path;
    }

    testsupport::TempDir dir_;
    std::mutex mutex_;
};

}  // namespace avtest

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/av/playback/AudioOutput.h"
#include "platform/av/playback/FFmpegAudioTempo.h"

namespace {

constexpr int kRate = av::AudioOutput::kSampleRate;
constexpr double kTone_hz = 440;

// Interleaved stereo: a tone at the same pitch on both sides.
std::vector<std::int16_t> tone(double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<std::int16_t> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * kTone_hz * static_cast<double>(i) / kRate));
        samples[2 * i] = samples[2 * i + 1] = v;
    }
    return samples;
}

// The pitch of the left side, from its rising zero crossings.
double pitch_hz(const std::vector<std::int16_t>& samples) {
    const std::size_t frames = samples.size() / 2;
    std::size_t rising = 0;
    for (std::size_t i = 1; i < frames; ++i) {
        if (samples[2 * (i - 1)] < 0 && samples[2 * i] >= 0) ++rising;
    }
    return frames ? static_cast<double>(rising) * kRate / static_cast<double>(frames) : 0;
}

}  // namespace

// The sound is stretched to the speed (in the time it takes) without its pitch moving, also past
// what one filter instance takes; what the filter holds back is a little at the end.
TEST(AudioTempo, stretchesTheSoundToTheSpeedAndKeepsItsPitch) {
    const double in_s = 4;
    const auto in = tone(in_s);
    for (const double speed : {0.5, 0.8, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(speed);
        av::FFmpegAudioTempo tempo(kRate);
        ASSERT_TRUE(tempo.reset(speed));
        std::vector<std::int16_t> out;
        // In the pieces a decoder hands over.
        for (std::size_t at = 0; at < in.size(); at += 2048) {
            const std::vector<std::int16_t> piece(in.begin() + static_cast<std::ptrdiff_t>(at),
                                                  in.begin() + static_cast<std::ptrdiff_t>(std::min(at + 2048, in.size())));
            ASSERT_TRUE(tempo.process(piece, &out));
        }
        const double out_s = static_cast<double>(out.size() / 2) / kRate;
        EXPECT_LE(out_s, in_s / speed + 0.01);
        EXPECT_GE(out_s, in_s / speed - 0.15);
        EXPECT_NEAR(pitch_hz(out), kTone_hz, kTone_hz * 0.03);
    }
}

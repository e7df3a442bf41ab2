#pragma once

#include <cstdint>
#include <vector>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

namespace av {

// Stretches 16-bit interleaved stereo sound to a speed without changing its pitch (FFmpeg's
// atempo filter, chained where the speed lies beyond what one instance takes). The filter holds
// a little sound back, so what comes out lags what goes in; it starts over at every reset.
class FFmpegAudioTempo {
public:
    explicit FFmpegAudioTempo(int sampleRate);
    ~FFmpegAudioTempo();
    FFmpegAudioTempo(const FFmpegAudioTempo&) = delete;
    FFmpegAudioTempo& operator=(const FFmpegAudioTempo&) = delete;

    // Starts over at the speed (above 0); false when the filter would not build.
    bool reset(double speed);
    double speed() const { return speed_; }
    // Stretches the samples and appends what the filter lets out to *out; false on failure.
    bool process(const std::vector<std::int16_t>& in, std::vector<std::int16_t>* out);

private:
    void free();

    const int sampleRate_;
    double speed_ = 0;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFrame* frame_ = nullptr;
    std::int64_t pts_ = 0;
};

}  // namespace av

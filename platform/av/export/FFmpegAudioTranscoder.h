#pragma once

#include <memory>

#include "platform/av/ExportPreset.h"
#include "platform/av/export/FFmpegExportTrack.h"

struct AVAudioFifo;
struct SwrContext;

namespace av::ffmpeg {

// Decodes sound, keeps exactly the samples within each clip, and encodes them as AAC at the
// preset's bit rate, keeping the source's rate and channels where AAC allows them.
class AudioTranscoder : public ExportTrack {
public:
    // Null, with *error filled, when no AAC encoder opens for the first clip's stream.
    static std::unique_ptr<AudioTranscoder> make(ExportOutput& output, AVStream* out, const AVStream& first,
                                                 const ExportPreset& preset, std::string* error);
    ~AudioTranscoder() override;

    bool beginClip(const Source& source, const AVStream& stream, const ClipCut& cut, std::string* error) override;
    bool push(AVPacket& packet, std::string* error) override;
    bool endClip(std::string* error) override;
    bool finish(std::string* error) override;

private:
    AudioTranscoder(ExportOutput& output, AVStream* out) : output_(output), out_(out) {}
    // Keeps the decoded samples that fall within the clip.
    bool take(const AVFrame& frame, std::string* error);
    // Resamples the samples [from, to) of the decoded frame (all of them when it is null: the
    // resampler's tail) into the queue.
    bool resample(const AVFrame* frame, int from, int to, std::string* error);
    // Encodes whole frames from the queue; at the end also the short last one.
    bool drainQueue(bool atEnd, std::string* error);
    bool encode(const AVFrame* frame, std::string* error);

    ExportOutput& output_;
    AVStream* out_;
    CodecPtr encoder_;
    AVAudioFifo* queue_ = nullptr;
    SwrContext* resampler_ = nullptr;
    CodecPtr decoder_;
    const Source* source_ = nullptr;
    AVRational inBase_{1, 1};
    ClipCut cut_;
    std::int64_t nextSample_ = -1;  // the encoder's time of the next queued sample
    FramePtr decoded_{av_frame_alloc()};
};

}  // namespace av::ffmpeg

#pragma once

#include <memory>
#include <string>

#include "platform/av/playback/AudioSink.h"

namespace av {

// The output device through SDL2's audio subsystem.
class SdlAudioSink : public AudioSink {
public:
    ~SdlAudioSink() override;
    static std::unique_ptr<SdlAudioSink> open(Pull pull);
    int sampleRate() const override { return sampleRate_; }

private:
    SdlAudioSink() = default;
    // Nothing, with SDL's reason, when no device opens.
    static std::unique_ptr<SdlAudioSink> openDevice(Pull pull, std::string& reason);
    static void callback(void* userdata, std::uint8_t* stream, int length);

    Pull pull_;
    std::uint32_t device_ = 0;
    int sampleRate_ = 0;
};

}  // namespace av

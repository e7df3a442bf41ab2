#pragma once

#include <memory>
#include <mutex>

namespace av {

namespace ffmpeg {
struct Source;
}

// The media an asset's probe opened, kept for the first reader that asks for it (an export), so
// a source is opened and probed once. Whoever takes it owns it; later readers open their own.
class OpenedSource {
public:
    explicit OpenedSource(std::shared_ptr<ffmpeg::Source> source) : source_(std::move(source)) {}
    std::shared_ptr<ffmpeg::Source> take();

private:
    std::mutex mutex_;
    std::shared_ptr<ffmpeg::Source> source_;
};

}  // namespace av

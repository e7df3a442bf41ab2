#include "platform/av/OpenedSource.h"

namespace av {

std::shared_ptr<ffmpeg::Source> OpenedSource::take() {
    std::lock_guard lock(mutex_);
    // Moving out leaves source_ empty, so only the first caller gets the source.
    return std::move(source_);
}

}  // namespace av

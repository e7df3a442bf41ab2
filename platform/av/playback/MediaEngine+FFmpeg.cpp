#include "platform/av/MediaEngine.h"

#include "platform/av/playback/FFmpegEngine.h"

#include <mutex>

namespace av {

namespace {

// The one engine choice of the process, like the phone's media framework itself; tests swap it
// for the scripted engine for their scope.
struct FactorySlot {
    std::mutex mutex;
    MediaEngine::Factory factory;
};

FactorySlot& slot() {
    static FactorySlot s;
    return s;
}

}  // namespace

MediaEngine::Factory MediaEngine::setFactory(Factory factory) {
    std::lock_guard lock(slot().mutex);
    std::swap(slot().factory, factory);
    return factory;
}

std::unique_ptr<MediaEngine> MediaEngine::make(const ns::URL& url, Events events) {
    Factory factory;
    {
        std::lock_guard lock(slot().mutex);
        factory = slot().factory;
    }
    if (!factory) return std::make_unique<FFmpegEngine>(url, std::move(events));
    return factory(url, std::move(events));
}

}  // namespace av

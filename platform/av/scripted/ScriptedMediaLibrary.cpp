/*
 * Installs, for the object's lifetime, a MediaEngine factory that builds ScriptedEngines from the
 * media registered under a URL's absolute string, or else from the default media. It records each
 * opened address and seek target in a State shared under one mutex. The factory and the seek hooks
 * hold that State weakly. Once the library is gone, the factory returns null and the hooks record
 * nothing.
 */
#include "platform/av/scripted/ScriptedMediaLibrary.h"

#include "platform/av/scripted/ScriptedEngine.h"

namespace av {

ScriptedMediaLibrary::ScriptedMediaLibrary() {
    std::weak_ptr<State> weak = state_;
    // The factory being replaced is kept so the destructor can put it back.
    previous_ = MediaEngine::setFactory([weak](const ns::URL& url, MediaEngine::Events events) -> std::unique_ptr<MediaEngine> {
        const auto state = weak.lock();
        if (!state) return nullptr;
        ScriptedMedia media;
        {
            std::lock_guard lock(state->mutex);
            state->opened.push_back(url.absoluteString());
            const auto it = state->media.find(url.absoluteString());
            // The media is copied under the lock, so a later add or setDefaultMedia does not
            // change an engine already made.
            media = it != state->media.end() ? it->second : state->fallback;
        }
        auto hook = [weak](Time target) {
            if (const auto s = weak.lock()) {
                std::lock_guard lock(s->mutex);
                s->seeks.push_back(target);
            }
        };
        return std::make_unique<ScriptedEngine>(std::move(media), std::move(events), hook);
    });
}

// Restores the factory that was in place before this library was built.
ScriptedMediaLibrary::~ScriptedMediaLibrary() { MediaEngine::setFactory(std::move(previous_)); }

void ScriptedMediaLibrary::add(const std::string& address, ScriptedMedia media) {
    std::lock_guard lock(state_->mutex);
    state_->media[address] = std::move(media);
}

void ScriptedMediaLibrary::setDefaultMedia(ScriptedMedia media) {
    std::lock_guard lock(state_->mutex);
    state_->fallback = std::move(media);
}

std::vector<std::string> ScriptedMediaLibrary::openedAddresses() const {
    std::lock_guard lock(state_->mutex);
    return state_->opened;
}

std::vector<Time> ScriptedMediaLibrary::seekTargets() const {
    std::lock_guard lock(state_->mutex);
    return state_->seeks;
}

}  // namespace av

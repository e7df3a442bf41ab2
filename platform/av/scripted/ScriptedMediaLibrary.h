#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/av/MediaEngine.h"
#include "platform/av/scripted/ScriptedMedia.h"

namespace av {

// For its lifetime, players make scripted engines: each address plays the media added for it,
// any other address the default media. Puts the previous engine factory back when it goes.
class ScriptedMediaLibrary {
public:
    ScriptedMediaLibrary();
    ~ScriptedMediaLibrary();
    ScriptedMediaLibrary(const ScriptedMediaLibrary&) = delete;
    ScriptedMediaLibrary& operator=(const ScriptedMediaLibrary&) = delete;

    void add(const std::string& address, ScriptedMedia media);
    void setDefaultMedia(ScriptedMedia media);

    // What the engines were asked for, in order: the addresses opened and the seek targets.
    std::vector<std::string> openedAddresses() const;
    std::vector<Time> seekTargets() const;

private:
    struct State {
        mutable std::mutex mutex;
        std::map<std::string, ScriptedMedia> media;
        ScriptedMedia fallback;
        std::vector<std::string> opened;
        std::vector<Time> seeks;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
    MediaEngine::Factory previous_;
};

}  // namespace av

#pragma once

#include <functional>
#include <memory>

#include "platform/av/MediaEngine.h"
#include "platform/av/scripted/ScriptedMedia.h"

namespace av {

// A media engine that decodes nothing and follows a script on the main loop's clock, so player
// logic can be tested to the nanosecond on a virtual clock. The position runs with the clock
// times the rate while the item is ready, stops at the duration and reports the end there.
class ScriptedEngine : public MediaEngine {
public:
    // Seeks go to the hook as they are asked for (the tests' record of them).
    using SeekHook = std::function<void(Time target)>;

    ScriptedEngine(ScriptedMedia media, Events events, SeekHook seekHook = nullptr);
    ~ScriptedEngine() override;

    void setRate(double rate) override;
    Time currentTime() const override;
    void seek(Time target, std::function<void(bool reached)> landed) override;
    void cancelLoading() override;
    std::shared_ptr<const VideoPicture> videoFrame(ns::Nanos now) override;
    std::optional<ns::Nanos> nextVideoFrameDue(ns::Nanos now) override;

private:
    void schedule();
    void after(ns::Nanos delay, std::function<void(ScriptedEngine&)> step);
    void becomeReady();
    void breakOff();
    void load(double loadedUpTo_s);
    void land(std::uint64_t seekId);
    void rescheduleEnd();
    void reachEnd(std::uint64_t generation);
    ns::Nanos position_ns() const;
    ns::Nanos now() const;
    void anchor();

    // All fields: main thread only.
    ScriptedMedia media_;
    Events events_;
    SeekHook seekHook_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // delayed steps hold it weakly
    bool ready_ = false;
    bool cancelled_ = false;
    double rate_ = 0;
    ns::Nanos anchorPosition_ns_ = 0;  // the position at anchorTime_ns_
    ns::Nanos anchorTime_ns_ = 0;      // on the main loop's clock
    bool seeking_ = false;
    std::uint64_t seekId_ = 0;
    std::function<void(bool reached)> landed_;
    std::uint64_t endGeneration_ = 0;
};

}  // namespace av

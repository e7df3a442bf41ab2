#include "platform/av/playback/AudioOutput.h"

#include <algorithm>
#include <chrono>

#include "platform/av/playback/AudioBuffer.h"
#include "platform/av/playback/AudioSink.h"

namespace av {

namespace {

// How long the device stays open with nothing playing: a pause and a resume in quick
// succession keep it.
constexpr auto kIdleGrace = std::chrono::seconds(1);
// The pace at which the keeper stands in for a device that would not open again.
constexpr auto kStandInPeriod = std::chrono::milliseconds(50);

// The one output of the process while anyone holds it; like the device it stands for.
struct OutputSlot {
    std::mutex mutex;
    std::weak_ptr<AudioOutput> output;
};

// Never destroyed: a player torn down off the main thread may still ask for the output while
// the process exits.
OutputSlot& slot() {
    static auto* s = new OutputSlot;
    return *s;
}

}  // namespace

std::shared_ptr<AudioOutput> AudioOutput::shared() {
    std::lock_guard lock(slot().mutex);
    if (auto open = slot().output.lock()) return open;
    std::shared_ptr<AudioOutput> output(new AudioOutput());
    if (!output->start()) return nullptr;
    slot().output = output;
    return output;
}

bool AudioOutput::start() {
    keeper_ = std::thread([this] { keep(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return firstOpenDone_; });
    return !deviceLost_;
}

std::unique_ptr<AudioSink> AudioOutput::openDevice() {
    auto sink = AudioSink::openDefault([this](std::int16_t* out, int frames) { mix(out, frames); });
    // The sound system converts to the rate asked for; a device that will not is no use here.
    if (sink && sink->sampleRate() != kSampleRate) return nullptr;
    return sink;
}

AudioOutput::~AudioOutput() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The keeper closes the device as it ends.
    if (keeper_.joinable()) keeper_.join();
}

bool AudioOutput::isDeviceOpen() const {
    std::lock_guard lock(mutex_);
    return sink_ != nullptr;
}

void AudioOutput::add(std::shared_ptr<AudioBuffer> buffer) {
    {
        std::lock_guard lock(mutex_);
        buffers_.push_back(std::move(buffer));
    }
    changed_.notify_all();
}

void AudioOutput::remove(const std::shared_ptr<AudioBuffer>& buffer) {
    {
        std::lock_guard lock(mutex_);
        std::erase(buffers_, buffer);
    }
    changed_.notify_all();
}

void AudioOutput::runningChanged() {
    {
        // Taken so the keeper between its look at the buffers and its wait cannot miss the news.
        std::lock_guard lock(mutex_);
    }
    changed_.notify_all();
}

bool AudioOutput::anyRunningLocked() const {
    return std::any_of(buffers_.begin(), buffers_.end(), [](const auto& b) { return b->isRunning(); });
}

void AudioOutput::keep() {
    auto first = openDevice();
    std::unique_lock lock(mutex_);
    deviceLost_ = first == nullptr;
    sink_ = std::move(first);
    firstOpenDone_ = true;
    changed_.notify_all();
    if (deviceLost_) {
        // No device at all: the output is not made, and this thread has nothing to keep.
        lock.unlock();
        AudioSink::releaseThreadState();
        return;
    }
    auto idleSince = std::chrono::steady_clock::now();
    while (!stopping_) {
        const bool wanted = anyRunningLocked();
        if (wanted) idleSince = std::chrono::steady_clock::now();
        if (wanted && !sink_ && !deviceLost_) {
            lock.unlock();
            auto sink = openDevice();
            lock.lock();
            deviceLost_ = sink == nullptr;
            sink_ = std::move(sink);
            continue;
        }
        if (!wanted && sink_) {
            if (std::chrono::steady_clock::now() - idleSince >= kIdleGrace) {
                auto closing = std::move(sink_);
                lock.unlock();
                closing.reset();  // waits for the device's last pull, which takes the lock
                lock.lock();
                continue;
            }
            changed_.wait_until(lock, idleSince + kIdleGrace);
            continue;
        }
        if (wanted && deviceLost_) {
            // Without a device time must still pass while sound "plays": pull it at its pace.
            std::vector<std::int16_t> discard(static_cast<std::size_t>(kSampleRate / 20) * AudioBuffer::kChannels);
            mixLocked(discard.data(), kSampleRate / 20);
            changed_.wait_for(lock, kStandInPeriod);
            continue;
        }
        changed_.wait(lock);
    }
    // Closing the device waits for a running pull, which takes the lock.
    auto closing = std::move(sink_);
    lock.unlock();
    closing.reset();
    AudioSink::releaseThreadState();
}

void AudioOutput::mix(std::int16_t* out, int frames) {
    std::lock_guard lock(mutex_);
    mixLocked(out, frames);
}

std::atomic<std::uint64_t> AudioOutput::framesPlayed_{0};

std::uint64_t AudioOutput::framesPlayed() { return framesPlayed_.load(std::memory_order_relaxed); }

void AudioOutput::mixLocked(std::int16_t* out, int frames) {
    framesPlayed_.fetch_add(static_cast<std::uint64_t>(std::max(frames, 0)), std::memory_order_relaxed);
    const auto samples = static_cast<std::size_t>(frames) * AudioBuffer::kChannels;
    if (buffers_.empty()) {
        std::fill(out, out + samples, std::int16_t{0});
        return;
    }
    buffers_.front()->pull(out, frames);
    scratch_.resize(samples);
    for (std::size_t b = 1; b < buffers_.size(); ++b) {
        buffers_[b]->pull(scratch_.data(), frames);
        for (std::size_t i = 0; i < samples; ++i) {
            out[i] = static_cast<std::int16_t>(std::clamp(out[i] + scratch_[i], -32768, 32767));
        }
    }
}

AudioOutput::Source::Source(std::shared_ptr<AudioOutput> output, std::shared_ptr<AudioBuffer> buffer)
    : output_(std::move(output)), buffer_(std::move(buffer)) {
    std::weak_ptr<AudioOutput> weak = output_;
    buffer_->setRunningHook([weak] {
        if (const auto output = weak.lock()) output->runningChanged();
    });
    output_->add(buffer_);
}

AudioOutput::Source::~Source() {
    buffer_->setRunningHook(nullptr);
    output_->remove(buffer_);
}

}  // namespace av

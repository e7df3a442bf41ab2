#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/av/ExportPreset.h"
#include "platform/av/MutableCompositionTrack.h"
#include "platform/av/export/FFmpegExportReader.h"

namespace av::ffmpeg {

class ExportOutput;

// What an export job tells the session and asks of it, from the session's thread.
struct ExportHooks {
    std::function<bool()> cancelled;
    std::function<void(float)> progress;
    // The flag interrupts a source the job reads once the session is cancelled.
    std::function<void(std::shared_ptr<std::atomic<bool>>)> stopOnCancel;
};

// Writes the output tracks of one export: reads the sources (each once: the tracks that take a
// source into the output alike share one reader), feeds each track its clips in order and finishes the file with every
// track shown exactly as long as asked.
class ExportJob {
public:
    struct Clip {
        const MutableCompositionTrack::Segment* segment;
        ClipCut cut;
    };

    ExportJob(ExportOutput& output, const ExportPreset& preset, ns::Nanos length_ns, ExportHooks hooks)
        : output_(output), preset_(preset), length_ns_(length_ns), hooks_(std::move(hooks)) {}

    // One output track from the clips of a composition track, in order.
    bool addTrack(std::vector<Clip> clips, std::string* error);
    // Writes the file; false with *error filled when it fails (or nothing filled when cancelled).
    bool run(std::string* error);

private:
    struct Track {
        std::vector<Clip> clips;
        std::size_t clip = 0;
        int streamIndex = -1;  // in the output
        std::unique_ptr<ExportTrack> writer;
        ExportReader* reader = nullptr;
    };

    // A reader for the track's current clip, shared with tracks that take the same source alike.
    bool attach(Track& track, std::string* error);
    std::shared_ptr<Source> acquire(const AssetTrack& source, std::string* error);
    std::unique_ptr<ExportTrack> makeWriter(AVStream* out, const AVStream& first, std::string* error);
    bool nextClips(const ExportReader& done, std::string* error);
    ExportReader* slowestReader();
    void reportProgress();

    ExportOutput& output_;
    const ExportPreset& preset_;
    ns::Nanos length_ns_;
    ExportHooks hooks_;
    std::vector<std::unique_ptr<Track>> tracks_;
    std::vector<std::unique_ptr<ExportReader>> readers_;
    float progress_ = 0;
};

}  // namespace av::ffmpeg

/*
 * Turns composition tracks into output streams and drives the export. Every addTrack call comes
 * before run: it picks or opens a reader for the track's first clip, adds an output stream with a
 * writer (passthrough or transcoder, by preset), and subscribes that writer to the reader. run
 * writes the header, then always steps the reader that stands furthest behind in output time,
 * which keeps the streams close together in the file. When a reader is done, each track it fed
 * moves on to a reader for its next clip. At the end every writer is finished and the output is
 * given each stream's length.
 */
#include "platform/av/export/FFmpegExportJob.h"

#include <algorithm>
#include <map>

#include "platform/av/export/FFmpegAudioTranscoder.h"
#include "platform/av/export/FFmpegExportOutput.h"
#include "platform/av/export/FFmpegPassthroughTrack.h"
#include "platform/av/export/FFmpegVideoTranscoder.h"

namespace av::ffmpeg {

bool ExportJob::addTrack(std::vector<Clip> clips, std::string* error) {
    // A track with no clips adds no stream and is not an error.
    if (clips.empty()) return true;
    auto track = std::make_unique<Track>();
    track->clips = std::move(clips);
    if (!attach(*track, error)) return false;
    // The first clip's source stream sets up the writer; the track's later clips feed the same
    // writer.
    const AVStream& first = *track->reader->source().format->streams[track->clips.front().segment->source.trackID];
    AVStream* out = avformat_new_stream(output_.context(), nullptr);
    if (!out) return exportFailure(error, "out of memory");
    track->streamIndex = out->index;
    track->writer = makeWriter(out, first, error);
    if (!track->writer) return false;
    track->reader->subscribe(track->clips.front().segment->source.trackID, *track->writer, track->clips.front().cut);
    tracks_.push_back(std::move(track));
    return true;
}

std::unique_ptr<ExportTrack> ExportJob::makeWriter(AVStream* out, const AVStream& first, std::string* error) {
    if (!preset_.reencodes()) {
        // avformat_query_codec gives 1 only when the muxer can hold the codec, so "cannot" (0) and
        // "unknown" (negative) both fail here.
        if (avformat_query_codec(output_.context()->oformat, first.codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
            exportFailure(error, "The output file type cannot hold the media's streams.");
            return nullptr;
        }
        return std::make_unique<PassthroughTrack>(output_, out, first);
    }
    if (first.codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return VideoTranscoder::make(output_, out, first, preset_, error);
    return AudioTranscoder::make(output_, out, first, preset_, error);
}

std::shared_ptr<Source> ExportJob::acquire(const AssetTrack& source, std::string* error) {
    // A source already opened for the asset track is taken over rather than opened again; its own
    // stop flag is then tied to cancellation.
    std::shared_ptr<Source> opened = source.opened ? source.opened->take() : nullptr;
    if (!opened) {
        // Watched before it opens, so a cancel also ends a stalled open.
        auto stop = std::make_shared<std::atomic<bool>>(false);
        hooks_.stopOnCancel(stop);
        std::string why;
        opened = openSource(source.sourceURL, &why, stop);
        if (!opened) exportFailure(error, "The source could not be read: " + why + ".");
        return opened;
    }
    hooks_.stopOnCancel(opened->stop);
    return opened;
}

bool ExportJob::attach(Track& track, std::string* error) {
    const Clip& clip = track.clips[track.clip];
    const std::string address = clip.segment->source.sourceURL.absoluteString();
    for (const auto& reader : readers_) {
        // Only a reader that has not stepped yet can take another feed, since subscribe must
        // precede the first step; the source and its placement in the output must also match.
        if (!reader->begun() && reader->address() == address && reader->takesAlike(clip.cut)) {
            track.reader = reader.get();
            return true;
        }
    }
    auto source = acquire(clip.segment->source, error);
    if (!source) return false;
    const int index = clip.segment->source.trackID;
    // The index is checked here because subscribe and addTrack index the source's streams without
    // checking.
    if (index < 0 || index >= static_cast<int>(source->format->nb_streams)) return exportFailure(error, "The source has no such track.");
    readers_.push_back(std::make_unique<ExportReader>(std::move(source), address, clip.cut));
    track.reader = readers_.back().get();
    return true;
}

bool ExportJob::run(std::string* error) {
    if (tracks_.empty()) return exportFailure(error, "Nothing to export in the time range.");
    if (!output_.writeHeader(error)) return false;
    // slowestReader returns null once no track has a reader left, which ends the loop.
    while (ExportReader* reader = slowestReader()) {
        if (hooks_.cancelled()) return false;
        const ExportReader::Step step = reader->step(error);
        if (step == ExportReader::Step::Failed) return false;
        if (step == ExportReader::Step::Done) {
            if (!nextClips(*reader, error)) return false;
        }
        reportProgress();
    }
    if (hooks_.cancelled()) return false;
    std::map<int, ns::Nanos> lengths;
    for (const auto& track : tracks_) {
        if (!track->writer->finish(error)) return false;
        const ClipCut& last = track->clips.back().cut;
        // The stream's length is where its last clip's source end lands in output time.
        lengths[track->streamIndex] = last.toOutput(last.sourceEnd_ns);
    }
    return output_.finish(lengths, error);
}

bool ExportJob::nextClips(const ExportReader& done, std::string* error) {
    for (const auto& track : tracks_) {
        if (track->reader != &done) continue;
        // Cleared before attach, so a track with no clips left keeps no reader and drops out of
        // slowestReader.
        track->reader = nullptr;
        if (++track->clip >= track->clips.size()) continue;
        if (!attach(*track, error)) return false;
        const Clip& clip = track->clips[track->clip];
        track->reader->subscribe(clip.segment->source.trackID, *track->writer, clip.cut);
    }
    return true;
}

ExportReader* ExportJob::slowestReader() {
    ExportReader* slowest = nullptr;
    for (const auto& track : tracks_) {
        ExportReader* reader = track->reader;
        if (reader && (!slowest || reader->position_ns() < slowest->position_ns())) slowest = reader;
    }
    return slowest;
}

void ExportJob::reportProgress() {
    const ExportReader* slowest = slowestReader();
    const double at = slowest ? static_cast<double>(slowest->position_ns()) : static_cast<double>(length_ns_);
    const float fraction = length_ns_ > 0 ? static_cast<float>(std::clamp(at / static_cast<double>(length_ns_), 0.0, 1.0)) : 0.0f;
    // Never backwards, and 1 only once the file is finished.
    progress_ = std::max(progress_, std::min(fraction, 0.99f));
    hooks_.progress(progress_);
}

}  // namespace av::ffmpeg

/*
 * Exports a composition through FFmpeg. compatibleFileTypes gathers the codecs the file would hold
 * and keeps the file types whose muxer accepts all of them. exportFile checks the output address,
 * type, source and sound, and cuts the timeline to the requested window. It then opens the output
 * and builds a job whose hooks report cancellation and progress, adds each kept track's clips, and
 * runs it. A failure after a cancel returns false without setting the error.
 */
#include <algorithm>
#include <set>

#include "platform/av/AssetExportSession.h"
#include "platform/av/FileType.h"
#include "platform/av/MediaError.h"
#include "platform/av/export/FFmpegExportJob.h"
#include "platform/av/export/FFmpegExportOutput.h"

namespace av {

namespace {

// The window of the composition's timeline that is written.
std::pair<ns::Nanos, ns::Nanos> windowOf(const MutableComposition& composition, const std::optional<TimeRange>& range) {
    // The window can never reach past the composition's duration.
    const ns::Nanos end = composition.duration().nanos();
    // A missing or non-numeric range means the whole composition.
    if (!range || !range->start.isNumeric() || !range->duration.isNumeric()) return {0, end};
    // Example: a 10 s composition with a range of start 8 s and duration 5 s gives the window [8
    // s, 10 s]; a negative start clamps to 0.
    const ns::Nanos start = std::clamp<ns::Nanos>(range->start.nanos(), 0, end);
    return {start, std::clamp<ns::Nanos>(range->end().nanos(), start, end)};
}

// Each segment is cut to the window [w0, w1). Example: a segment at 2 s, 3 s long, with source
// start 5 s, in a window [3 s, 4 s) keeps source [6 s, 7 s) at output time 1 s. The last field is
// true only for the first clip kept.
std::vector<ffmpeg::ExportJob::Clip> clipsOf(const MutableCompositionTrack& track, ns::Nanos w0, ns::Nanos w1) {
    std::vector<ffmpeg::ExportJob::Clip> clips;
    for (const auto& s : track.segments()) {
        const ns::Nanos at = s.at.nanos();
        const ns::Nanos from = std::max(at, w0);
        const ns::Nanos to = std::min(at + s.sourceRange.duration.nanos(), w1);
        // Segments wholly outside the window give no clip.
        if (to <= from) continue;
        const ns::Nanos sourceStart = s.sourceRange.start.nanos() + (from - at);
        clips.push_back({&s, {sourceStart, sourceStart + (to - from), from - w0, clips.empty()}});
    }
    return clips;
}

// This needs a muxer for the type and needs FFmpeg to answer 1 for every codec, so an empty codec
// set holds in no file type.
bool canHold(const std::string& fileType, const std::set<std::string>& codecs) {
    const auto muxer = muxerForFileType(fileType);
    const AVOutputFormat* format = muxer ? av_guess_format(muxer->c_str(), nullptr, nullptr) : nullptr;
    return format && !codecs.empty() && std::all_of(codecs.begin(), codecs.end(), [&](const std::string& name) {
        const AVCodecDescriptor* codec = avcodec_descriptor_get_by_name(name.c_str());
        return codec && avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL) == 1;
    });
}

}  // namespace

std::vector<std::string> AssetExportSession::compatibleFileTypes() const {
    // What the file will hold: the sources' codings, or what the preset encodes.
    std::set<std::string> codecs;
    for (const auto& track : composition_->tracks()) {
        if (track->segments().empty()) continue;
        const bool video = track->mediaType() == kMediaTypeVideo;
        // Without re-encoding, a track's coding is taken from its first segment only.
        if (!preset_.reencodes()) {
            codecs.insert(track->segments().front().source.codecName);
        } else if (!video || preset_.keepsVideo()) {
            // When re-encoding, sound becomes AAC and video becomes H.264; video tracks add
            // nothing when the preset drops the picture.
            codecs.insert(video ? "h264" : "aac");
        }
    }
    std::vector<std::string> types;
    for (const auto& type : allFileTypes()) {
        // M4A is the only sound file type here.
        const bool sound = type == kFileTypeAppleM4A;
        // The sound-only preset writes an audio file.
        if (preset_.kind == ExportPreset::Kind::AudioOnly && !sound) continue;
        if (canHold(type, codecs)) types.push_back(type);
    }
    return types;
}

bool AssetExportSession::exportFile(std::optional<ns::Error>& error) {
    auto fail = [&](const std::string& why) {
        error = mediaError(kMediaErrorExportFailed, why);
        return false;
    };
    if (!outputURL_ || !outputURL_->isFileURL()) return fail("No output file was given.");
    const auto muxer = outputFileType_ ? muxerForFileType(*outputFileType_) : std::nullopt;
    if (!muxer) return fail("No known output file type was given.");
    if (asset_) {
        if (const auto unreadable = asset_->loadError()) {
            return fail("The source could not be read: " + unreadable->localizedDescription.value_or("unknown error") + ".");
        }
    }
    const auto& tracks = composition_->tracks();
    const bool sound = std::any_of(tracks.begin(), tracks.end(), [](const auto& track) {
        return track->mediaType() == kMediaTypeAudio && !track->segments().empty();
    });
    // A preset that drops the picture needs at least one sound track with segments.
    if (!preset_.keepsVideo() && !sound) return fail("The source has no sound to export.");
    // A cancel that came before the start ends the export before anything is made.
    if (isCancelled()) return false;
    const auto [w0, w1] = windowOf(*composition_, timeRange_);
    std::string why;
    auto output = ffmpeg::ExportOutput::create(outputURL_->path(), *muxer, replacesExistingFile_, &why);
    if (!output) return fail(why);
    ffmpeg::ExportHooks hooks{[this] { return isCancelled(); }, [this](float p) { setProgress(p); },
                              [this](std::shared_ptr<std::atomic<bool>> flag) { stopOnCancel(std::move(flag)); }};
    // The job's length is the window's length, which the progress hook measures against.
    ffmpeg::ExportJob job(*output, preset_, w1 - w0, std::move(hooks));
    for (const auto& track : composition_->tracks()) {
        if (track->mediaType() == kMediaTypeVideo && !preset_.keepsVideo()) continue;
        // A failing step after a cancel returns false with the error left untouched.
        if (!job.addTrack(clipsOf(*track, w0, w1), &why)) return isCancelled() ? false : fail(why);
    }
    if (!job.run(&why)) return isCancelled() ? false : fail(why.empty() ? "The output file could not be written." : why);
    return true;
}

}  // namespace av

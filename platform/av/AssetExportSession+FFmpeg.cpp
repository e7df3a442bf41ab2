/*
 * Exports a composition by remuxing: packets are copied from each piece's source without being
 * decoded. exportFile works out the window, turns each track's segments into Clips, and describes
 * an output stream with the first piece's codec parameters. Each track gets a TrackReader. The
 * loop then peeks every reader, writes the packet that comes earliest in decode order and pops it,
 * until the readers run dry, one fails or a cancel arrives. The output file is removed unless its
 * trailer was written. compatibleFileTypes lists the known file types whose muxers accept the
 * codec of each track's first piece.
 */
#include <algorithm>
#include <filesystem>

#include "platform/av/AssetExportSession.h"
#include "platform/av/FFmpegSupport.h"
#include "platform/av/FileType.h"
#include "platform/av/MediaError.h"

namespace av {

namespace {

constexpr AVRational kNanosBase{1, 1'000'000'000};

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        // pb is still null when the export fails before the file is opened, and muxers flagged
        // AVFMT_NOFILE own no file to close.
        if (c && c->pb && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;

// The part of one piece that falls into the exported window, in nanoseconds.
struct Clip {
    const MutableCompositionTrack::Segment* segment;
    // Bounds within the source's own timeline.
    ns::Nanos sourceStart_ns;
    ns::Nanos sourceEnd_ns;
    // Measured from the start of the window, so the first clip at the window's start gets 0.
    ns::Nanos outputStart_ns;
};

// Reads one composition track's pieces in order and hands out their packets with output times.
class TrackReader {
public:
    TrackReader(std::vector<Clip> clips, AVStream* out) : clips_(std::move(clips)), out_(out) {}

    // The next packet in the output stream's time base, or nothing when the track is done.
    AVPacket* peek(std::string* error);
    // Drops the peeked packet, so the next peek reads a new one.
    void pop() { next_.reset(); }
    AVStream* out() const { return out_; }

private:
    bool openClip(std::string* error);
    bool readOne(std::string* error);

    std::vector<Clip> clips_;
    // Equals clips_.size() once every clip is read.
    std::size_t clipIndex_ = 0;
    AVStream* out_;
    // Null between clips; the next read opens the current clip's source.
    ffmpeg::FormatPtr source_;
    int streamIndex_ = -1;
    // The first kept packet of the current clip anchors the time shift for the whole clip.
    std::int64_t firstPts_ = AV_NOPTS_VALUE;  // in the source's time base
    PacketPtr next_;
};

// Opens the current clip's source and seeks backward to the keyframe at or before the clip's
// start, so the clip's first pictures can be decoded. firstPts_ is reset so the next kept packet
// anchors the shift again.
bool TrackReader::openClip(std::string* error) {
    const Clip& clip = clips_[clipIndex_];
    source_ = ffmpeg::openInput(clip.segment->source.sourceURL, error);
    if (!source_) return false;
    streamIndex_ = clip.segment->source.trackID;
    if (streamIndex_ < 0 || streamIndex_ >= static_cast<int>(source_->nb_streams)) {
        if (error) *error = "the source has no such track";
        return false;
    }
    const AVStream* in = source_->streams[streamIndex_];
    // For example, a start of 2 s in a 1/90000 time base seeks to 180000, and AVSEEK_FLAG_BACKWARD
    // lands on the keyframe at or before it.
    av_seek_frame(source_.get(), streamIndex_, av_rescale_q(clip.sourceStart_ns, kNanosBase, in->time_base), AVSEEK_FLAG_BACKWARD);
    firstPts_ = AV_NOPTS_VALUE;
    return true;
}

// Reads until one packet is kept. The end of the source, or a packet at or after the clip's end,
// closes the source and moves on to the next clip. Returns true with next_ empty when every clip
// is done, and false only when a clip cannot be opened.
bool TrackReader::readOne(std::string* error) {
    PacketPtr packet(av_packet_alloc());
    while (clipIndex_ < clips_.size()) {
        if (!source_ && !openClip(error)) return false;
        const Clip& clip = clips_[clipIndex_];
        const AVStream* in = source_->streams[streamIndex_];
        if (av_read_frame(source_.get(), packet.get()) < 0) {
            source_.reset();
            ++clipIndex_;
            continue;
        }
        // Packets of other streams, and packets without a pts that could be placed, are skipped.
        if (packet->stream_index != streamIndex_ || packet->pts == AV_NOPTS_VALUE) {
            av_packet_unref(packet.get());
            continue;
        }
        const ns::Nanos pts_ns = ffmpeg::toNanos(packet->pts, in->time_base);
        const ns::Nanos length_ns = std::max<ns::Nanos>(ffmpeg::toNanos(packet->duration, in->time_base), 0);
        if (pts_ns >= clip.sourceEnd_ns) {
            source_.reset();
            ++clipIndex_;
            continue;
        }
        // Sound before the start is left out; pictures keep the keyframe they depend on.
        const bool beforeStart = pts_ns + length_ns <= clip.sourceStart_ns;
        if (beforeStart && in->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
            av_packet_unref(packet.get());
            continue;
        }
        if (firstPts_ == AV_NOPTS_VALUE) firstPts_ = packet->pts;
        // Moves firstPts_ onto outputStart. For example, with outputStart 0 and a keyframe kept at
        // 1.9 s (171000 in 1/90000), the shift is -171000: the keyframe lands at 0 and the frame
        // at 2 s lands at 9000.
        const std::int64_t shift = av_rescale_q(clip.outputStart_ns, kNanosBase, in->time_base) - firstPts_;
        packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift;
        // The output stream's time base may have been changed by avformat_write_header, so the
        // packet is rescaled into it.
        av_packet_rescale_ts(packet.get(), in->time_base, out_->time_base);
        packet->stream_index = out_->index;
        // A byte position in the source means nothing in the output.
        packet->pos = -1;
        next_ = std::move(packet);
        return true;
    }
    return true;
}

AVPacket* TrackReader::peek(std::string* error) {
    // Null means either the track is done or reading failed; the caller tells the two apart by the
    // error string.
    if (!next_ && !readOne(error)) return nullptr;
    return next_.get();
}

// The window of the composition's timeline that is written.
std::pair<ns::Nanos, ns::Nanos> windowOf(const MutableComposition& composition, const std::optional<TimeRange>& range) {
    const ns::Nanos end = composition.duration().nanos();
    if (!range || !range->start.isNumeric() || !range->duration.isNumeric()) return {0, end};
    const ns::Nanos start = std::clamp<ns::Nanos>(range->start.nanos(), 0, end);
    return {start, std::clamp<ns::Nanos>(range->end().nanos(), start, end)};
}

// Intersects each segment's place on the timeline with the window. A segment at 4 s with a source
// start of 10 s and 5 s length, in a window [6 s, 12 s), gives a clip of source time 12 s to 15 s
// at output 0.
std::vector<Clip> clipsOf(const MutableCompositionTrack& track, ns::Nanos w0, ns::Nanos w1) {
    std::vector<Clip> clips;
    for (const auto& s : track.segments()) {
        const ns::Nanos at = s.at.nanos();
        const ns::Nanos from = std::max(at, w0);
        const ns::Nanos to = std::min(at + s.sourceRange.duration.nanos(), w1);
        // Segments outside the window, or of zero length, give no clip.
        if (to <= from) continue;
        const ns::Nanos sourceStart = s.sourceRange.start.nanos() + (from - at);
        clips.push_back({&s, sourceStart, sourceStart + (to - from), from - w0});
    }
    return clips;
}

// The coded parameters of a track's first piece.
bool copyParameters(const MutableCompositionTrack& track, AVStream* out, std::string* error) {
    // Needs a track with at least one segment. Every later piece is written into a stream
    // described by this first piece.
    const auto& source = track.segments().front().source;
    ffmpeg::FormatPtr in = ffmpeg::openInput(source.sourceURL, error);
    if (!in) return false;
    if (source.trackID < 0 || source.trackID >= static_cast<int>(in->nb_streams)) {
        if (error) *error = "the source has no such track";
        return false;
    }
    const AVStream* stream = in->streams[source.trackID];
    if (avcodec_parameters_copy(out->codecpar, stream->codecpar) < 0) return false;
    out->codecpar->codec_tag = 0;  // the output container picks its own tag
    // The output stream starts in the source's time base; the readers rescale to whatever it holds
    // once the header is written.
    out->time_base = stream->time_base;
    return true;
}

// Decode order is what the muxer interleaves by; pts stands in when a packet has no dts.
std::int64_t decodeOrder(const AVPacket* p) { return p->dts != AV_NOPTS_VALUE ? p->dts : p->pts; }

bool canHold(const AVOutputFormat* format, const std::vector<AVCodecID>& codecs) {
    // An empty codec list counts as unholdable, so a composition with no tracks lists no types.
    return !codecs.empty() && std::all_of(codecs.begin(), codecs.end(), [&](AVCodecID id) {
        return avformat_query_codec(format, id, FF_COMPLIANCE_NORMAL) == 1;
    });
}

}  // namespace

std::vector<std::string> AssetExportSession::compatibleFileTypes() const {
    std::vector<AVCodecID> codecs;
    for (const auto& track : composition_->tracks()) {
        if (track->segments().empty()) continue;
        const auto& source = track->segments().front().source;
        ffmpeg::FormatPtr in = ffmpeg::openInput(source.sourceURL, nullptr);
        // A source that cannot be opened, or that lacks the track, makes no type compatible.
        if (!in || source.trackID >= static_cast<int>(in->nb_streams)) return {};
        codecs.push_back(in->streams[source.trackID]->codecpar->codec_id);
    }
    std::vector<std::string> types;
    for (const auto& type : allFileTypes()) {
        const AVOutputFormat* format = av_guess_format(muxerForFileType(type)->c_str(), nullptr, nullptr);
        if (format && canHold(format, codecs)) types.push_back(type);
    }
    return types;
}

// Returns true only when the trailer was written. On failure error is set; on a cancel it is left
// as it was and false is returned.
bool AssetExportSession::exportFile(std::optional<ns::Error>& error) {
    auto fail = [&](const std::string& why) {
        error = mediaError(kMediaErrorExportFailed, why);
        return false;
    };
    if (!outputURL_ || !outputURL_->isFileURL()) return fail("No output file was given.");
    const auto muxer = outputFileType_ ? muxerForFileType(*outputFileType_) : std::nullopt;
    if (!muxer) return fail("No known output file type was given.");
    const std::string path = outputURL_->path();
    std::error_code ec;
    // Never written over: the caller clears the way first.
    if (std::filesystem::exists(path, ec)) return fail("The output file already exists.");

    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, muxer->c_str(), path.c_str()) < 0 || !raw) {
        return fail("The output file type cannot be written.");
    }
    OutputPtr out(raw);
    const auto [w0, w1] = windowOf(*composition_, timeRange_);
    std::vector<TrackReader> readers;
    std::string why;
    for (const auto& track : composition_->tracks()) {
        auto clips = clipsOf(*track, w0, w1);
        if (clips.empty()) continue;
        AVStream* stream = avformat_new_stream(out.get(), nullptr);
        if (!stream || !copyParameters(*track, stream, &why)) return fail(why.empty() ? "A track cannot be read." : why);
        // Checked per stream before anything is written, so a codec the container refuses fails
        // before the file exists.
        if (avformat_query_codec(out->oformat, stream->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
            return fail("The output file type cannot hold the media's streams.");
        }
        readers.emplace_back(std::move(clips), stream);
    }
    if (readers.empty()) return fail("Nothing to export in the time range.");
    // The file is created only after every stream is described, so the earlier failures leave
    // nothing on disk.
    if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return fail("The output file cannot be created.");
    if (avformat_write_header(out.get(), nullptr) < 0) {
        // The output is closed before the file is removed.
        out.reset();
        std::filesystem::remove(path, ec);
        return fail("The output file cannot be started.");
    }
    // The floor keeps an empty window from dividing by zero; progress is then clamped to 1.
    const double window_s = std::max(ns::toSeconds(w1 - w0), 1e-9);
    bool ok = true;
    while (!cancelled_.load()) {
        // Packets go out in time order across the tracks, so the muxer interleaves cheaply.
        TrackReader* earliest = nullptr;
        AVPacket* packet = nullptr;
        for (auto& reader : readers) {
            AVPacket* p = reader.peek(&why);
            if (!p) {
                // An empty error string means this reader is simply done. A set string means a
                // read failed, and the loop stops after this round.
                if (!why.empty()) ok = false;
                continue;
            }
            // av_compare_ts compares across time bases; on a tie the reader found first is kept.
            if (!packet || av_compare_ts(decodeOrder(p), reader.out()->time_base, decodeOrder(packet),
                                         earliest->out()->time_base) < 0) {
                earliest = &reader;
                packet = p;
            }
        }
        // Stops once every reader is done or one has failed.
        if (!earliest || !ok) break;
        const double at_s = ns::toSeconds(ffmpeg::toNanos(packet->pts, earliest->out()->time_base));
        // Output times count from the window's start: a packet at 2.5 s in a 10 s window gives
        // 0.25.
        progress_.store(static_cast<float>(std::clamp(at_s / window_s, 0.0, 1.0)));
        // The muxer takes over the packet's data and leaves it blank; pop() then frees the packet
        // itself.
        if (av_interleaved_write_frame(out.get(), packet) < 0) ok = false;
        earliest->pop();
        if (!ok) break;
    }
    // The trailer is skipped after a cancel or a failure, which also sends the file to removal.
    const bool finished = ok && !cancelled_.load() && av_write_trailer(out.get()) == 0;
    out.reset();
    if (!finished) {
        // A half-written file would look usable; it goes.
        std::filesystem::remove(path, ec);
        // A cancel is not reported as an error here; the caller reports it.
        return cancelled_.load() ? false : fail(why.empty() ? "The output file could not be written." : why);
    }
    return true;
}

}  // namespace av

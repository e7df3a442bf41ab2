#include "platform/av/export/FFmpegExportReader.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavutil/opt.h>
}

#include "platform/av/ffmpeg/FFmpegInput.h"

namespace av::ffmpeg {

namespace {

// Reading starts this much before the cut, so sound has a packet to prime its decoder and the
// seek lands at or before the keyframe a picture needs also in containers that seek roughly.
constexpr ns::Nanos kLead_ns = 500'000'000;

ExportReader::Step failWith(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return ExportReader::Step::Failed;
}

// Containers with an index of keyframes (or, for HLS, segments that start with one) land a
// backward seek before the keyframe a picture needs; others (MPEG-TS) may land after it, so
// they are read from their start.
bool seeksByIndex(const AVInputFormat& format) {
    const std::string name = format.name;
    return name.find("mov") != std::string::npos || name.find("matroska") != std::string::npos || name == "hls";
}

bool knowsItsLength(const AVStream& stream) { return stream.duration != AV_NOPTS_VALUE && stream.duration > 0; }

// The end, in asset time, that a container states for itself where its streams state none
// (Matroska's segment length); -1 where it states none to hold the data to. A length estimated
// from the bit rate or the last timestamps (MPEG-TS) states nothing, and neither does an HLS
// playlist, whose segment lengths are nominal.
ns::Nanos statedEnd(const Source& source) {
    const AVFormatContext& format = *source.format;
    const bool streamsKnow = std::all_of(format.streams, format.streams + format.nb_streams,
                                         [](const AVStream* s) { return knowsItsLength(*s); });
    if (streamsKnow || format.duration == AV_NOPTS_VALUE || format.duration <= 0 ||
        format.duration_estimation_method != AVFMT_DURATION_FROM_STREAM || std::string(format.iformat->name) == "hls") {
        return -1;
    }
    const std::int64_t start = format.start_time == AV_NOPTS_VALUE ? 0 : format.start_time;
    return toNanos(start + format.duration, AVRational{1, AV_TIME_BASE}) - source.origin_ns;
}

// An MPEG-TS file is a run of 188-byte packets: one that ends inside a packet was cut off. Where
// a cut falls between packets the container states nothing that tells. (Packets with a prefix or
// parity bytes, as on discs, are left alone.)
bool endsInsidePacket(const AVFormatContext& format, std::int64_t packetPosition) {
    constexpr std::int64_t kPacketBytes = 188;
    if (std::string(format.iformat->name) != "mpegts" || !format.pb || packetPosition < 0) return false;
    std::int64_t packetSize = 0;
    if (av_opt_get_int(format.priv_data, "ts_packetsize", 0, &packetSize) < 0 || packetSize != kPacketBytes) return false;
    const std::int64_t size = avio_size(format.pb);
    return size > packetPosition && (size - packetPosition) % kPacketBytes != 0;
}

std::string secondsText(ns::Nanos n) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ns::toSeconds(std::max<ns::Nanos>(n, 0)));
    return text;
}

// Whether the format reads its media through its own input; HLS reads only its playlist there.
bool readsMediaThroughItsInput(const AVFormatContext& format) { return std::string(format.iformat->name) != "hls"; }

}  // namespace

void ExportReader::subscribe(int streamIndex, ExportTrack& track, const ClipCut& cut) {
    const bool video = source_->format->streams[streamIndex]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    feeds_.push_back({streamIndex, &track, cut, video});
}

bool ExportReader::begin(std::string* error) {
    AVFormatContext* format = source_->format.get();
    statedEnd_ns_ = statedEnd(*source_);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const bool wanted = std::any_of(feeds_.begin(), feeds_.end(), [&](const Feed& f) { return f.streamIndex == static_cast<int>(i); });
        // Streams nobody takes are skipped unread where the container allows. Against a length
        // only the container states, every stream counts (one may end before another), and
        // such containers interleave them anyway.
        format->streams[i]->discard = wanted || statedEnd_ns_ >= 0 ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    ns::Nanos from = feeds_.empty() ? 0 : feeds_.front().cut.sourceStart_ns;
    for (const auto& feed : feeds_) from = std::min(from, feed.cut.sourceStart_ns);
    const ns::Nanos target = from - kLead_ns;
    if (target > 0 && seeksByIndex(*format->iformat)) {
        // A failed seek reads from where the source stands; the cut still holds, only later.
        av_seek_frame(format, -1, av_rescale(target + source_->origin_ns, AV_TIME_BASE, 1'000'000'000), AVSEEK_FLAG_BACKWARD);
    }
    for (auto& feed : feeds_) {
        if (!feed.track->beginClip(*source_, *format->streams[feed.streamIndex], feed.cut, error)) return false;
    }
    const auto taken = [&](bool video) {
        const auto feed = std::find_if(feeds_.begin(), feeds_.end(), [&](const Feed& f) { return f.video == video; });
        return feed == feeds_.end() ? -1 : feed->streamIndex;
    };
    holes_.watch(*format, taken(true), taken(false));
    return true;
}

bool ExportReader::feeds(const ExportTrack& track) const {
    return std::any_of(feeds_.begin(), feeds_.end(), [&](const Feed& f) { return f.track == &track; });
}

bool ExportReader::allDone() const {
    return std::all_of(feeds_.begin(), feeds_.end(), [](const Feed& f) { return f.done; });
}

ExportReader::Step ExportReader::step(std::string* error) {
    if (!begun_) {
        begun_ = true;
        if (!begin(error)) return Step::Failed;
    }
    if (allDone()) return Step::Done;
    AVFormatContext* format = source_->format.get();
    const int rc = readPacket(format, packet_.get());
    // A demuxer meeting a failed read often says only that the data is invalid: the read's
    // own error (a time-out, a reset) says what went wrong.
    const int ioError = format->pb && format->pb->error < 0 ? format->pb->error : 0;
    if (rc < 0) {
        // A limit or a certificate that stopped the input says so itself, also where the demuxer
        // took it for the end.
        const std::string refusal = inputRefusal(format);
        if (rc == AVERROR_EOF && !ioError && refusal.empty()) return endOfInput(error);
        return failWith(error,
                        "The source could not be read: " + (refusal.empty() ? errorText(ioError ? ioError : rc) : refusal) + ".");
    }
    note(*packet_);
    if (!holes_.continues(*format, *packet_)) {
        av_packet_unref(packet_.get());
        const ns::Nanos before = holes_.reached_ns() - source_->origin_ns;
        return failWith(error, "The source has a hole: data after " + secondsText(before) + " s is missing.");
    }
    const auto feed = std::find_if(feeds_.begin(), feeds_.end(), [&](const Feed& f) { return f.streamIndex == packet_->stream_index; });
    Step step = Step::More;
    if (feed != feeds_.end() && !feed->done) step = deliver(*feed, *packet_, error);
    av_packet_unref(packet_.get());
    return step;
}

void ExportReader::note(const AVPacket& packet) {
    if (packetPosition_ < 0 && packet.pos >= 0) packetPosition_ = packet.pos;
    if (packet.pts == AV_NOPTS_VALUE) return;
    const AVRational tb = source_->format->streams[packet.stream_index]->time_base;
    const std::int64_t length = std::max<std::int64_t>(packet.duration, 0);
    readEnd_ns_ = std::max(readEnd_ns_, assetNanos(*source_, packet.pts + length, tb));
    readLongest_ns_ = std::max(readLongest_ns_, toNanos(length, tb));
}

ExportReader::Step ExportReader::deliver(Feed& feed, AVPacket& packet, std::string* error) {
    if (packet.flags & AV_PKT_FLAG_CORRUPT) {
        // A packet cut short by a failed read says more by the read's error.
        const AVIOContext* io = source_->format->pb;
        if (io && io->error < 0) return failWith(error, "The source could not be read: " + errorText(io->error) + ".");
        // One cut short by the end of the input: the file was cut off.
        if (io && io->eof_reached && readsMediaThroughItsInput(*source_->format)) {
            return failWith(error, "The source ended before the end of its media.");
        }
        return failWith(error, "The source holds damaged media.");
    }
    const AVStream* stream = source_->format->streams[feed.streamIndex];
    const AVRational tb = stream->time_base;
    if (packet.pts != AV_NOPTS_VALUE) {
        const std::int64_t length = std::max<std::int64_t>(packet.duration, 0);
        feed.reached_ns = std::max(feed.reached_ns, assetNanos(*source_, packet.pts + length, tb));
        feed.longest_ns = std::max(feed.longest_ns, toNanos(length, tb));
    }
    // A picture decoded at or after the end is shown after it, and so is every one after it.
    const std::int64_t decodedAt = packet.dts != AV_NOPTS_VALUE ? packet.dts : feed.video ? AV_NOPTS_VALUE : packet.pts;
    if (decodedAt != AV_NOPTS_VALUE) {
        const ns::Nanos at = assetNanos(*source_, decodedAt, tb);
        if (at >= feed.cut.sourceEnd_ns) {
            feed.done = true;
            if (!feed.track->endClip(error)) return Step::Failed;
            return allDone() ? Step::Done : Step::More;
        }
        position_ns_ = std::max(position_ns_, feed.cut.toOutput(at));
    }
    return feed.track->push(packet, error) ? Step::More : Step::Failed;
}

bool ExportReader::endedEarly(const Feed& feed) const {
    if (feed.reached_ns < 0) return true;
    // A stream that knows its own length must reach it; one whose length only the container
    // states must reach that, with the other streams; one of which nothing states a length ends
    // where its data ends.
    if (knowsItsLength(*source_->format->streams[feed.streamIndex])) {
        return feed.reached_ns < feed.cut.sourceEnd_ns - (feed.longest_ns + 1'000'000);
    }
    if (statedEnd_ns_ < 0) return false;
    return readEnd_ns_ < std::min(feed.cut.sourceEnd_ns, statedEnd_ns_) - (readLongest_ns_ + 1'000'000);
}

ExportReader::Step ExportReader::endOfInput(std::string* error) {
    const bool cut = endsInsidePacket(*source_->format, packetPosition_);
    for (auto& feed : feeds_) {
        if (feed.done) continue;
        if (cut || endedEarly(feed)) return failWith(error, "The source ended before the end of its media.");
        feed.done = true;
        if (!feed.track->endClip(error)) return Step::Failed;
    }
    return Step::Done;
}

}  // namespace av::ffmpeg

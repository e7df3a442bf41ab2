#include "platform/av/FFmpegExportReader.h"

#include <algorithm>

#include "platform/av/FFmpegInput.h"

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

}  // namespace

void ExportReader::subscribe(int streamIndex, ExportTrack& track) {
    const bool video = source_->format->streams[streamIndex]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    feeds_.push_back({streamIndex, &track, video});
}

bool ExportReader::begin(std::string* error) {
    AVFormatContext* format = source_->format.get();
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const bool wanted = std::any_of(feeds_.begin(), feeds_.end(), [&](const Feed& f) { return f.streamIndex == static_cast<int>(i); });
        // Streams nobody takes are skipped unread where the container allows.
        format->streams[i]->discard = wanted ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const ns::Nanos target = cut_.sourceStart_ns - kLead_ns;
    if (target > 0 && seeksByIndex(*format->iformat)) {
        // A failed seek reads from where the source stands; the cut still holds, only later.
        av_seek_frame(format, -1, av_rescale(target + source_->origin_ns, AV_TIME_BASE, 1'000'000'000), AVSEEK_FLAG_BACKWARD);
    }
    for (auto& feed : feeds_) {
        if (!feed.track->beginClip(*source_, *format->streams[feed.streamIndex], cut_, error)) return false;
    }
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
    if (rc == AVERROR_EOF && !(format->pb && format->pb->error < 0)) return endOfInput(error);
    if (rc < 0) {
        const int code = rc == AVERROR_EOF ? format->pb->error : rc;
        return failWith(error, "The source could not be read: " + errorText(code) + ".");
    }
    const auto feed = std::find_if(feeds_.begin(), feeds_.end(), [&](const Feed& f) { return f.streamIndex == packet_->stream_index; });
    Step step = Step::More;
    if (feed != feeds_.end() && !feed->done) step = deliver(*feed, *packet_, error);
    av_packet_unref(packet_.get());
    return step;
}

ExportReader::Step ExportReader::deliver(Feed& feed, AVPacket& packet, std::string* error) {
    if (packet.flags & AV_PKT_FLAG_CORRUPT) {
        // A packet cut short by a failed read says more by the read's error.
        const AVIOContext* io = source_->format->pb;
        if (io && io->error < 0) return failWith(error, "The source could not be read: " + errorText(io->error) + ".");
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
        if (at >= cut_.sourceEnd_ns) {
            feed.done = true;
            if (!feed.track->endClip(error)) return Step::Failed;
            return allDone() ? Step::Done : Step::More;
        }
        position_ns_ = std::max(position_ns_, cut_.toOutput(at));
    }
    return feed.track->push(packet, error) ? Step::More : Step::Failed;
}

ExportReader::Step ExportReader::endOfInput(std::string* error) {
    for (auto& feed : feeds_) {
        if (feed.done) continue;
        const AVStream* stream = source_->format->streams[feed.streamIndex];
        // A stream that knows its own length must reach it; one whose length only the container
        // gives ends where its data ends.
        const bool knowsLength = stream->duration != AV_NOPTS_VALUE && stream->duration > 0;
        const ns::Nanos slack_ns = feed.longest_ns + 1'000'000;
        if (feed.reached_ns < 0 || (knowsLength && feed.reached_ns < cut_.sourceEnd_ns - slack_ns)) {
            return failWith(error, "The source ended before the end of its media.");
        }
        feed.done = true;
        if (!feed.track->endClip(error)) return Step::Failed;
    }
    return Step::Done;
}

}  // namespace av::ffmpeg

#include "platform/av/export/FFmpegPassthroughTrack.h"

#include "platform/av/export/FFmpegExportOutput.h"

namespace av::ffmpeg {

namespace {

PacketPtr clone(const AVPacket& packet) { return PacketPtr(av_packet_clone(&packet)); }

}  // namespace

PassthroughTrack::PassthroughTrack(ExportOutput& output, AVStream* out, const AVStream& first)
    : output_(output), out_(out), video_(first.codecpar->codec_type == AVMEDIA_TYPE_VIDEO),
      editLists_(output.hasEditLists()) {
    avcodec_parameters_copy(out->codecpar, first.codecpar);
    out->codecpar->codec_tag = 0;  // the output container picks its own tag
    out->time_base = first.time_base;
    // A phone's portrait clip is stored turned; the matrix that turns it back goes along.
    std::size_t size = 0;
    if (const std::uint8_t* matrix = av_stream_get_side_data(&first, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
        if (std::uint8_t* copy = av_stream_new_side_data(out, AV_PKT_DATA_DISPLAYMATRIX, size)) std::copy(matrix, matrix + size, copy);
    }
}

ns::Nanos PassthroughTrack::nanos(std::int64_t ts) const { return assetNanos(*source_, ts, inBase_); }

bool PassthroughTrack::beginClip(const Source& source, const AVStream& stream, const ClipCut& cut, std::string*) {
    source_ = &source;
    inBase_ = stream.time_base;
    cut_ = cut;
    shift_ = streamTime(source, cut.sourceStart_ns - cut.outputStart_ns, inBase_);
    streaming_ = false;
    group_.clear();
    afterEnd_.clear();
    primer_.reset();
    return true;
}

bool PassthroughTrack::push(AVPacket& packet, std::string* error) {
    if (packet.pts == AV_NOPTS_VALUE) return true;
    return video_ ? pushPicture(packet, error) : pushSound(packet, error);
}

bool PassthroughTrack::pushPicture(AVPacket& packet, std::string* error) {
    if (streaming_) return emitPicture(clone(packet), error);
    const bool key = packet.flags & AV_PKT_FLAG_KEY;
    const ns::Nanos at = nanos(packet.pts);
    // A later clip must not reach back over the one before it: it starts at a keyframe inside it.
    const bool mayLead = cut_.first && editLists_;
    if (key && at <= cut_.sourceStart_ns && !mayLead) return true;
    if (key) {
        if (at > cut_.sourceStart_ns && !group_.empty()) {
            streaming_ = true;
            if (!flushKept(group_, error)) return false;
            return emitPicture(clone(packet), error);
        }
        group_.clear();
    }
    if (!key && group_.empty()) return true;  // nothing to decode it from
    group_.push_back(clone(packet));
    // Once pictures are decoded past the start, no later keyframe can be shown at it.
    const ns::Nanos decodedAt = packet.dts == AV_NOPTS_VALUE ? at : nanos(packet.dts);
    if (decodedAt > cut_.sourceStart_ns) {
        streaming_ = true;
        return flushKept(group_, error);
    }
    return true;
}

bool PassthroughTrack::emitPicture(PacketPtr packet, std::string* error) {
    if (!packet) return exportFailure(error, "out of memory");
    if (nanos(packet->pts) >= cut_.sourceEnd_ns) {
        afterEnd_.push_back(std::move(packet));
        return true;
    }
    // A picture shown before the end may be decoded from ones shown after it.
    return flushKept(afterEnd_, error) && write(*packet, error);
}

bool PassthroughTrack::flushKept(std::deque<PacketPtr>& kept, std::string* error) {
    while (!kept.empty()) {
        PacketPtr packet = std::move(kept.front());
        kept.pop_front();
        if (&kept == &group_) {
            if (!emitPicture(std::move(packet), error)) return false;
        } else if (!write(*packet, error)) {
            return false;
        }
    }
    return true;
}

bool PassthroughTrack::pushSound(AVPacket& packet, std::string* error) {
    const ns::Nanos at = nanos(packet.pts);
    const ns::Nanos end = nanos(packet.pts + packet.duration);
    if (at >= cut_.sourceEnd_ns) return true;
    if (end <= cut_.sourceStart_ns) {
        // The decoder needs the packet before the first sound to shape that sound correctly.
        if (cut_.first && editLists_) primer_ = clone(packet);
        return true;
    }
    if (primer_) {
        PacketPtr primer = std::move(primer_);
        if (!write(*primer, error)) return false;
    }
    return write(packet, error);
}

bool PassthroughTrack::endClip(std::string* error) {
    // A stream that ends within the first group still shows it.
    if (!streaming_ && !group_.empty()) {
        streaming_ = true;
        if (!flushKept(group_, error)) return false;
    }
    afterEnd_.clear();
    primer_.reset();
    return true;
}

bool PassthroughTrack::write(AVPacket& packet, std::string* error) {
    PacketPtr copy(av_packet_clone(&packet));
    if (!copy) return exportFailure(error, "out of memory");
    copy->pts -= shift_;
    if (copy->dts != AV_NOPTS_VALUE) copy->dts -= shift_;
    av_packet_rescale_ts(copy.get(), inBase_, out_->time_base);
    copy->stream_index = out_->index;
    copy->pos = -1;
    return output_.write(copy.get(), error);
}

}  // namespace av::ffmpeg

#pragma once

#include <deque>
#include <memory>

#include "platform/av/export/FFmpegExportTrack.h"

namespace av::ffmpeg {

// Carries coded packets over unchanged. Pictures start at the keyframe at or before the clip's
// start and sound one packet before it, both at negative times that the edit list hides, so the
// file shows exactly from the start with picture and sound in step. At the end every picture
// shown before it is kept together with the later ones it is decoded from; the edit list ends
// the showing.
class PassthroughTrack : public ExportTrack {
public:
    // The output stream takes the coding, the time base and the turn of the first clip's stream.
    PassthroughTrack(ExportOutput& output, AVStream* out, const AVStream& first);

    bool beginClip(const Source& source, const AVStream& stream, const ClipCut& cut, std::string* error) override;
    bool push(AVPacket& packet, std::string* error) override;
    bool endClip(std::string* error) override;
    bool finish(std::string*) override { return true; }

private:
    bool pushPicture(AVPacket& packet, std::string* error);
    bool pushSound(AVPacket& packet, std::string* error);
    // Writes a picture before the end, or keeps one after it until a picture before the end follows.
    bool emitPicture(PacketPtr packet, std::string* error);
    bool flushKept(std::deque<PacketPtr>& kept, std::string* error);
    bool write(AVPacket& packet, std::string* error);
    ns::Nanos nanos(std::int64_t ts) const;

    ExportOutput& output_;
    AVStream* out_;
    bool video_;
    bool editLists_;
    const Source* source_ = nullptr;
    AVRational inBase_{1, 1};
    ClipCut cut_;
    std::int64_t shift_ = 0;            // from the source stream's times to the output's, in its time base
    bool streaming_ = false;            // pictures: the first keyframe is settled
    std::deque<PacketPtr> group_;       // pictures: from the latest keyframe at or before the start
    std::deque<PacketPtr> afterEnd_;    // pictures: shown after the end, written only if needed
    PacketPtr primer_;                  // sound: the packet before the start
};

}  // namespace av::ffmpeg

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/av/FFmpegExportTrack.h"

namespace av::ffmpeg {

// Reads one source for the clips of one or more output tracks that cut it the same way (the
// picture and sound of one asset share one reader, so the source is read once). Tells a clean
// end from a broken one: a read error, a damaged packet, or an end of input before the stream's
// known end (a truncated file, a cut connection) fails.
class ExportReader {
public:
    ExportReader(std::shared_ptr<Source> source, std::string address, const ClipCut& cut)
        : source_(std::move(source)), address_(std::move(address)), cut_(cut) {}

    const Source& source() const { return *source_; }
    const std::string& address() const { return address_; }
    bool begun() const { return begun_; }
    const ClipCut& cut() const { return cut_; }
    // Feeds the stream's packets of the cut to the track; before the first step.
    void subscribe(int streamIndex, ExportTrack& track);
    // Whether the reader feeds the track.
    bool feeds(const ExportTrack& track) const;

    enum class Step { More, Done, Failed };
    // Reads and hands on one packet.
    Step step(std::string* error);
    // The output time the reader has reached, to keep several readers in step.
    ns::Nanos position_ns() const { return position_ns_; }

private:
    struct Feed {
        int streamIndex;
        ExportTrack* track;
        bool video;
        bool done = false;
        ns::Nanos reached_ns = -1;  // the latest end of a packet read
        ns::Nanos longest_ns = 0;   // the longest packet read
    };

    bool begin(std::string* error);
    Step deliver(Feed& feed, AVPacket& packet, std::string* error);
    Step endOfInput(std::string* error);
    bool allDone() const;

    std::shared_ptr<Source> source_;
    std::string address_;
    ClipCut cut_;
    std::vector<Feed> feeds_;
    bool begun_ = false;
    ns::Nanos position_ns_ = 0;
    PacketPtr packet_{av_packet_alloc()};
};

}  // namespace av::ffmpeg

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/av/export/FFmpegExportTrack.h"
#include "platform/av/ffmpeg/FFmpegHoleWatch.h"

namespace av::ffmpeg {

// Reads one source for the clips of one or more output tracks that take it into the output
// alike, each its own stretch (the picture and sound of one asset share one reader although
// their streams start at different times, so the source is opened and read once). Tells a
// clean end from a broken one: a read error, a damaged packet, an end of input before the end
// the streams or the container state (a truncated file, a cut connection), or data missing from
// the middle (a playlist's segment that broke off or was skipped) fails.
class ExportReader {
public:
    ExportReader(std::shared_ptr<Source> source, std::string address, const ClipCut& cut)
        : source_(std::move(source)), address_(std::move(address)), shift_ns_(cut.shift_ns()), first_(cut.first) {}

    const Source& source() const { return *source_; }
    const std::string& address() const { return address_; }
    bool begun() const { return begun_; }
    // Whether the cut places its stretch of the source into the output as this reader's do.
    bool takesAlike(const ClipCut& cut) const { return cut.shift_ns() == shift_ns_ && cut.first == first_; }
    // Feeds the stream's packets of the cut to the track; before the first step.
    void subscribe(int streamIndex, ExportTrack& track, const ClipCut& cut);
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
        ClipCut cut;
        bool video;
        bool done = false;
        ns::Nanos reached_ns = -1;  // the latest end of a packet read
        ns::Nanos longest_ns = 0;   // the longest packet read
    };

    bool begin(std::string* error);
    void note(const AVPacket& packet);
    Step deliver(Feed& feed, AVPacket& packet, std::string* error);
    Step endOfInput(std::string* error);
    bool endedEarly(const Feed& feed) const;
    bool allDone() const;

    std::shared_ptr<Source> source_;
    std::string address_;
    ns::Nanos shift_ns_;
    bool first_;
    std::vector<Feed> feeds_;
    bool begun_ = false;
    ns::Nanos position_ns_ = 0;
    // What the container states about its end: its length when its streams give none (-1 when
    // it states none to trust), and for MPEG-TS where its packets start.
    ns::Nanos statedEnd_ns_ = -1;
    ns::Nanos readEnd_ns_ = -1;  // the latest end of a packet of any stream
    ns::Nanos readLongest_ns_ = 0;
    std::int64_t packetPosition_ = -1;
    HoleWatch holes_;
    PacketPtr packet_{av_packet_alloc()};
};

}  // namespace av::ffmpeg

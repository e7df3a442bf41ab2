#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/av/FFmpegSupport.h"

namespace av::ffmpeg {

// The file an export writes. It is created new: never through a symbolic link and never over
// anything already at the path, so a link planted at the destination cannot redirect the
// write. Unless finished, it is removed again, so a half-written file never looks usable.
class ExportOutput {
public:
    // Null, with *error filled, when the file cannot be made or the muxer is unknown.
    static std::unique_ptr<ExportOutput> create(const std::string& path, const std::string& muxer, std::string* error);
    ~ExportOutput();
    ExportOutput(const ExportOutput&) = delete;
    ExportOutput& operator=(const ExportOutput&) = delete;

    AVFormatContext* context() const { return context_; }
    // QuickTime-family files carry edit lists: a track may start before its first shown time
    // and stop showing before its last sample ends.
    bool hasEditLists() const;

    bool writeHeader(std::string* error);
    bool write(AVPacket* packet, std::string* error);
    // Writes the index, shortens each stream (by index) to its length where the file allows,
    // and keeps the file.
    bool finish(const std::map<int, ns::Nanos>& lengths_ns, std::string* error);

private:
    ExportOutput(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    static int writePacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    std::string path_;
    int fd_;
    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
    bool kept_ = false;
};

}  // namespace av::ffmpeg

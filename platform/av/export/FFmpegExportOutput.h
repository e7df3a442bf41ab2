#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>

#include "platform/av/ffmpeg/FFmpegSupport.h"

namespace av::ffmpeg {

// The file an export writes. It is written under a hidden temporary name in the destination's
// folder and renamed to the path only once finished, so the path never holds a half-written
// file and two exports to one path never mix: the one that finishes last leaves its file whole
// (when it may replace; otherwise it fails, leaving the other's). The folder is held from the
// start and must still be the one at its path at the end, so an export into a folder that was
// removed, moved or replaced meanwhile fails instead of reporting a file that is not there.
// Nothing is written through a symbolic link; an unfinished file is removed again.
class ExportOutput {
public:
    // Null, with *error filled, when the file cannot be made or the muxer is unknown. Without
    // replace, something already at the path fails the export, at the start and at the end.
    static std::unique_ptr<ExportOutput> create(const std::string& path, const std::string& muxer, bool replace,
                                                std::string* error);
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
    // and puts the file in place at the path.
    bool finish(const std::map<int, ns::Nanos>& lengths_ns, std::string* error);

private:
    ExportOutput(std::string folder, std::string name, bool replace) : folder_(std::move(folder)), name_(std::move(name)), replace_(replace) {}
    bool makeTemporary(std::string* error);
    bool putInPlace(std::string* error);
    static int writePacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    std::string folder_;
    std::string name_;  // in the folder
    bool replace_;
    int folderFd_ = -1;
    dev_t folderDevice_ = 0;
    ino_t folderInode_ = 0;
    std::string temporary_;  // the name written under, in the folder
    int fd_ = -1;
    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
    bool kept_ = false;
};

}  // namespace av::ffmpeg

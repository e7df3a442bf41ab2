/*
 * Writes a muxed export into a file it creates itself, sending FFmpeg's output through its own
 * write and seek callbacks on that descriptor. create opens the path exclusively and sets up the
 * muxer; writeHeader, write and finish must then be called in that order. finish writes the
 * trailer, checks for write errors and, for the movie family of types, shortens each track's edit
 * list in the written index. Only then is the file kept; otherwise the destructor removes it.
 */
#include "platform/av/FFmpegExportOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/av/FFmpegExportTrack.h"
#include "platform/av/MovieEditLists.h"

namespace av::ffmpeg {

namespace {

constexpr int kBufferBytes = 64 * 1024;

}  // namespace

std::unique_ptr<ExportOutput> ExportOutput::create(const std::string& path, const std::string& muxer, std::string* error) {
    // Read back as well: the index is finished in place.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int code = errno;
        exportFailure(error, code == EEXIST ? "The output file already exists." : "The output file cannot be created: " + std::string(std::strerror(code)));
        return nullptr;
    }
    std::unique_ptr<ExportOutput> output(new ExportOutput(path, fd));
    if (avformat_alloc_output_context2(&output->context_, nullptr, muxer.c_str(), path.c_str()) < 0 || !output->context_) {
        exportFailure(error, "The output file type cannot be written.");
        // Returning here destroys output, whose destructor closes and removes the file just made.
        return nullptr;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    // The IO context is write-only with no read callback. If its allocation fails, the buffer is
    // freed here, since no context owns it yet.
    output->io_ = buffer ? avio_alloc_context(buffer, kBufferBytes, 1, output.get(), nullptr, &writePacket, &seek) : nullptr;
    if (!output->io_) {
        av_free(buffer);
        exportFailure(error, "out of memory");
        return nullptr;
    }
    output->context_->pb = output->io_;
    // With custom IO, freeing the format context leaves pb for this class to free.
    output->context_->flags |= AVFMT_FLAG_CUSTOM_IO;
    return output;
}

ExportOutput::~ExportOutput() {
    avformat_free_context(context_);
    // The buffer is freed through io_, because the IO context may hold a different buffer than the
    // one allocated.
    if (io_) av_freep(&io_->buffer);
    avio_context_free(&io_);
    if (!kept_) {
        // Only the file this export made goes, not whatever may have been put at the path since.
        struct stat mine {}, there {};
        // The same device and inode mean the path still names this descriptor's file.
        if (::fstat(fd_, &mine) == 0 && ::lstat(path_.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
            mine.st_ino == there.st_ino) {
            ::unlink(path_.c_str());
        }
    }
    ::close(fd_);
}

bool ExportOutput::hasEditLists() const {
    const std::string name = context_->oformat->name;
    return name == "mov" || name == "mp4" || name == "ipod" || name == "3gp" || name == "3g2";
}

int ExportOutput::writePacket(void* opaque, std::uint8_t* buffer, int size) {
    const int fd = static_cast<ExportOutput*>(opaque)->fd_;
    int done = 0;
    // Loops over partial writes and retries on EINTR; a write that writes nothing counts as EIO.
    while (done < size) {
        const ssize_t n = ::write(fd, buffer + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
        done += static_cast<int>(n);
    }
    return size;
}

std::int64_t ExportOutput::seek(void* opaque, std::int64_t offset, int whence) {
    const int fd = static_cast<ExportOutput*>(opaque)->fd_;
    // AVSEEK_SIZE asks for the file's size rather than a move.
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is masked off, leaving only SEEK_SET, SEEK_CUR or SEEK_END for lseek.
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

bool ExportOutput::writeHeader(std::string* error) {
    const int rc = avformat_write_header(context_, nullptr);
    return rc >= 0 || exportFailure(error, "The output file cannot be started: " + errorText(rc));
}

bool ExportOutput::write(AVPacket* packet, std::string* error) {
    const int rc = av_interleaved_write_frame(context_, packet);
    return rc >= 0 || exportFailure(error, "The output file could not be written: " + errorText(rc));
}

bool ExportOutput::finish(const std::map<int, ns::Nanos>& lengths_ns, std::string* error) {
    int rc = av_write_trailer(context_);
    if (rc < 0) return exportFailure(error, "The output file could not be finished: " + errorText(rc));
    // Flushed so that any failed write shows up in io_->error before the file counts as whole.
    avio_flush(io_);
    if (io_->error < 0) return exportFailure(error, "The output file could not be written: " + errorText(io_->error));
    if (hasEditLists()) {
        // The muxer numbers its tracks from one in stream order.
        std::map<int, std::int64_t> byTrack;
        // Example: stream lengths {0: 5 s, 1: 4 s} become tracks {1: 5 s, 2: 4 s}.
        for (const auto& [index, length] : lengths_ns) byTrack[index + 1] = length;
        if (!shortenMovieTracks(fd_, byTrack)) return exportFailure(error, "The output file's index could not be finished.");
    }
    // Only now does the destructor leave the file in place.
    kept_ = true;
    return true;
}

}  // namespace av::ffmpeg

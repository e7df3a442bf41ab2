/*
 * Writes an export's file: create checks the file name, opens the destination folder, makes a
 * hidden temporary file in it, and sets up a muxer whose output goes through writePacket and seek
 * to that file's descriptor. Callers then write the header and packets; finish writes the trailer,
 * shortens tracks in QuickTime-family files, and renames the temporary to the destination. Until
 * that rename succeeds, the destructor removes the temporary file, but only if it is still the
 * file this output created.
 */
#include "platform/av/export/FFmpegExportOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/av/export/FFmpegExportTrack.h"
#include "platform/av/export/MovieEditLists.h"

namespace av::ffmpeg {

namespace {

constexpr int kBufferBytes = 64 * 1024;

}  // namespace

std::unique_ptr<ExportOutput> ExportOutput::create(const std::string& path, const std::string& muxer, bool replace,
                                                   std::string* error) {
    const std::filesystem::path where(path);
    const std::string name = where.filename().string();
    // filename() is empty for a path ending in a slash and "." or ".." for those names, so a path
    // naming a folder is refused.
    if (name.empty() || name == "." || name == "..") {
        exportFailure(error, "The output path names no file.");
        return nullptr;
    }
    const std::string folder = where.has_parent_path() ? where.parent_path().string() : ".";
    std::unique_ptr<ExportOutput> output(new ExportOutput(folder, name, replace));
    // The temporary file is made before the muxer, so an existing destination without replace
    // fails before anything else is allocated.
    if (!output->makeTemporary(error)) return nullptr;
    if (avformat_alloc_output_context2(&output->context_, nullptr, muxer.c_str(), path.c_str()) < 0 || !output->context_) {
        exportFailure(error, "The output file type cannot be written.");
        return nullptr;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    // Write flag 1 and no read callback; the opaque pointer is this output, so the callbacks reach
    // its fd_.
    output->io_ = buffer ? avio_alloc_context(buffer, kBufferBytes, 1, output.get(), nullptr, &writePacket, &seek) : nullptr;
    if (!output->io_) {
        // Reached also when av_malloc itself failed; av_free accepts null.
        av_free(buffer);
        exportFailure(error, "out of memory");
        return nullptr;
    }
    output->context_->pb = output->io_;
    // With the custom-IO flag libavformat leaves pb to the caller, so the destructor frees io_ and
    // its buffer itself.
    output->context_->flags |= AVFMT_FLAG_CUSTOM_IO;
    return output;
}

bool ExportOutput::makeTemporary(std::string* error) {
    folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (folderFd_ < 0 || ::fstat(folderFd_, &info) != 0) {
        return exportFailure(error, "The output folder cannot be opened: " + std::string(std::strerror(errno)) + ".");
    }
    // Kept for putInPlace, which checks that the folder at the path is still this one.
    folderDevice_ = info.st_dev;
    folderInode_ = info.st_ino;
    // Only an early check: a file appearing later is caught by the no-replace rename.
    if (!replace_ && ::fstatat(folderFd_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return exportFailure(error, "The output file already exists.");
    }
    // Hidden beside the destination, so the rename stays within one file system. Read back as
    // well: the index is finished in place.
    std::random_device random;
    // The name is capped at 200 bytes, so the temporary name is at most 1 + 200 + 1 + 8 + 5 = 215
    // bytes.
    const std::string stem = "." + name_.substr(0, 200) + ".";
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
        temporary_ = stem + tag + ".part";
        fd_ = ::openat(folderFd_, temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a name already taken tries another tag, up to 100 times; any other error stops at
        // once.
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        temporary_.clear();
        return exportFailure(error, "The output file cannot be created: " + std::string(std::strerror(errno)) + ".");
    }
    return true;
}

ExportOutput::~ExportOutput() {
    avformat_free_context(context_);
    // libavio may replace the buffer it was given, so the current io_->buffer is freed, not the
    // original pointer.
    if (io_) av_freep(&io_->buffer);
    avio_context_free(&io_);
    if (fd_ >= 0 && !kept_) {
        // Only the file this export made goes, not whatever may have been put under its name since.
        struct stat mine {}, there {};
        if (::fstat(fd_, &mine) == 0 && ::fstatat(folderFd_, temporary_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            mine.st_dev == there.st_dev && mine.st_ino == there.st_ino) {
            ::unlinkat(folderFd_, temporary_.c_str(), 0);
        }
    }
    if (fd_ >= 0) ::close(fd_);
    if (folderFd_ >= 0) ::close(folderFd_);
}

bool ExportOutput::hasEditLists() const {
    const std::string name = context_->oformat->name;
    return name == "mov" || name == "mp4" || name == "ipod" || name == "3gp" || name == "3g2";
}

// Loops over partial writes and retries after EINTR; a write of zero bytes is reported as EIO so
// the loop cannot spin.
int ExportOutput::writePacket(void* opaque, std::uint8_t* buffer, int size) {
    const int fd = static_cast<ExportOutput*>(opaque)->fd_;
    int done = 0;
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
    // AVSEEK_SIZE asks only for the file's size, which fstat gives without moving the offset.
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is only a hint to libavio, so it is masked off and lseek gets the plain whence.
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

bool ExportOutput::writeHeader(std::string* error) {
    const int rc = avformat_write_header(context_, nullptr);
    // exportFailure's result (false) is returned when the header fails.
    return rc >= 0 || exportFailure(error, "The output file cannot be started: " + errorText(rc));
}

bool ExportOutput::write(AVPacket* packet, std::string* error) {
    const int rc = av_interleaved_write_frame(context_, packet);
    return rc >= 0 || exportFailure(error, "The output file could not be written: " + errorText(rc));
}

bool ExportOutput::finish(const std::map<int, ns::Nanos>& lengths_ns, std::string* error) {
    int rc = av_write_trailer(context_);
    if (rc < 0) return exportFailure(error, "The output file could not be finished: " + errorText(rc));
    // Flushed before the error check and before the index is edited in place, so both see every
    // byte the muxer wrote.
    avio_flush(io_);
    if (io_->error < 0) return exportFailure(error, "The output file could not be written: " + errorText(io_->error));
    if (hasEditLists()) {
        // The muxer numbers its tracks from one in stream order.
        std::map<int, std::int64_t> byTrack;
        // For example, output stream 0 is track 1 and stream 2 is track 3.
        for (const auto& [index, length] : lengths_ns) byTrack[index + 1] = length;
        if (!shortenMovieTracks(fd_, byTrack)) return exportFailure(error, "The output file's index could not be finished.");
    }
    return putInPlace(error);
}

bool ExportOutput::putInPlace(std::string* error) {
    // The folder checked at the start must still be the one at its path, or the file would land
    // somewhere the caller no longer looks (or nowhere at all).
    struct stat now {};
    if (::stat(folder_.c_str(), &now) != 0 || now.st_dev != folderDevice_ || now.st_ino != folderInode_) {
        return exportFailure(error, "The output folder was removed or moved during the export.");
    }
    // renameat replaces an existing file; renameat2 with RENAME_NOREPLACE fails with EEXIST
    // instead.
    int rc = replace_ ? ::renameat(folderFd_, temporary_.c_str(), folderFd_, name_.c_str())
                      : ::renameat2(folderFd_, temporary_.c_str(), folderFd_, name_.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace_ && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link never replaces either.
        rc = ::linkat(folderFd_, temporary_.c_str(), folderFd_, name_.c_str(), 0);
        // The file stays at the destination even if removing the temporary name fails.
        if (rc == 0) ::unlinkat(folderFd_, temporary_.c_str(), 0);
    }
    if (rc != 0) {
        const int code = errno;
        return exportFailure(error, code == EEXIST ? "The output file already exists."
                                                   : "The output file cannot be put in place: " + std::string(std::strerror(code)) + ".");
    }
    // Marks the file as kept, so the destructor no longer removes the temporary.
    kept_ = true;
    return true;
}

}  // namespace av::ffmpeg

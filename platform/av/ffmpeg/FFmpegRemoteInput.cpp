/*
 * Wraps an FFmpeg connection to an http(s) address in a reading context of its own, whose read and
 * seek callbacks go through a RemoteInput. That state holds the connection, a copy of its open
 * options and the position of the next byte handed out. openRemoteInput opens the connection, then
 * allocates the outer context with readPacket and seekTo; closeRemoteInput frees state, buffer and
 * context. A seekable connection seeks directly; otherwise a backward seek reopens the address,
 * and both directions reach the place by skipping forward.
 */
#include "platform/av/ffmpeg/FFmpegRemoteInput.h"

#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace av::ffmpeg {

namespace {

// Size of the outer context's read buffer, allocated with av_malloc because the context takes it
// over and closeRemoteInput frees it through the context.
constexpr int kBufferSize = 32 * 1024;

struct RemoteInput {
    std::string address;
    // Kept so a reconnect is interrupted by the same callback as the first open.
    AVIOInterruptCB interrupt{};
    AVDictionary* options = nullptr;    // what each connection is opened with
    AVIOContext* connection = nullptr;  // FFmpeg's own input of the address
    std::int64_t position = 0;          // of the next byte the layer hands out

    ~RemoteInput() {
        avio_closep(&connection);
        av_dict_free(&options);
    }
    // Opens a fresh connection with a copy of the stored options, because avio_open2 replaces the
    // dictionary it is given with the entries it did not use; the copy keeps options whole for
    // every later reconnect.
    int connect(AVIOContext** io) {
        AVDictionary* copy = nullptr;
        av_dict_copy(&copy, options, 0);
        const int opened = avio_open2(io, address.c_str(), AVIO_FLAG_READ, &interrupt, &copy);
        av_dict_free(&copy);
        return opened;
    }
};

RemoteInput* stateOf(void* opaque) { return static_cast<RemoteInput*>(opaque); }

AVIOContext* connectionOf(void* opaque) { return stateOf(opaque)->connection; }

// Options on the outer context are looked up in whatever connection the state holds at that
// moment, so the lookup follows a reconnect.
const AVClass kRemoteInputClass = wrappingInputClass<connectionOf>("remote input");

// Hands out what the connection has ready, up to size bytes, and advances position only by bytes
// delivered; an empty read becomes AVERROR_EOF, and negative errors pass through unchanged.
int readPacket(void* opaque, std::uint8_t* buf, int size) {
    RemoteInput* input = stateOf(opaque);
    const int n = avio_read_partial(input->connection, buf, size);
    if (n > 0) input->position += n;
    return n == 0 ? AVERROR_EOF : n;
}

bool seekable(const AVIOContext* io) { return (io->seekable & AVIO_SEEKABLE_NORMAL) != 0; }

std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
    RemoteInput* input = stateOf(opaque);
    AVIOContext* connection = input->connection;
    // AVSEEK_SIZE asks for the total size rather than a move, so position stays as it is.
    if (whence == AVSEEK_SIZE) return avio_size(connection);
    // AVSEEK_FORCE is only a hint; stripping it leaves the plain SEEK_* value to dispatch on.
    whence &= ~AVSEEK_FORCE;
    std::int64_t target = offset;
    if (whence == SEEK_CUR) {
        // Counted from the bytes this layer has handed out: position 1000 with offset -200 gives
        // target 800.
        target = input->position + offset;
    } else if (whence == SEEK_END) {
        const std::int64_t size = avio_size(connection);
        // An unknown size comes back negative and is returned as the error.
        if (size < 0) return size;
        target = size + offset;
    } else if (whence != SEEK_SET) {
        return AVERROR(EINVAL);
    }
    if (target < 0) return AVERROR(EINVAL);
    // The absolute target goes straight to the connection, and position follows only on success,
    // so a failed seek leaves it unchanged.
    if (seekable(connection)) {
        const std::int64_t at = avio_seek(connection, target, SEEK_SET);
        if (at >= 0) input->position = at;
        return at;
    }
    // For example, at position 5000 a seek to 1000 reconnects, sets position to 0, then skips 1000
    // bytes below.
    if (target < input->position) {
        // The server cannot start part way, but it can start over: on a connection of its own,
        // so the one in use goes on as it was when the server refuses.
        AVIOContext* fresh = nullptr;
        const int opened = input->connect(&fresh);
        if (opened < 0) return opened;
        avio_closep(&input->connection);
        // Both the state and the local pointer move to the new connection, so the skip below reads
        // from it.
        input->connection = connection = fresh;
        input->position = 0;
    }
    // Forward on an input that cannot seek: FFmpeg reads up to the place.
    if (target > input->position) {
        // The connection's resulting offset becomes the position; on a fresh connection it counts
        // from the address's start.
        const std::int64_t at = avio_skip(connection, target - input->position);
        if (at < 0) return at;
        input->position = at;
    }
    return input->position;
}

}  // namespace

AVIOContext* openRemoteInput(const std::string& address, const AVIOInterruptCB& interrupt, AVDictionary** options,
                             int* code) {
    // From here the state is owned through the outer context's opaque, and is freed only by
    // closeRemoteInput or the failure paths below.
    auto* input = new RemoteInput;
    input->address = address;
    input->interrupt = interrupt;
    // Copied before avio_open2 rewrites *options to the unused entries, so reconnects open with
    // the caller's full set.
    if (options) av_dict_copy(&input->options, *options, 0);
    const int opened = avio_open2(&input->connection, address.c_str(), AVIO_FLAG_READ, &interrupt, options);
    if (opened < 0) {
        delete input;
        *code = opened;
        return nullptr;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    // No write flag and no write callback make the context read-only; a failed buffer allocation
    // skips the attempt.
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kBufferSize, 0, input, &readPacket, nullptr, &seekTo) : nullptr;
    if (!io) {
        av_free(buffer);
        delete input;
        *code = AVERROR(ENOMEM);
        return nullptr;
    }
    io->av_class = &kRemoteInputClass;
    // The outer context claims exactly the connection's seekability, so demuxers keep their usual
    // strategy while seekTo serves backward seeks by reconnecting.
    io->seekable = input->connection->seekable;
    return io;
}

// Recognised by its read callback, which only openRemoteInput installs; null gives false.
bool isRemoteInput(const AVIOContext* io) { return io && io->read_packet == &readPacket; }

void closeRemoteInput(AVIOContext* io) {
    // Any other context is left untouched, so callers may pass every input here.
    if (!isRemoteInput(io)) return;
    delete stateOf(io->opaque);
    // Freed through the context, since FFmpeg may have replaced the buffer allocated at open.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

}  // namespace av::ffmpeg

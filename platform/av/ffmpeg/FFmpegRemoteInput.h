#pragma once

// The input of an http(s) address, read through a layer of our own so that it can always go
// back: where the server sends only whole files (no byte ranges, as a plain HTTP/1.0 static
// server), a seek backwards opens the address again from its start and reads forward to the
// place. Demuxers see the input as seekable as the server is, so they read as they would
// anyway. Only FFmpeg files include this header.

#include <string>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/log.h>
#include <libavutil/version.h>
}

namespace av::ffmpeg {

// Opens the address with the protocols allowed and the options given (protocol options such as
// a read time-out stay readable through the input, as FFmpeg's own inputs keep them); null with
// *code set on failure.
AVIOContext* openRemoteInput(const std::string& address, const AVIOInterruptCB& interrupt, AVDictionary** options,
                             int* code);
// Whether the input was made by openRemoteInput.
bool isRemoteInput(const AVIOContext* io);
// Closes an input made by openRemoteInput.
void closeRemoteInput(AVIOContext* io);

// The class of a reading context of ours that wraps one of FFmpeg's connections, which Inner
// finds from the context's opaque: options are looked up through it in the connection (the
// content type a probe reads, the settings a playlist hands on to its segments).
template <AVIOContext* (*Inner)(void* opaque)>
AVClass wrappingInputClass(const char* name) {
    AVClass c{};
    c.class_name = name;
    c.item_name = av_default_item_name;
    c.version = LIBAVUTIL_VERSION_INT;
    c.child_next = [](void* obj, void* prev) -> void* {
        const auto* io = static_cast<AVIOContext*>(obj);
        return prev || !io->opaque ? nullptr : Inner(io->opaque);
    };
    return c;
}

}  // namespace av::ffmpeg

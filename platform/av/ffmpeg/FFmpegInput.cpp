#include "platform/av/ffmpeg/FFmpegInput.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/av/ffmpeg/FFmpegLog.h"
#include "platform/av/ffmpeg/FFmpegRemoteInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace av::ffmpeg {

namespace {

constexpr int kBufferBytes = 32 * 1024;
// A stalled server gives up after this many microseconds rather than hanging the caller.
constexpr const char* kReadTimeout = "15000000";
// The system's store of trusted authorities where Debian keeps it; without the file, the TLS
// library's own idea of the system's store.
constexpr const char* kSystemCertificates = "/etc/ssl/certs/ca-certificates.crt";
// HLS reads a body as a playlist only when it starts so (a byte-order mark may come first).
constexpr std::string_view kPlaylistStart = "#EXTM3U";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

using Opener = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);

struct Guard;

// One connection FFmpeg made, read through a context of the guard's own that counts the bytes.
struct Input {
    Guard* guard = nullptr;
    AVIOContext* inner = nullptr;  // FFmpeg's, on the connection
    AVIOContext* outer = nullptr;  // what the demuxer reads
    std::int64_t bytes = 0;        // read so far
    std::string head;              // the first bytes, until they tell whether this is a playlist
    bool told = false;
    bool playlist = false;
};

// What the guard holds for one format context. Only the thread that uses the context touches it.
struct Guard {
    Opener open = nullptr;  // FFmpeg's own, for what a demuxer opens (it knows the whitelist)
    std::vector<std::unique_ptr<Input>> inputs;
    std::int64_t playlistBytes = 0;
    std::int64_t unplayedBytes = 0;
    std::string refusal;
    std::string tlsFailure;  // what the TLS layer said while a connection was being made
};

// The guard whose connection this thread is making, so that what FFmpeg's TLS layer logs about
// a certificate reaches the item it concerns.
thread_local Guard* tConnecting = nullptr;

bool fromTlsLayer(void* avcl) {
    if (!avcl) return false;
    const AVClass* cls = *static_cast<const AVClass* const*>(avcl);
    return cls && cls->item_name && std::string_view(cls->item_name(avcl)) == "tls";
}

void logLine(void* avcl, int level, const char* format, va_list args) {
    if (tConnecting && level >= 0 && (level & 0xff) <= AV_LOG_ERROR && fromTlsLayer(avcl)) {
        va_list copy;
        va_copy(copy, args);
        char line[512];
        std::vsnprintf(line, sizeof line, format, copy);
        va_end(copy);
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        tConnecting->tlsFailure = std::move(text);
    }
    logToConsole(avcl, level, format, args);
}

std::string mebibytes(std::int64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

int refuse(Guard& guard, std::string why) {
    if (guard.refusal.empty()) guard.refusal = std::move(why);
    return AVERROR(EFBIG);
}

// Decides from the first bytes whether the body is a playlist, once they are enough to tell.
void tell(Input& in, const std::uint8_t* data, int size) {
    const std::size_t want = kByteOrderMark.size() + kPlaylistStart.size();
    in.head.append(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, want - in.head.size()));
    std::string_view head = in.head;
    const std::size_t mark = std::min(head.size(), kByteOrderMark.size());
    if (head.substr(0, mark) == kByteOrderMark.substr(0, mark)) {
        if (mark < kByteOrderMark.size()) return;
        head.remove_prefix(mark);
    }
    const std::size_t n = std::min(head.size(), kPlaylistStart.size());
    if (head.substr(0, n) != kPlaylistStart.substr(0, n)) {
        in.told = true;
        return;
    }
    if (n < kPlaylistStart.size()) return;
    in.told = in.playlist = true;
    in.guard->playlistBytes += in.bytes;  // what came before this read
}

int readInput(void* opaque, std::uint8_t* buffer, int size) {
    Input& in = *static_cast<Input*>(opaque);
    Guard& guard = *in.guard;
    if (!guard.refusal.empty()) return AVERROR(EFBIG);
    const int got = avio_read_partial(in.inner, buffer, size);
    if (got == 0) return AVERROR_EOF;
    if (got < 0) return got;
    if (!in.told) tell(in, buffer, got);
    in.bytes += got;
    guard.unplayedBytes += got;
    if (in.playlist) guard.playlistBytes += got;
    if (guard.playlistBytes > kPlaylistBytes)
        return refuse(guard, "the media's playlists are larger than " + mebibytes(kPlaylistBytes));
    if (guard.unplayedBytes > kUnplayedBytes)
        return refuse(guard, "the media sent more than " + mebibytes(kUnplayedBytes) + " without a packet to play");
    return got;
}

std::int64_t seekInput(void* opaque, std::int64_t offset, int whence) {
    const Input& in = *static_cast<Input*>(opaque);
    if (whence & AVSEEK_SIZE) return avio_size(in.inner);
    return avio_seek(in.inner, offset, whence);
}

// Every connection gets the same time-out and checks the certificate of an https server.
void addConnectionOptions(AVDictionary** options) {
    av_dict_set(options, "rw_timeout", kReadTimeout, 0);
    av_dict_set(options, "tls_verify", "1", 0);
    if (::access(kSystemCertificates, R_OK) == 0) av_dict_set(options, "ca_file", kSystemCertificates, 0);
}

AVIOContext* innerOf(void* opaque) { return static_cast<Input*>(opaque)->inner; }

const AVClass kGuardedInputClass = wrappingInputClass<innerOf>("guarded input");

// Makes a connection through the opener and wraps it; 0 or an FFmpeg error.
template <typename Open>
int connect(Guard& guard, AVIOContext** pb, Open open) {
    guard.tlsFailure.clear();
    AVIOContext* inner = nullptr;
    tConnecting = &guard;
    const int opened = open(&inner);
    tConnecting = nullptr;
    if (opened < 0) return opened;
    auto in = std::make_unique<Input>();
    in->guard = &guard;
    in->inner = inner;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    in->outer = buffer ? avio_alloc_context(buffer, kBufferBytes, 0, in.get(), readInput, nullptr, seekInput) : nullptr;
    if (!in->outer) {
        av_free(buffer);
        avio_close(inner);
        return AVERROR(ENOMEM);
    }
    in->outer->av_class = &kGuardedInputClass;
    in->outer->seekable = inner->seekable;
    *pb = in->outer;
    guard.inputs.push_back(std::move(in));
    return 0;
}

// The connections are FFmpeg's own reading contexts, made by its opener or by avio_open2, or the
// layer of our own that a remote address is read through.
void closeInput(Guard& guard, Input& in) {
    av_freep(&in.outer->buffer);
    avio_context_free(&in.outer);
    if (isRemoteInput(in.inner)) {
        closeRemoteInput(in.inner);
    } else {
        avio_close(in.inner);
    }
    std::erase_if(guard.inputs, [&](const auto& p) { return p.get() == &in; });
}

Guard* guardOf(const AVFormatContext* s) { return s ? static_cast<Guard*>(s->opaque) : nullptr; }

// What a demuxer opens (HLS: playlists, segments, keys) comes here.
int openNested(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
    Guard& guard = *guardOf(s);
    // Past a limit, a demuxer would only go on to what the input named (a playlist's segments).
    if (!guard.refusal.empty()) return AVERROR(EFBIG);
    AVDictionary* local = nullptr;
    AVDictionary** opts = options ? options : &local;
    addConnectionOptions(opts);
    const int result =
        connect(guard, pb, [&](AVIOContext** inner) { return guard.open(s, inner, url, flags, opts); });
    av_dict_free(&local);
    return result;
}

int closeNested(AVFormatContext* s, AVIOContext* pb) {
    Guard& guard = *guardOf(s);
    for (const auto& in : guard.inputs) {
        if (in->outer == pb) {
            closeInput(guard, *in);
            return 0;
        }
    }
    return avio_close(pb);
}

void releaseGuard(Guard* guard) {
    if (!guard) return;
    while (!guard->inputs.empty()) closeInput(*guard, *guard->inputs.back());
    delete guard;
}

std::string describe(const Guard& guard, int code) {
    if (!guard.refusal.empty()) return guard.refusal;
    if (!guard.tlsFailure.empty()) return "the secure connection failed: " + guard.tlsFailure;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Stream information is read decoding pictures no larger than the player's decoders make them.
// A picture too large to decode at all fails its decode here, which clears its size: the size
// the header gave is put back, so that the decoder can be refused for it.
int findStreamInfo(AVFormatContext* format) {
    const unsigned count = format->nb_streams;
    std::vector<AVDictionary*> options(count, nullptr);
    std::vector<std::pair<int, int>> headerSizes(count);
    for (unsigned i = 0; i < count; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        headerSizes[i] = {par->width, par->height};
        const int halvings = std::max(decodeReduction(avcodec_find_decoder(par->codec_id), par->width, par->height), 0);
        if (halvings > 0) av_dict_set_int(&options[i], "lowres", halvings, 0);
        av_dict_set_int(&options[i], "max_pixels", kDecodedPixels << (2 * halvings), 0);
    }
    const int found = avformat_find_stream_info(format, count ? options.data() : nullptr);
    for (auto* o : options) av_dict_free(&o);
    for (unsigned i = 0; i < count && i < format->nb_streams; ++i) {
        AVCodecParameters* par = format->streams[i]->codecpar;
        if (par->width == 0 && par->height == 0) std::tie(par->width, par->height) = headerSizes[i];
    }
    return found;
}

}  // namespace

int decodeReduction(const AVCodec* codec, int width, int height) {
    const int most = codec ? codec->max_lowres : 0;
    if (width <= 0 || height <= 0) return most;
    const std::int64_t pixels = std::int64_t{width} * height;
    for (int halvings = 0; halvings <= most; ++halvings) {
        if ((pixels >> (2 * halvings)) <= kDecodedPixels) return halvings;
    }
    return -1;
}

AVFormatContext* allocateGuardedInput(const char* protocols, const std::atomic<bool>* abortFlag) {
    static std::once_flag once;
    std::call_once(once, [] {
        avformat_network_init();
        // The console route first, so that the look at the TLS layer's lines stays in front of it.
        routeLogToConsole();
        av_log_set_callback(logLine);
    });
    AVFormatContext* format = avformat_alloc_context();
    if (!format) return nullptr;
    if (abortFlag) {
        format->interrupt_callback = AVIOInterruptCB{
            [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool>*>(abortFlag)};
    }
    auto* guard = new Guard;
    guard->open = format->io_open;
    format->opaque = guard;
    format->io_open = openNested;
    format->io_close2 = closeNested;
    if (av_opt_set(format, "protocol_whitelist", protocols, 0) < 0) {
        closeGuardedInput(format);
        return nullptr;
    }
    return format;
}

bool openGuardedInput(AVFormatContext** format, const std::string& address, std::string* why) {
    AVFormatContext* s = *format;
    Guard* guard = guardOf(s);
    // The address is opened here rather than by FFmpeg, so its connection is the guard's too; a
    // context with its input given leaves closing that input to whoever gave it.
    AVDictionary* connection = nullptr;
    av_dict_set(&connection, "protocol_whitelist", s->protocol_whitelist, 0);
    addConnectionOptions(&connection);
    // A remote address is read through a layer that can always go back, also on a server that
    // sends only whole files.
    const bool remote = std::string_view(s->protocol_whitelist) != "file";
    int result = connect(*guard, &s->pb, [&](AVIOContext** inner) {
        if (!remote) return avio_open2(inner, address.c_str(), AVIO_FLAG_READ, &s->interrupt_callback, &connection);
        int code = 0;
        *inner = openRemoteInput(address, s->interrupt_callback, &connection, &code);
        return *inner ? 0 : code;
    });
    av_dict_free(&connection);
    if (result >= 0) {
        AVDictionary* demuxer = nullptr;
        // HLS would otherwise reuse a playlist's connection for the next request, which it can
        // only do on FFmpeg's own reading contexts.
        av_dict_set(&demuxer, "http_persistent", "0", 0);
        // A playlist's segments come one at a time: with a second connection fetching ahead, a
        // segment that stalls is tried again after each time-out instead of failing at the first.
        av_dict_set(&demuxer, "http_multiple", "0", 0);
        result = avformat_open_input(format, address.c_str(), nullptr, &demuxer);
        av_dict_free(&demuxer);
    }
    if (result < 0) {
        // A demuxer that meets a cut or timed-out connection says only that the data is invalid:
        // the read's own error says what went wrong.
        const AVIOContext* input = guard->inputs.empty() ? nullptr : guard->inputs.front()->outer;
        if (input && input->error < 0 && input->error != AVERROR(EFBIG)) result = input->error;
        // avformat_open_input frees the context when it fails; the guard is ours to free.
        if (*format) avformat_free_context(*format);
        *format = nullptr;
        if (why) *why = "cannot open the media: " + describe(*guard, result);
        releaseGuard(guard);
        return false;
    }
    if (findStreamInfo(*format) < 0) {
        const std::string reason = inputRefusal(*format);
        if (why) *why = reason.empty() ? "cannot read the media's streams" : "cannot open the media: " + reason;
        closeGuardedInput(*format);
        *format = nullptr;
        return false;
    }
    return true;
}

void closeGuardedInput(AVFormatContext* format) {
    if (!format) return;
    Guard* guard = guardOf(format);
    avformat_close_input(&format);
    releaseGuard(guard);
}

int readPacket(AVFormatContext* format, AVPacket* packet) {
    if (Guard* guard = guardOf(format)) {
        // A live playlist is loaded again every segment or so, each load replacing the last:
        // what counts is what came since the last packet.
        guard->unplayedBytes = 0;
        guard->playlistBytes = 0;
    }
    return av_read_frame(format, packet);
}

std::string inputRefusal(const AVFormatContext* format) {
    const Guard* guard = guardOf(format);
    if (!guard || (guard->refusal.empty() && guard->tlsFailure.empty())) return {};
    return describe(*guard, 0);
}

}  // namespace av::ffmpeg

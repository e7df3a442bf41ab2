/*
 * Helpers around FFmpeg. openInput picks a protocol list from the address's scheme, checks that
 * local files are regular, then allocates and opens a guarded input, which FormatCloser later
 * closes. openDecoder finds and opens a decoder, reducing oversized video by lowres halvings under
 * a pixel cap. shownSize, toRgba and convertInto turn decoded frames into pictures through a
 * swscale context the caller keeps between calls. The rest convert timestamps, error codes and
 * display matrices.
 */
#include "platform/av/ffmpeg/FFmpegSupport.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstring>

#include "platform/av/ffmpeg/FFmpegInput.h"

extern "C" {
#include <libavutil/display.h>
}

namespace av::ffmpeg {

namespace {

// HLS fetches its playlists and segments through the same list, and keys through "crypto".
constexpr const char* kRemoteProtocols = "http,https,tcp,tls,crypto";
constexpr const char* kLocalProtocols = "file";

// Schemes compare without regard to case; an address with no scheme is not remote.
bool isRemote(const ns::URL& url) {
    if (!url.scheme()) return false;
    std::string scheme = *url.scheme();
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

// What FFmpeg opens for an address: the path of a file address, the text of an http(s) one with
// its scheme in lower case (FFmpeg finds its protocols by their lower-case names).
std::string remoteAddress(const ns::URL& url) {
    std::string address = url.absoluteString();
    const std::size_t schemeLength = url.scheme() ? url.scheme()->size() : 0;
    for (std::size_t i = 0; i < schemeLength && i < address.size(); ++i) {
        address[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(address[i])));
    }
    return address;
}

std::string pixelSize(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

void FormatCloser::operator()(AVFormatContext* c) const { closeGuardedInput(c); }

ns::Nanos toNanos(std::int64_t ts, AVRational tb) {
    // A missing timestamp maps to -1, which callers must tell apart from real times; others are
    // rescaled, so 90000 at 1/90000 gives 1000000000.
    if (ts == AV_NOPTS_VALUE) return -1;
    return av_rescale_q(ts, tb, AVRational{1, 1'000'000'000});
}

std::string errorText(int code) {
    // Zero-filled so the text is terminated whatever av_strerror writes.
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

FormatPtr openInput(const ns::URL& url, std::string* error, const std::atomic<bool>* abortFlag) {
    // Fills *error when one is given, and yields a null FormatPtr for each early return.
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    std::string address;
    const char* protocols = nullptr;
    if (isRemote(url)) {
        address = remoteAddress(url);
        protocols = kRemoteProtocols;
    } else if (url.isFileURL()) {
        // The file protocol opens the path, not the URL text.
        address = url.path();
        // A device, pipe or directory would block the reader or mean nothing as media.
        struct stat info {};
        // A failed stat reports the system's text for errno.
        if (::stat(address.c_str(), &info) != 0) return fail("cannot open the media: " + std::string(std::strerror(errno)));
        if (!S_ISREG(info.st_mode)) return fail("cannot open the media: not a regular file");
        protocols = kLocalProtocols;
    } else {
        return fail("cannot open the media: only http, https and file addresses play");
    }
    // The protocol list and the abort flag go in at allocation, before anything is read.
    AVFormatContext* raw = allocateGuardedInput(protocols, abortFlag);
    if (!raw) return fail("out of memory");
    std::string why;
    // Only a successfully opened context is handed to FormatPtr, whose closer releases it with
    // closeGuardedInput.
    if (!openGuardedInput(&raw, address, &why)) return fail(why);
    return FormatPtr(raw);
}

CodecPtr openDecoder(const AVStream* stream, std::string* refusal) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    // Missing decoders and the other failures return null with refusal untouched; only an
    // oversized picture fills it.
    if (!codec) return nullptr;
    CodecPtr c(avcodec_alloc_context3(codec));
    if (!c) return nullptr;
    if (avcodec_parameters_to_context(c.get(), stream->codecpar) < 0) return nullptr;
    if (c->codec_type == AVMEDIA_TYPE_VIDEO) {
        // A negative count means the codec cannot bring the picture within kDecodedPixels.
        const int halvings = decodeReduction(codec, c->width, c->height);
        if (halvings < 0) {
            if (refusal) *refusal = "the video's pictures (" + pixelSize(c->width, c->height) +
                                    ") are larger than this player decodes (" + std::to_string(kDecodedPixels) +
                                    " pixels at most)";
            return nullptr;
        }
        c->lowres = halvings;
        // Checked against the pictures' full size, which the halvings then reduce.
        c->max_pixels = kDecodedPixels << (2 * halvings);
    }
    if (avcodec_open2(c.get(), codec, nullptr) < 0) return nullptr;
    // Set after opening, giving the decoder the stream's time base for packet timestamps.
    c->pkt_timebase = stream->time_base;
    return c;
}

std::pair<int, int> shownSize(int width, int height) {
    // Computed in double so that width times height cannot overflow int.
    const double pixels = static_cast<double>(width) * height;
    // Pictures with non-positive sides, and pictures already within kShownPixels, come back
    // unchanged.
    if (width <= 0 || height <= 0 || pixels <= static_cast<double>(kShownPixels)) return {width, height};
    // One factor for both sides keeps the shape: a picture of four times kShownPixels gets 0.5,
    // halving each side before rounding down to even.
    const double scale = std::sqrt(static_cast<double>(kShownPixels) / pixels);
    // Even sides, as the converter's chroma steps like them, and never below two pixels.
    auto side = [scale](int n) { return std::max(2, static_cast<int>(n * scale) & ~1); };
    return {side(width), side(height)};
}

std::shared_ptr<VideoFrame> toRgba(const AVFrame* frame, ns::Nanos pts_ns, SwsContext** scaler) {
    // A frame without a size yields no picture.
    if (frame->width <= 0 || frame->height <= 0) return nullptr;
    *scaler = sws_getCachedContext(*scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                   nullptr);
    // The cached context is kept when sizes and formats match and is replaced otherwise; null
    // means no converter for this pixel format.
    if (!*scaler) return nullptr;
    auto picture = std::make_shared<VideoFrame>();
    picture->width = frame->width;
    picture->height = frame->height;
    picture->pts_ns = pts_ns;
    // Four bytes per pixel; the size_t cast keeps the product from overflowing int.
    picture->rgba.resize(static_cast<std::size_t>(frame->width) * frame->height * 4);
    std::uint8_t* dst[4] = {picture->rgba.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {picture->stride(), 0, 0, 0};
    // The whole frame is converted at its own size, so only the pixel format changes.
    sws_scale(*scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return picture;
}

int displayRotation(const AVStream* stream) {
    std::size_t size = 0;
    const auto* matrix =
        reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    // Side data shorter than the nine 32-bit entries of a 3x3 matrix is ignored.
    if (!matrix || size < 9 * sizeof(std::int32_t)) return 0;
    // The matrix turns counter-clockwise; phones mean a clockwise turn of the stored picture.
    const double degrees = -av_display_rotation_get(matrix);
    if (!std::isfinite(degrees)) return 0;
    // Snaps to the nearest quarter turn and folds negatives into 0 to 270: -90 degrees gives
    // quarters -1, then ((-1 % 4) + 4) % 4 = 3, so 270.
    const long quarters = std::lround(degrees / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

bool convertInto(const AVFrame* frame, VideoPicture& picture, SwsContext** scaler) {
    // Also rejects a picture without pixel storage.
    if (frame->width <= 0 || frame->height <= 0 || picture.width() <= 0 || picture.height() <= 0 || !picture.data())
        return false;
    // Native-endian 0xAARRGGBB is what the renderer draws; the converter fills alpha opaque.
    *scaler = sws_getCachedContext(*scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   picture.width(), picture.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
    if (!*scaler) return false;
    std::uint8_t* dst[4] = {picture.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {picture.stride(), 0, 0, 0};
    // Reads the whole source frame, rows 0 to its height, and writes it scaled into the picture's
    // rows at the picture's stride.
    sws_scale(*scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return true;
}

}  // namespace av::ffmpeg

#pragma once

// How FFmpeg opens and reads one input, for the engine, the asset probe, the image generator and
// the export alike: every connection it makes, for the address and for whatever a playlist names,
// goes through one guard that gives it the same protocols, time-out and certificate checks, and
// that holds what is read to two limits. Only FFmpeg files include this header.

#include <atomic>
#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace av::ffmpeg {

// The bytes of an item's playlists (an HLS playlist is known by its first line, whatever its
// address) loaded before its first packet, and then between two packets (a live playlist is
// loaded again every segment or so, each load replacing the last), counted after decompression. FFmpeg keeps a record of a few hundred bytes for each
// segment a playlist names, about ten times what the entry took (1 MiB of playlist costs 12 MB);
// a one-minute clip in two-second segments has a playlist of 2-3 KB, a three-hour film one of
// about 500 KB.
inline constexpr std::int64_t kPlaylistBytes = std::int64_t{1} << 20;
// What FFmpeg may read for an item without handing a packet to the player: the whole open
// (probing, header, index, playlists, the first packets that tell the streams apart) and then
// the run up to each packet. A demuxer that gathers a packet it never finds the end of (the
// start of an image and then no end) holds all of it, twice over at the peak while its buffer
// grows. The open of a one-minute 720p clip from a server without byte ranges reads the whole
// file through to an index at its end (5 MB for the sample clips, 20 MB at 2.5 Mbit/s); a packet
// of such a clip is under a megabyte.
inline constexpr std::int64_t kUnplayedBytes = std::int64_t{32} << 20;
// The most pixels a decoder may make a picture of: 4096 x 2304, a UHD clip's 3840 x 2160 with
// room (14 MB a picture, a few dozen held at most). A codec that can decode at a half, a quarter
// or an eighth (JPEG-based ones) decodes larger pictures reduced to this; others are refused.
inline constexpr std::int64_t kDecodedPixels = std::int64_t{4096} * 2304;
// The most pixels a picture is converted to for showing, keeping its shape: the window's largest
// full screen (1704 x 960 at three pixels a point) fits, and each buffer of a picture stays at
// 8 MB, where a UHD picture would take 33 MB.
inline constexpr std::int64_t kShownPixels = std::int64_t{1920} * 1080;

// How many times a decoder of the codec halves both sides of pictures of width x height to stay
// within kDecodedPixels (0 when they fit as they are); -1 when it cannot halve them enough. A
// size not known yet (0) counts as the largest, so it is decoded as small as the codec can.
int decodeReduction(const AVCodec* codec, int width, int height);

// A format context ready to open an input through the guard: interrupted by the flag (when
// given) in every blocking call, limited to the comma-separated protocols. Null without memory.
AVFormatContext* allocateGuardedInput(const char* protocols, const std::atomic<bool>* abortFlag);
// Opens the address on the context and reads its stream information, decoding no picture over
// kDecodedPixels; false with *why filled on failure, after which the context is gone (*format is
// null).
bool openGuardedInput(AVFormatContext** format, const std::string& address, std::string* why);
// Closes an input the guard opened and everything the guard holds for it.
void closeGuardedInput(AVFormatContext* format);

// The next packet, as av_read_frame gives it; what a demuxer may read on the way is limited.
int readPacket(AVFormatContext* format, AVPacket* packet);
// Why the guard stopped the input (a limit, a certificate that did not verify), or "" when it
// did not; the text says it as a reader would.
std::string inputRefusal(const AVFormatContext* format);

}  // namespace av::ffmpeg

#include "tools/feedserver/HostileBodies.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace feedserver {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

void putBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

void putLittleEndian(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift <= 24; shift += 8) out += static_cast<char>((v >> shift) & 0xff);
}

// Raw deflate data for the prefix and then zero bytes, n in all, ending in the final block. A
// full flush resets the compressor, so every mebibyte of zeros after it compresses to the same
// bytes: one block is compressed once and repeated.
std::string deflatedZeros(std::size_t n, const std::string& prefix = {}) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<Bytef> zeros(kBlock, 0);
    auto compress = [&](const Bytef* data, std::size_t size, int flush) {
        std::string out(deflateBound(&z, size) + 64, '\0');
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(size);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    const std::size_t head = std::min(prefix.size(), n);
    std::string out = compress(reinterpret_cast<const Bytef*>(prefix.data()), head, Z_FULL_FLUSH);
    n -= head;
    const std::string block = compress(zeros.data(), kBlock, Z_FULL_FLUSH);
    out.reserve(out.size() + block.size() * (n / kBlock) + 64);
    for (std::size_t i = 0; i < n / kBlock; ++i) out += block;
    out += compress(zeros.data(), n % kBlock, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// A checksum of n zero bytes, combined block by block rather than computed over them all.
template <typename Sum, typename Combine>
std::uint32_t checksumOfZeros(std::size_t n, uLong start, Sum sum, Combine combine) {
    const std::vector<Bytef> zeros(kBlock, 0);
    const uLong block = sum(start, zeros.data(), static_cast<uInt>(kBlock));
    uLong total = start;
    for (std::size_t i = 0; i < n / kBlock; ++i) total = combine(total, block, static_cast<z_off_t>(kBlock));
    const std::size_t rest = n % kBlock;
    total = combine(total, sum(start, zeros.data(), static_cast<uInt>(rest)), static_cast<z_off_t>(rest));
    return static_cast<std::uint32_t>(total);
}

void putChunk(std::string& png, const char* type, const std::string& data) {
    putBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    putBigEndian(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                       static_cast<uInt>(body.size()))));
}

// A flat picture as a JPEG, progressive in libjpeg's usual series of scans or baseline: grey,
// or in colour with every component at full resolution (4:4:4).
std::string flatJpeg(int width, int height, bool progressive, bool colour = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = colour ? 3 : 1;
    info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    for (int c = 0; colour && c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * info.input_components, 128);
    JSAMPROW rows[1] = {row.data()};
    while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, rows, 1);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::size_t bigEndian16(const std::string& s, std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(s[at])) << 8 | static_cast<unsigned char>(s[at + 1]);
}

// Where the first scan whose header passes the test starts (at its marker) and where its header
// and its entropy-coded data end; all 0 when there is none.
struct Scan {
    std::size_t start = 0;
    std::size_t headerEnd = 0;
    std::size_t end = 0;
};

template <typename Test>
Scan firstScan(const std::string& jpeg, Test test) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
    std::size_t at = 2;  // past the start of image
    while (at + 4 <= jpeg.size() && byte(at) == 0xff && byte(at + 1) != 0xd9) {
        const std::size_t length = bigEndian16(jpeg, at + 2);
        if (byte(at + 1) != 0xda) {
            at += 2 + length;
            continue;
        }
        const std::size_t headerEnd = at + 2 + length;
        std::size_t end = headerEnd;
        // The data runs to the next marker; 0xff 0x00 is a stuffed byte, 0xff 0xd0-0xd7 a restart.
        while (end + 1 < jpeg.size() && !(byte(end) == 0xff && byte(end + 1) != 0 && (byte(end + 1) & 0xf8) != 0xd0))
            ++end;
        if (test(at)) return {at, headerEnd, end};
        at = end;
    }
    return {};
}

// H.264's bit stream: fixed-width fields and Exp-Golomb codes, most significant bit first.
class BitWriter {
public:
    void bits(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1);
    }
    void ue(std::uint32_t value) {
        const std::uint32_t v = value + 1;
        int length = 0;
        while ((v >> length) > 1) ++length;
        bits(0, length);
        bits(v, length + 1);
    }
    void se(std::int32_t value) { ue(value > 0 ? 2 * static_cast<std::uint32_t>(value) - 1 : 2 * static_cast<std::uint32_t>(-value)); }
    // The stop bit and zeros to the byte's end, then the unit with its start code, its header
    // byte and emulation prevention (a 3 after two zeros that a byte of 0-3 would follow).
    std::string unit(int type) {
        bit(1);
        while (count_ % 8) bit(0);
        std::string out("\0\0\0\1", 4);
        out += static_cast<char>(0x60 | type);
        int zeros = 0;
        for (char c : bytes_) {
            const auto b = static_cast<unsigned char>(c);
            if (zeros >= 2 && b <= 3) {
                out += '\3';
                zeros = 0;
            }
            out += c;
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return out;
    }

private:
    void bit(unsigned b) {
        if (count_ % 8 == 0) bytes_ += '\0';
        if (b) bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> (count_ % 8)));
        ++count_;
    }
    std::string bytes_;
    std::size_t count_ = 0;
};

// Baseline profile, frame numbers of four bits, picture order from the decode order, the size in
// whole 16 x 16 blocks.
std::string h264Setup(int width, int height) {
    BitWriter sps;
    sps.bits(66, 8);  // baseline
    sps.bits(0, 8);   // no constraint flags
    sps.bits(62, 8);  // level 6.2, the one for 8K
    sps.ue(0);        // parameter set 0
    sps.ue(0);        // frame numbers of 4 bits
    sps.ue(2);        // picture order follows decoding order
    sps.ue(1);        // one reference frame
    sps.bits(0, 1);   // no gaps in frame numbers
    sps.ue(static_cast<std::uint32_t>(width / 16 - 1));
    sps.ue(static_cast<std::uint32_t>(height / 16 - 1));
    sps.bits(1, 1);   // frames only
    sps.bits(1, 1);   // direct 8x8 inference
    sps.bits(0, 1);   // no cropping
    sps.bits(0, 1);   // no VUI
    BitWriter pps;
    pps.ue(0);        // picture parameter set 0
    pps.ue(0);        // of sequence parameter set 0
    pps.bits(0, 1);   // CAVLC
    pps.bits(0, 1);   // no field order
    pps.ue(0);        // one slice group
    pps.ue(0);        // one reference in list 0
    pps.ue(0);        // and in list 1
    pps.bits(0, 1);   // no weighted prediction
    pps.bits(0, 2);   // nor bi-prediction
    pps.se(0);        // QP 26
    pps.se(0);        // QS 26
    pps.se(0);        // no chroma QP offset
    pps.bits(1, 1);   // deblocking controlled per slice
    pps.bits(0, 1);   // no constrained intra
    pps.bits(0, 1);   // no redundant pictures
    return sps.unit(7) + pps.unit(8);
}

// An IDR picture of flat grey: every macroblock Intra 16x16 with DC prediction and nothing coded,
// eight bits each.
std::string h264FlatPicture(int width, int height, std::uint32_t idrId) {
    BitWriter slice;
    slice.ue(0);           // first macroblock
    slice.ue(7);           // I slice, as every slice of the picture
    slice.ue(0);           // picture parameter set 0
    slice.bits(0, 4);      // frame number
    slice.ue(idrId);       // differs between neighbouring IDR pictures
    slice.bits(0, 2);      // keep earlier pictures' output; no long-term reference
    slice.se(0);           // QP as the parameter set says
    slice.ue(1);           // no deblocking
    const long blocks = static_cast<long>(width / 16) * (height / 16);
    for (long i = 0; i < blocks; ++i) {
        slice.ue(3);       // Intra 16x16, DC prediction, no coded blocks
        slice.ue(0);       // chroma DC prediction
        slice.se(0);       // no QP change
        slice.bits(1, 1);  // the luma DC block: no coefficients
    }
    return slice.unit(5);
}

}  // namespace

mediagen::ReadyPictures HostileBodies::hugePictures(int width, int height, bool h264, int count) {
    mediagen::ReadyPictures clip;
    clip.h264 = h264;
    clip.width = width;
    clip.height = height;
    if (h264) clip.setup = h264Setup(width, height);
    // Neighbouring IDR pictures differ in their number; JPEG pictures may all be the same.
    const std::string first = h264 ? h264FlatPicture(width, height, 0) : flatJpeg(width, height, false);
    const std::string second = h264 ? h264FlatPicture(width, height, 1) : first;
    for (int i = 0; i < count; ++i) clip.pictures.push_back(i % 2 ? second : first);
    return clip;
}

std::string HostileBodies::pictureHead(bool jpeg) {
    if (jpeg) {
        const std::string small = flatJpeg(16, 16, false);
        return small.substr(0, firstScan(small, [](std::size_t) { return true; }).headerEnd);
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBigEndian(header, 640);
    putBigEndian(header, 360);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    putChunk(png, "IHDR", header);
    return png;
}

std::string HostileBodies::manyScanJpeg(int width, int height, std::size_t bytes, bool fullColour) {
    const std::string jpeg = flatJpeg(width, height, true, fullColour);
    // The first pass over AC coefficients: a spectral start past 0 and no earlier bits (Ah 0).
    const auto [start, headerEnd, end] = firstScan(jpeg, [&](std::size_t at) {
        const std::size_t spectrum = at + 5 + 2 * static_cast<unsigned char>(jpeg[at + 4]);
        return jpeg[spectrum] != 0 && (static_cast<unsigned char>(jpeg[spectrum + 2]) >> 4) == 0;
    });
    if (end <= start || bytes <= jpeg.size()) return jpeg;
    const std::string scan = jpeg.substr(start, end - start);
    std::string out = jpeg.substr(0, end);
    out.reserve(bytes + jpeg.size());
    for (std::size_t n = (bytes - jpeg.size()) / scan.size(); n > 0; --n) out += scan;
    return out.append(jpeg, end, std::string::npos);
}

std::string HostileBodies::gzipBomb(std::size_t inflatedBytes, const std::string& prefix) {
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    out += deflatedZeros(inflatedBytes, prefix);
    const std::size_t head = std::min(prefix.size(), inflatedBytes);
    const uLong headSum = crc32(0, reinterpret_cast<const Bytef*>(prefix.data()), static_cast<uInt>(head));
    const std::size_t zeros = inflatedBytes - head;
    putLittleEndian(out, static_cast<std::uint32_t>(crc32_combine(
                             headSum, checksumOfZeros(zeros, 0, crc32, crc32_combine), static_cast<z_off_t>(zeros))));
    putLittleEndian(out, static_cast<std::uint32_t>(inflatedBytes));
    return out;
}

std::string HostileBodies::flatPng(int width, int height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
    putChunk(png, "IHDR", header);
    // Each row is its filter byte and one byte a pixel, all zero: black.
    const std::size_t raw = static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) + 1);
    std::string idat("\x78\xda", 2);
    idat += deflatedZeros(raw);
    putBigEndian(idat, checksumOfZeros(raw, 1, adler32, adler32_combine));
    putChunk(png, "IDAT", idat);
    putChunk(png, "IEND", "");
    return png;
}

std::string HostileBodies::hugePage(nlohmann::json page, std::size_t bytes) {
    // The descriptions go in as text after the page is written, so a page of tens of megabytes
    // costs copying, not escaping.
    constexpr const char* kMark = "@@description@@";
    auto& videos = page["videoList"];
    for (auto& entry : videos) entry["description"] = kMark;
    const std::size_t each = bytes / std::max<std::size_t>(videos.size(), 1) + 1;
    std::string filler = "示例视频 sample clip ";
    while (filler.size() < each) filler += filler;
    const std::string text = page.dump();
    std::string out;
    out.reserve(text.size() + filler.size() * videos.size());
    const std::string mark = kMark;
    std::size_t from = 0;
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, from)) {
        out.append(text, from, at - from).append(filler);
        from = at + mark.size();
    }
    return out.append(text, from, std::string::npos);
}

std::string HostileBodies::longTitle(std::size_t bytes) {
    const std::string words = "城市夜景延时摄影 Night city e\xcc\x81\xcc\x81 time-lapse\n";
    std::string title;
    title.reserve(bytes + words.size());
    while (title.size() < bytes) title += words;
    return title;
}

}  // namespace feedserver

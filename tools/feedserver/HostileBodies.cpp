#include "tools/feedserver/HostileBodies.h"

#include <zlib.h>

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

// Raw deflate data for n zero bytes, ending in the final block. A full flush resets the
// compressor, so every mebibyte of zeros after it compresses to the same bytes: one block is
// compressed once and repeated.
std::string deflatedZeros(std::size_t n) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<Bytef> zeros(kBlock, 0);
    auto compress = [&](std::size_t size, int flush) {
        std::string out(deflateBound(&z, size) + 64, '\0');
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(size);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    const std::string block = compress(kBlock, Z_FULL_FLUSH);
    std::string out;
    out.reserve(block.size() * (n / kBlock) + 64);
    for (std::size_t i = 0; i < n / kBlock; ++i) out += block;
    out += compress(n % kBlock, Z_FINISH);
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

}  // namespace

std::string HostileBodies::gzipBomb(std::size_t inflatedBytes) {
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    out += deflatedZeros(inflatedBytes);
    putLittleEndian(out, checksumOfZeros(inflatedBytes, 0, crc32, crc32_combine));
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

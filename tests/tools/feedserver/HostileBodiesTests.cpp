/*
 * Checks the hostile bodies the feed server can send by inflating them with zlib and reading their
 * bytes. Gzip bombs must expand to exactly the size asked for, all zeros after an optional prefix,
 * while staying small. Flat PNGs must carry their size in IHDR and a full set of rows in IDAT, and
 * huge pages and long titles must reach their sizes. Attack names must round-trip.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/feedserver/HostileBodies.h"
#include "tools/feedserver/Hostility.h"

namespace {

using feedserver::HostileBodies;

// Inflates a gzip or zlib stream (windowBits 47 takes either) and counts what comes out, and
// how much of it is not zero; nothing when the stream is broken or its checksum is wrong.
struct Inflated {
    std::size_t bytes = 0;
    std::size_t nonZero = 0;
    std::string head;  // the first bytes
};

std::optional<Inflated> inflateAll(const std::string& stream) {
    z_stream z{};
    // windowBits 47 is 32 plus 15: zlib detects a gzip or zlib header on its own and uses the
    // largest window.
    if (inflateInit2(&z, 47) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    Inflated out;
    unsigned char buffer[1 << 16];
    int rc = Z_OK;
    // Each pass refills the 64 KiB buffer. The loop stops at Z_STREAM_END, at an error, or at
    // Z_BUF_ERROR once the input runs out before the stream ends.
    while (rc == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t n = sizeof buffer - z.avail_out;
        // The head comes from the first pass that yields any bytes, and holds at most 16 of them.
        if (out.bytes == 0) out.head.assign(reinterpret_cast<const char*>(buffer), std::min<std::size_t>(n, 16));
        out.bytes += n;
        for (std::size_t i = 0; i < n; ++i) out.nonZero += buffer[i] != 0;
    }
    inflateEnd(&z);
    // Anything but a clean end of stream, including a cut-off input or a bad checksum, gives
    // nothing.
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::uint32_t bigEndianAt(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

TEST(HostileBodies, gzipBombInflatesToExactlyItsSizeOfZerosAfterItsPrefixAndStaysSmall) {
    const std::string png = HostileBodies::pictureHead(false);
    struct Case {
        std::size_t size;
        std::string prefix;
    };
    // The cases are an empty bomb, a small one, and 3 MiB plus 5 bytes, which spans many buffers
    // without filling the last. That largest size is tried bare and again after a PNG's start.
    const Case cases[] = {{0, ""}, {1000, ""}, {(std::size_t{3} << 20) + 5, ""}, {(std::size_t{3} << 20) + 5, png}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.prefix.empty() ? "" : " after a PNG's start"));
        const auto inflated = inflateAll(HostileBodies::gzipBomb(c.size, c.prefix));
        ASSERT_TRUE(inflated);
        EXPECT_EQ(inflated->bytes, c.size);
        // Only 16 bytes of head are kept, so the prefix is compared up to that length.
        EXPECT_EQ(inflated->head.substr(0, c.prefix.size()), c.prefix.substr(0, 16));
        // The output's non-zero count must equal the prefix's, so every byte after the prefix is
        // zero.
        const auto nonZero = std::count_if(c.prefix.begin(), c.prefix.end(), [](char ch) { return ch != 0; });
        EXPECT_EQ(inflated->nonZero, static_cast<std::size_t>(nonZero));
    }
    EXPECT_LT(HostileBodies::gzipBomb(std::size_t{1} << 30).size(), std::size_t{2} << 20);
}

// The header announces the size and the one image chunk inflates to a filter byte and a grey
// byte a pixel on every row.
TEST(HostileBodies, flatPngHasItsSizeInTheHeaderAndEveryRowInItsData) {
    const std::string png = HostileBodies::flatPng(300, 200);
    ASSERT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    EXPECT_EQ(png.compare(12, 4, "IHDR"), 0);
    EXPECT_EQ(bigEndianAt(png, 16), 300u);
    EXPECT_EQ(bigEndianAt(png, 20), 200u);
    // The IDAT chunk starts at byte 33: the 8-byte signature, then IHDR's 12 bytes of length, type
    // and CRC, then its 13 data bytes.
    const std::size_t idat = 8 + 12 + 13;
    ASSERT_EQ(png.compare(idat + 4, 4, "IDAT"), 0);
    // The chunk data starts 8 bytes after the chunk, and its length is read from the chunk's first
    // four bytes.
    const auto inflated = inflateAll(png.substr(idat + 8, bigEndianAt(png, idat)));
    ASSERT_TRUE(inflated);
    // 200 rows, each with one filter byte plus 300 pixel bytes, give 60200 bytes.
    EXPECT_EQ(inflated->bytes, 200u * 301u);
    EXPECT_LT(HostileBodies::flatPng(12000, 12000).size(), std::size_t{1} << 20);
}

TEST(HostileBodies, hugePageAndLongTitleReachTheirSizes) {
    nlohmann::json page = {{"videoList", nlohmann::json::array({{{"title", "a"}}, {{"title", "b"}}})}};
    const auto json = nlohmann::json::parse(HostileBodies::hugePage(page, 100000));
    EXPECT_EQ(json["videoList"].size(), 2u);
    EXPECT_GE(json.dump().size(), 100000u);
    EXPECT_GE(HostileBodies::longTitle(5000).size(), 5000u);
}

TEST(HostileBodies, attackNamesRoundTrip) {
    for (auto attack : feedserver::allAttacks())
        EXPECT_EQ(feedserver::attackFromName(feedserver::attackName(attack)), attack);
    EXPECT_FALSE(feedserver::attackFromName("polite"));
}

}  // namespace

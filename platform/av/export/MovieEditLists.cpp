/*
 * Rewrites, in place, duration fields in the moov box of a finished QuickTime or MPEG-4 file so
 * its tracks end at given nanosecond lengths. shortenMovieTracks finds moov among the top-level
 * boxes, reads it whole into memory and walks its trak boxes. For each trak whose id is in the
 * map, shortenTrack lowers the last edit-list entry and the track header's duration, and it
 * answers the track's duration either way. The movie header's duration is then lowered to the
 * longest track. The same number of bytes is written back, so no box size or offset changes.
 */
#include "platform/av/export/MovieEditLists.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace av {

namespace {

// A box inside a buffer: where its body starts and ends.
struct Box {
    std::string type;
    std::size_t body;
    std::size_t end;
};

std::uint64_t readBig(const std::uint8_t* p, int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = v << 8 | p[i];
    return v;
}

void writeBig(std::uint8_t* p, int width, std::uint64_t v) {
    for (int i = width - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v & 0xff);
}

// Lists the boxes laid end to end in [from, to). A size of 1 means a 64-bit size follows the type,
// and 0 means the box runs to the range's end. A size smaller than its header or past the range
// stops the list.
std::vector<Box> children(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t to) {
    std::vector<Box> boxes;
    while (from + 8 <= to) {
        std::uint64_t size = readBig(&data[from], 4);
        std::size_t header = 8;
        if (size == 1 && from + 16 <= to) {
            size = readBig(&data[from + 8], 8);
            header = 16;
        } else if (size == 0) {
            size = to - from;
        }
        if (size < header || size > to - from) break;
        boxes.push_back({std::string(reinterpret_cast<const char*>(&data[from + 4]), 4), from + header, from + size});
        from += size;
    }
    return boxes;
}

std::optional<Box> child(const std::vector<std::uint8_t>& data, const Box& parent, const char* type) {
    for (const auto& b : children(data, parent.body, parent.end)) {
        if (b.type == type) return b;
    }
    return std::nullopt;
}

// A duration field of a full box: its offset and width, by the box's version.
struct Field {
    std::size_t at;
    int width;
};

// v0 and v1 are the field's body offsets for version 0 and version 1 boxes; version 1 widens the
// time fields to 8 bytes.
std::optional<Field> durationField(const std::vector<std::uint8_t>& data, const Box& box, std::size_t v0, std::size_t v1) {
    if (box.body >= box.end) return std::nullopt;
    const bool wide = data[box.body] == 1;
    const Field f{box.body + (wide ? v1 : v0), wide ? 8 : 4};
    if (f.at + f.width > box.end) return std::nullopt;
    return f;
}

// Shortens one track; answers its duration in the movie's timescale afterwards.
std::uint64_t shortenTrack(std::vector<std::uint8_t>& data, const Box& trak, const std::map<int, std::int64_t>& lengths_ns,
                           std::uint32_t timescale) {
    const auto tkhd = child(data, trak, "tkhd");
    const auto duration = tkhd ? durationField(data, *tkhd, 20, 28) : std::nullopt;
    if (!duration) return 0;
    // In tkhd the track id follows version/flags and the two timestamps, at body offset 12 for
    // version 0 and 20 for version 1. The duration sits 8 bytes later, at 20 or 28.
    const std::size_t idAt = tkhd->body + (data[tkhd->body] == 1 ? 20 : 12);
    std::uint64_t current = readBig(&data[duration->at], duration->width);
    const auto wanted = lengths_ns.find(static_cast<int>(readBig(&data[idAt], 4)));
    const auto edts = child(data, trak, "edts");
    const auto elst = edts ? child(data, *edts, "elst") : std::nullopt;
    if (wanted == lengths_ns.end() || !elst || elst->body + 8 > elst->end) return current;
    // For example, 5.5 s is 5500000000 ns, which is 5500 at a timescale of 1000.
    const std::uint64_t length = static_cast<std::uint64_t>(std::llround(static_cast<double>(wanted->second) * timescale / 1e9));
    if (length >= current) return current;
    // The last entry shows the media; the ones before it (an empty edit) stay.
    const bool elstWide = data[elst->body] == 1;
    const std::size_t entrySize = elstWide ? 20 : 12;
    const std::uint64_t count = readBig(&data[elst->body + 4], 4);
    // Entries start 8 bytes into the body, after version/flags and the count. Each entry is 12
    // bytes (version 0) or 20 (version 1) and is led by its duration.
    if (count == 0 || elst->body + 8 + count * entrySize > elst->end) return current;
    std::uint64_t before = 0;
    for (std::uint64_t i = 0; i + 1 < count; ++i) before += readBig(&data[elst->body + 8 + i * entrySize], elstWide ? 8 : 4);
    // With two entries and a leading 200-tick empty edit, a length of 5500 sets the last entry to
    // 5300. A length that falls within the earlier entries leaves everything as it is.
    if (length <= before) return current;
    writeBig(&data[elst->body + 8 + (count - 1) * entrySize], elstWide ? 8 : 4, length - before);
    writeBig(&data[duration->at], duration->width, length);
    return length;
}

}  // namespace

bool shortenMovieTracks(int fd, const std::map<int, std::int64_t>& lengths_ns) {
    // Find the index among the file's top-level boxes.
    off_t at = 0;
    std::uint8_t head[16];
    std::optional<std::pair<off_t, std::uint64_t>> moov;
    while (::pread(fd, head, 16, at) >= 8) {
        std::uint64_t size = readBig(head, 4);
        if (size == 1) size = readBig(head + 8, 8);
        if (size < 8) break;
        if (std::string(reinterpret_cast<char*>(head + 4), 4) == "moov") {
            moov = {at, size};
            break;
        }
        at += static_cast<off_t>(size);
    }
    // The index is read whole only when it is at most 1 GiB.
    if (!moov || moov->second > (std::uint64_t{1} << 30)) return false;
    std::vector<std::uint8_t> data(moov->second);
    if (::pread(fd, data.data(), data.size(), moov->first) != static_cast<ssize_t>(data.size())) return false;
    // moov's own header is 16 bytes when its size field is 1.
    const Box root{"moov", data.size() >= 16 && readBig(&data[0], 4) == 1 ? std::size_t{16} : std::size_t{8}, data.size()};
    const auto mvhd = child(data, root, "mvhd");
    const auto movieDuration = mvhd ? durationField(data, *mvhd, 16, 24) : std::nullopt;
    if (!movieDuration) return false;
    const bool wide = data[mvhd->body] == 1;
    // In mvhd the timescale follows version/flags and the two timestamps, at offset 12 or 20, just
    // before the duration.
    const auto timescale = static_cast<std::uint32_t>(readBig(&data[mvhd->body + (wide ? 20 : 12)], 4));
    if (timescale == 0) return false;
    std::uint64_t longest = 0;
    for (const auto& box : children(data, root.body, root.end)) {
        if (box.type == "trak") longest = std::max(longest, shortenTrack(data, box, lengths_ns, timescale));
    }
    // The movie's duration is only ever lowered, and it is left as it is when no track reported a
    // duration.
    if (longest > 0 && longest < readBig(&data[movieDuration->at], movieDuration->width)) {
        writeBig(&data[movieDuration->at], movieDuration->width, longest);
    }
    return ::pwrite(fd, data.data(), data.size(), moov->first) == static_cast<ssize_t>(data.size());
}

}  // namespace av

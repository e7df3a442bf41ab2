/*
 * Runs a local HTTP server on its own thread that serves in-memory files and holds each reply at a
 * chosen byte range until the test calls open, or fails it there after cut. The constructor
 * registers one GET handler per file and binds any free port on 127.0.0.1. It starts listening
 * only when that bind succeeded. Each request bumps that file's counter under the shared mutex and
 * streams its bytes through provide, which blocks on the condition variable once it reaches the
 * gate. The single-MP4 constructor finds the mdat box and gates its second half.
 */
#include "tests/QXUtility/GatedClipServer.h"

#include <algorithm>
#include <cstdint>

#include "platform/foundation/RunLoop.h"

namespace exporttest {

namespace {

std::uint64_t bigEndian(const std::string& bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    // Reads width bytes from position at as one unsigned big-endian number, e.g. bytes 00 00 01 10
    // with width 4 give 272; the caller keeps at + width within the string.
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

GatedClipServer::File secondHalfOfTheMedia(std::string mp4) {
    const auto [start, end] = GatedClipServer::box(mp4, "mdat");
    // The gate starts at the midpoint of mdat: a box at [100, 1100) gates [600, 1100). With no
    // mdat, box returns {0, 0}, so the gate is empty and nothing is held.
    return {"clip.mp4", std::move(mp4), start + (end - start) / 2, end};
}

}  // namespace

std::pair<std::size_t, std::size_t> GatedClipServer::box(const std::string& bytes, const char* type) {
    std::size_t at = 0;
    // Walks top-level boxes only, and requires 16 bytes left so the 64-bit size at at + 8 can
    // always be read.
    while (at + 16 <= bytes.size()) {
        std::uint64_t size = bigEndian(bytes, at, 4);
        // In MP4 a 32-bit size of 1 means the real size is in the 64-bit field after the type.
        if (size == 1) size = bigEndian(bytes, at + 8, 8);
        // Sizes under 8, including 0, stop the walk, so each step advances at least 8 bytes; a box
        // running past the end also stops it.
        if (size < 8 || at + size > bytes.size()) break;
        if (bytes.compare(at + 4, 4, type) == 0) return {at, at + size};
        at += size;
    }
    return {0, 0};
}

GatedClipServer::GatedClipServer(std::string mp4) : GatedClipServer(std::vector<File>{secondHalfOfTheMedia(std::move(mp4))}) {}

GatedClipServer::GatedClipServer(std::vector<File> files) : files_(std::move(files)), requests_(files_.size(), 0) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        server_.Get("/" + files_[i].name, [this, i](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                ++requests_[i];
            }
            const File& file = files_[i];
            res.set_content_provider(file.bytes.size(), "application/octet-stream",
                                     [this, &file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         return provide(file, offset, length, sink);
                                     });
        });
    }
    // A failed bind leaves port_ non-positive, so no thread starts and started() reports false.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ > 0) thread_ = std::thread([this] { server_.listen_after_bind(); });
}

GatedClipServer::~GatedClipServer() {
    // Opening first releases any provide call waiting at the gate, so stop and join can finish.
    open();
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

std::string GatedClipServer::url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

void GatedClipServer::open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
}

void GatedClipServer::cut() {
    std::lock_guard lock(mutex_);
    cut_ = true;
    opened_.notify_all();
}

int GatedClipServer::requests(const std::string& name) const {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].name == name) return requests_[i];
    }
    return 0;
}

bool GatedClipServer::provide(const File& file, std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    if (offset >= file.gateStart && offset < file.gateEnd) {
        // A test may be waiting for this on the main loop, which nothing else wakes.
        if (!held_.exchange(true)) ns::RunLoop::mainShared()->wakeUp();
        std::unique_lock lock(mutex_);
        // If both flags are set, cut wins: returning false fails the write, so the connection
        // drops.
        opened_.wait(lock, [this] { return open_ || cut_; });
        if (cut_) return false;
    }
    // A piece never runs into the gate, so the wait above happens at its first byte.
    std::size_t piece = std::min<std::size_t>(length, 16 * 1024);
    // Before the gate a piece ends exactly at gateStart: offset 590 with the gate at 600 gives a
    // 10-byte piece, so the next call starts on the gate.
    if (offset < file.gateStart) piece = std::min(piece, file.gateStart - offset);
    return sink.write(file.bytes.data() + offset, piece);
}

}  // namespace exporttest

#include "tests/QXUtility/GatedClipServer.h"

#include <algorithm>
#include <cstdint>

namespace exporttest {

namespace {

std::uint64_t bigEndian(const std::string& bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The byte range of the file's top-level "mdat" box, or an empty range.
std::pair<std::size_t, std::size_t> mediaData(const std::string& bytes) {
    std::size_t at = 0;
    while (at + 16 <= bytes.size()) {
        std::uint64_t size = bigEndian(bytes, at, 4);
        if (size == 1) size = bigEndian(bytes, at + 8, 8);
        if (size < 8 || at + size > bytes.size()) break;
        if (bytes.compare(at + 4, 4, "mdat") == 0) return {at, at + size};
        at += size;
    }
    return {0, 0};
}

}  // namespace

GatedClipServer::GatedClipServer(std::string bytes) : bytes_(std::move(bytes)) {
    const auto [start, end] = mediaData(bytes_);
    gateStart_ = start + (end - start) / 2;
    gateEnd_ = end;
    server_.Get("/clip.mp4", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(bytes_.size(), "video/mp4",
                                 [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     return provide(offset, length, sink);
                                 });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ > 0) thread_ = std::thread([this] { server_.listen_after_bind(); });
}

GatedClipServer::~GatedClipServer() {
    open();
    server_.stop();
    if (thread_.joinable()) thread_.join();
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

bool GatedClipServer::provide(std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    if (offset >= gateStart_ && offset < gateEnd_) {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_ || cut_; });
        if (cut_) return false;
    }
    // A piece never runs into the gate, so the wait above happens at its first byte.
    std::size_t piece = std::min<std::size_t>(length, 16 * 1024);
    if (offset < gateStart_) piece = std::min(piece, gateStart_ - offset);
    return sink.write(bytes_.data() + offset, piece);
}

}  // namespace exporttest

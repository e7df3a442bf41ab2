#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

namespace exporttest {

// Serves files on 127.0.0.1 with byte ranges, each holding back one stretch of its bytes (the
// gate) until the test opens it, so a reader can be caught at a chosen point, stalled on the
// network: in its first open, at an index after the media, in a playlist, or mid-export. Cut,
// the server instead drops the connection at the gate, as a network that fails mid-transfer.
class GatedClipServer {
public:
    struct File {
        std::string name;
        std::string bytes;
        std::size_t gateStart = 0;  // bytes [gateStart, gateEnd) wait for the gate
        std::size_t gateEnd = 0;
    };

    // One MP4 as "clip.mp4", holding back the second half of its media data. The header and an
    // index after the media stay free, so an asset can be read and an export started; the
    // export then cannot end before the gate opens.
    explicit GatedClipServer(std::string mp4);
    explicit GatedClipServer(std::vector<File> files);
    ~GatedClipServer();
    GatedClipServer(const GatedClipServer&) = delete;
    GatedClipServer& operator=(const GatedClipServer&) = delete;

    bool started() const { return port_ > 0; }
    std::string url(const std::string& name = "clip.mp4") const;
    void open();
    void cut();
    // Whether a reply has reached a gate and waits there (or was cut there); the main run loop
    // is woken when it first does. The server writes ahead of its reader, so this tells that a
    // reader stalls only where the reader needs what lies beyond the gate to go on.
    bool held() const { return held_.load(); }
    // How often the file was asked for.
    int requests(const std::string& name) const;

    // The byte range of an MP4's top-level box of the type ("mdat", "moov"), or an empty range.
    static std::pair<std::size_t, std::size_t> box(const std::string& bytes, const char* type);

private:
    // Writes from the offset, waiting at the gate while it is shut.
    bool provide(const File& file, std::size_t offset, std::size_t length, httplib::DataSink& sink);

    std::vector<File> files_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    bool cut_ = false;
    std::vector<int> requests_;  // by file
    std::atomic<bool> held_{false};
};

}  // namespace exporttest

#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace exporttest {

// Serves one MP4 on 127.0.0.1 with ranges, holding back the second half of its media data until
// the test opens the gate. The header and the index after the media stay free, so an asset can
// be read and an export started; the export then cannot end before the gate opens. Cut, the
// server instead drops the connection at the gate, as a network that fails mid-transfer.
class GatedClipServer {
public:
    explicit GatedClipServer(std::string bytes);
    ~GatedClipServer();
    GatedClipServer(const GatedClipServer&) = delete;
    GatedClipServer& operator=(const GatedClipServer&) = delete;

    bool started() const { return port_ > 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/clip.mp4"; }
    void open();
    void cut();

private:
    // Writes from the offset, waiting at the gate while it is shut.
    bool provide(std::size_t offset, std::size_t length, httplib::DataSink& sink);

    std::string bytes_;
    std::size_t gateStart_ = 0;
    std::size_t gateEnd_ = 0;
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    bool cut_ = false;
};

}  // namespace exporttest

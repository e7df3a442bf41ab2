#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "QXUtility/QXExportRelays.h"
#include "platform/av/AssetExportSession.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"

namespace QXUtility {

// Watches one running export: polls its progress and the caller's abort every 0.2 s on the main
// loop, and makes the final reports when the export ends. The export's own thread ends it, so the
// timer slot is shared under a lock: once the end is handled no tick reports again, even when the
// end comes before the timer was started.
class QXExportMonitor : public std::enable_shared_from_this<QXExportMonitor> {
public:
    static constexpr ns::Nanos kInterval = 200'000'000;

    // What a tick reads from the export and how it asks the export to stop.
    struct Session {
        std::function<float()> progress;
        std::function<void()> cancel;
    };

    QXExportMonitor(std::shared_ptr<const QXExportRelays> relays, Session session, std::string fileName,
                    std::string dstPath)
        : relays_(std::move(relays)), session_(std::move(session)), fileName_(std::move(fileName)),
          dstPath_(std::move(dstPath)) {}

    // Starts the session's export, ended by finish() on the session's thread, then queues
    // start() on the main queue.
    static void exportWithSession(const std::shared_ptr<av::AssetExportSession>& session,
                                  std::shared_ptr<const QXExportRelays> relays, std::string fileName,
                                  std::string dstPath);

    // Main queue: the repeating timer into the slot, replacing what was there.
    void start();
    // The export's thread: stops the timer, then progress 1.0 and success when the export
    // completed, else failure with its error.
    void finish(bool completed, const std::optional<ns::Error>& error);

private:
    void tick();

    std::shared_ptr<const QXExportRelays> relays_;
    Session session_;
    std::string fileName_;
    std::string dstPath_;
    std::mutex mutex_;  // guards timer_ and finished_; held while a tick relays its progress
    std::shared_ptr<ns::Timer> timer_;
    bool finished_ = false;
};

}  // namespace QXUtility

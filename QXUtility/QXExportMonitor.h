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

// Watches one export from its start: asks the caller's abort every 0.2 s on the main loop, while
// the sources are first read for what the export needs (a yes then stops those reads, so a
// stalled network never outlasts a cancel) and while the export runs (a yes cancels it, and the
// ticks relay its progress); then makes the final reports. The export's own thread ends it, so
// the timer slot is shared under a lock: once the end is handled no tick reports again, even
// when the end comes before the timer was started.
class QXExportMonitor : public std::enable_shared_from_this<QXExportMonitor> {
public:
    static constexpr ns::Nanos kInterval = 200'000'000;

    // What a tick reads from the export and how it asks the export to stop. Before the export
    // runs there is no progress to read.
    struct Session {
        std::function<float()> progress;
        std::function<void()> cancel;
    };

    QXExportMonitor(std::shared_ptr<const QXExportRelays> relays, Session session, std::string fileName,
                    std::string dstPath)
        : relays_(std::move(relays)), session_(std::move(session)), fileName_(std::move(fileName)),
          dstPath_(std::move(dstPath)) {}
    ~QXExportMonitor();

    // Watches an export still being prepared: abort is asked with the destination as far as it
    // is known, and a yes calls stopReading. Queues start() on the main queue.
    static std::shared_ptr<QXExportMonitor> watch(std::shared_ptr<const QXExportRelays> relays, std::string dstPath,
                                                  std::function<void()> stopReading);
    // Whether abort has answered yes; any thread.
    bool aborted() const;
    // Starts the session's export under its file name and path, cancelled at once when abort has
    // already said yes; finish() ends it on the session's thread.
    void exportWithSession(const std::shared_ptr<av::AssetExportSession>& session, std::string fileName,
                           std::string dstPath);
    // Ends an export that failed, or was aborted, before it started.
    void fail(const std::optional<std::string>& dstPath, const std::optional<ns::Error>& error);

    // Main queue: the repeating timer into the slot, replacing what was there.
    void start();
    // The export's thread: stops the timer, then progress 1.0 and success when the export
    // completed, else failure with its error.
    void finish(bool completed, const std::optional<ns::Error>& error);

private:
    void tick();
    void stopTimer();

    std::shared_ptr<const QXExportRelays> relays_;
    mutable std::mutex mutex_;  // guards all below; held while a tick relays its progress
    Session session_;
    std::string fileName_;
    std::string dstPath_;
    std::shared_ptr<ns::Timer> timer_;
    bool finished_ = false;
    bool aborted_ = false;
};

// What an export reports when abort stopped it: the session's own cancellation error.
ns::Error exportAbortedError();
// What an export reports for a preset name no session knows.
ns::Error unknownPresetError(const std::string& presetName);

}  // namespace QXUtility

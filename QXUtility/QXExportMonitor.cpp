/*
 * Drives the monitor's life: a repeating main-loop timer calls tick, which asks the caller's abort
 * and relays progress, while the export's completion handler calls finish and a failure before the
 * export calls fail. mutex_ guards the session callbacks, the names, the timer and both flags.
 * stopTimer sets finished_ before any final report, so a later tick or a queued start() that sees
 * it does nothing. Caller blocks run outside the lock; the exception is progress relaying, which
 * only queues onto the main queue.
 */
#include "QXUtility/QXExportMonitor.h"

#include "platform/av/MediaError.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"

namespace QXUtility {

ns::Error exportAbortedError() { return av::mediaError(av::kMediaErrorOperationCancelled, "Operation Stopped"); }

ns::Error unknownPresetError(const std::string& presetName) {
    return av::mediaError(av::kMediaErrorExportFailed, "The export preset \"" + presetName + "\" is not known.");
}

QXExportMonitor::~QXExportMonitor() { stopTimer(); }

std::shared_ptr<QXExportMonitor> QXExportMonitor::watch(std::shared_ptr<const QXExportRelays> relays, std::string dstPath,
                                                        std::function<void()> stopReading) {
    // While preparing there is no progress reader, and cancel is stopReading; the empty file name
    // is replaced when exportWithSession runs.
    auto monitor = std::make_shared<QXExportMonitor>(std::move(relays), Session{nullptr, std::move(stopReading)}, "",
                                                     std::move(dstPath));
    // The timer is scheduled on the main run loop, so start is queued there; the queued block
    // keeps the monitor alive until it runs.
    ns::dispatch::mainAsync([monitor] { monitor->start(); });
    return monitor;
}

bool QXExportMonitor::aborted() const {
    std::lock_guard lock(mutex_);
    return aborted_;
}

void QXExportMonitor::exportWithSession(const std::shared_ptr<av::AssetExportSession>& session, std::string fileName,
                                        std::string dstPath) {
    bool abortedAlready = false;
    {
        // A tick either sees the session's cancel here or has said yes before: then it is cancelled below.
        std::lock_guard lock(mutex_);
        session_ = Session{[session] { return session->progress(); }, [session] { session->cancelExport(); }};
        fileName_ = std::move(fileName);
        dstPath_ = std::move(dstPath);
        abortedAlready = aborted_;
    }
    if (abortedAlready) session->cancelExport();
    // The handler holds the session only weakly; if it is gone by then, the export counts as not
    // completed and has no error.
    std::weak_ptr<av::AssetExportSession> weakSession = session;
    session->exportAsynchronouslyWithCompletionHandler([self = shared_from_this(), weakSession] {
        const auto ended = weakSession.lock();
        const bool completed = ended && ended->status() == av::AssetExportSessionStatus::Completed;
        self->finish(completed, ended ? ended->error() : std::nullopt);
    });
}

void QXExportMonitor::start() {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    if (timer_) timer_->invalidate();
    std::weak_ptr<QXExportMonitor> weak = weak_from_this();
    // The timer captures the monitor weakly, so it never keeps a released monitor alive.
    timer_ = ns::RunLoop::main().scheduleTimer(kInterval, true, [weak](ns::Timer&) {
        if (auto self = weak.lock()) self->tick();
    });
}

void QXExportMonitor::tick() {
    std::string path;
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        path = dstPath_;
    }
    // The caller's block runs without the lock: it may take its time.
    if (relays_->hasAbort() && relays_->shouldAbort(path)) {
        std::function<void()> cancel;
        {
            std::lock_guard lock(mutex_);
            aborted_ = true;
            cancel = session_.cancel;
        }
        if (cancel) cancel();
        return;
    }
    if (!relays_->hasProgress()) return;
    // Under the lock, so this report is queued before the final ones or not at all.
    std::lock_guard lock(mutex_);
    // Nothing is relayed after finish has run, or before a session supplies progress.
    if (finished_ || !session_.progress) return;
    relays_->relayProgress(fileName_, dstPath_, session_.progress());
}

void QXExportMonitor::stopTimer() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void QXExportMonitor::fail(const std::optional<std::string>& dstPath, const std::optional<ns::Error>& error) {
    stopTimer();
    if (relays_->hasFailure()) relays_->relayFailure(dstPath, error);
}

void QXExportMonitor::finish(bool completed, const std::optional<ns::Error>& error) {
    stopTimer();
    std::string fileName, dstPath;
    {
        std::lock_guard lock(mutex_);
        fileName = fileName_;
        dstPath = dstPath_;
    }
    if (completed) {
        // Progress 1.0 is queued before success, and the serial main queue delivers them in that
        // order.
        if (relays_->hasProgress()) relays_->relayProgress(fileName, dstPath, 1.0f);
        if (relays_->hasSuccess()) relays_->relaySuccess(dstPath);
    } else if (relays_->hasFailure()) {
        relays_->relayFailure(dstPath, error);
    }
}

}  // namespace QXUtility

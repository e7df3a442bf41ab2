#include "QXUtility/QXExportMonitor.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"

namespace QXUtility {

void QXExportMonitor::exportWithSession(const std::shared_ptr<av::AssetExportSession>& session,
                                        std::shared_ptr<const QXExportRelays> relays, std::string fileName,
                                        std::string dstPath) {
    Session polled{[session] { return session->progress(); }, [session] { session->cancelExport(); }};
    auto monitor = std::make_shared<QXExportMonitor>(std::move(relays), std::move(polled), std::move(fileName),
                                                     std::move(dstPath));
    std::weak_ptr<av::AssetExportSession> weakSession = session;
    session->exportAsynchronouslyWithCompletionHandler([monitor, weakSession] {
        const auto ended = weakSession.lock();
        const bool completed = ended && ended->status() == av::AssetExportSessionStatus::Completed;
        monitor->finish(completed, ended ? ended->error() : std::nullopt);
    });
    ns::dispatch::mainAsync([monitor] { monitor->start(); });
}

void QXExportMonitor::start() {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    if (timer_) timer_->invalidate();
    std::weak_ptr<QXExportMonitor> weak = weak_from_this();
    timer_ = ns::RunLoop::main().scheduleTimer(kInterval, true, [weak](ns::Timer&) {
        if (auto self = weak.lock()) self->tick();
    });
}

void QXExportMonitor::tick() {
    if (relays_->hasAbort() && relays_->shouldAbort(dstPath_)) {
        if (session_.cancel) session_.cancel();
        return;
    }
    if (!relays_->hasProgress()) return;
    // Under the lock, so this report is queued before the final ones or not at all.
    std::lock_guard lock(mutex_);
    if (finished_) return;
    relays_->relayProgress(fileName_, dstPath_, session_.progress ? session_.progress() : 0.0f);
}

void QXExportMonitor::finish(bool completed, const std::optional<ns::Error>& error) {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        if (timer_) timer_->invalidate();
        timer_.reset();
    }
    if (completed) {
        if (relays_->hasProgress()) relays_->relayProgress(fileName_, dstPath_, 1.0f);
        if (relays_->hasSuccess()) relays_->relaySuccess(dstPath_);
    } else if (relays_->hasFailure()) {
        relays_->relayFailure(dstPath_, error);
    }
}

}  // namespace QXUtility

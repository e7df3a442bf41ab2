/*
 * Carries an export's reports to the main queue and asks its abort block synchronously. Each relay
 * captures a shared pointer to this object, so the blocks stay alive until the queued report runs.
 * The arguments are copied into the queued closure.
 */
#include "QXUtility/QXExportRelays.h"

#include "platform/foundation/Dispatch.h"

namespace QXUtility {

std::shared_ptr<QXExportRelays> QXExportRelays::make(ExportAbortBlock abort, ExportProgressBlock progress,
                                                     ExportSuccessBlock success, ExportFailureBlock failure) {
    return std::make_shared<QXExportRelays>(std::move(abort), std::move(progress), std::move(success),
                                            std::move(failure));
}

bool QXExportRelays::shouldAbort(const std::string& dstPath) const { return abort_ && abort_(dstPath); }

void QXExportRelays::relayProgress(const std::string& fileName, const std::string& dstPath, float progress) const {
    ns::dispatch::mainAsync([self = shared_from_this(), fileName, dstPath, progress] {
        // The block is checked again when the report runs; if it is empty, the report does
        // nothing.
        if (self->progress_) self->progress_(fileName, dstPath, progress);
    });
}

void QXExportRelays::relaySuccess(const std::string& dstPath) const {
    ns::dispatch::mainAsync([self = shared_from_this(), dstPath] {
        if (self->success_) self->success_(dstPath);
    });
}

void QXExportRelays::relayFailure(const std::optional<std::string>& dstPath, const std::optional<ns::Error>& error) const {
    ns::dispatch::mainAsync([self = shared_from_this(), dstPath, error] {
        if (self->failure_) self->failure_(dstPath, error);
    });
}

}  // namespace QXUtility

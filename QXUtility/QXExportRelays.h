#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

namespace QXUtility {

// The four caller blocks every export takes. Any may be empty; an empty block is never called.
// Asked on the thread that does the work; true asks the running export to stop.
using ExportAbortBlock = std::function<bool(const std::string& dstPath)>;
using ExportProgressBlock = std::function<void(const std::string& fileName, const std::string& dstPath, float progress)>;
using ExportSuccessBlock = std::function<void(const std::string& dstPath)>;
// The destination is absent when none was formed yet; the error may be absent too.
using ExportFailureBlock =
    std::function<void(const std::optional<std::string>& dstPath, const std::optional<ns::Error>& error)>;

// One export's caller blocks and the relays that carry progress, success and failure to the main
// queue, whatever thread reports. Every asynchronous step of the export holds this object, so the
// blocks live until the last report has run. The main queue is serial: reports arrive in the
// order they were made.
class QXExportRelays : public std::enable_shared_from_this<QXExportRelays> {
public:
    static std::shared_ptr<QXExportRelays> make(ExportAbortBlock abort, ExportProgressBlock progress,
                                                ExportSuccessBlock success, ExportFailureBlock failure);

    bool hasAbort() const { return static_cast<bool>(abort_); }
    bool hasProgress() const { return static_cast<bool>(progress_); }
    bool hasSuccess() const { return static_cast<bool>(success_); }
    bool hasFailure() const { return static_cast<bool>(failure_); }

    // Asked synchronously on the calling thread; false without a block.
    bool shouldAbort(const std::string& dstPath) const;
    void relayProgress(const std::string& fileName, const std::string& dstPath, float progress) const;
    void relaySuccess(const std::string& dstPath) const;
    void relayFailure(const std::optional<std::string>& dstPath, const std::optional<ns::Error>& error) const;

    QXExportRelays(ExportAbortBlock abort, ExportProgressBlock progress, ExportSuccessBlock success,
                   ExportFailureBlock failure)
        : abort_(std::move(abort)), progress_(std::move(progress)), success_(std::move(success)),
          failure_(std::move(failure)) {}

private:
    ExportAbortBlock abort_;
    ExportProgressBlock progress_;
    ExportSuccessBlock success_;
    ExportFailureBlock failure_;
};

}  // namespace QXUtility

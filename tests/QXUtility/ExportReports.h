/*
 * Collects the callbacks an export gives its caller as Report entries, in arrival order, with the
 * thread each one came on. progress, success and failure each hand out a block that appends one
 * entry, and the query methods summarise the list for assertions.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "QXUtility/QXExportRelays.h"
#include "platform/foundation/RunLoop.h"

namespace exporttest {

// What an export told its caller, in arrival order, and whether it arrived on the main thread.
struct Report {
    enum Kind { Progress, Success, Failure } kind;
    std::string fileName;
    // Optional because the failure block may be given no path.
    std::optional<std::string> path;
    // Only progress entries set this; success and failure entries keep 0.
    float fraction = 0;
    std::optional<ns::Error> error;
    // Taken from ns::isMainThread at the moment the entry is appended.
    bool onMain = false;
};

class ExportReports {
public:
    // The returned blocks capture this, so the ExportReports must outlive every monitor holding
    // them.
    QXUtility::ExportProgressBlock progress() {
        return [this](const std::string& fileName, const std::string& path, float fraction) {
            reports.push_back({Report::Progress, fileName, path, fraction, std::nullopt, ns::isMainThread()});
        };
    }
    QXUtility::ExportSuccessBlock success() {
        // Success entries carry an empty file name and only the path.
        return [this](const std::string& path) { reports.push_back({Report::Success, "", path, 0, std::nullopt, ns::isMainThread()}); };
    }
    QXUtility::ExportFailureBlock failure() {
        return [this](const std::optional<std::string>& path, const std::optional<ns::Error>& error) {
            reports.push_back({Report::Failure, "", path, 0, error, ns::isMainThread()});
        };
    }

    // True only when the last entry is a success or failure; an empty list counts as not ended.
    bool ended() const {
        return !reports.empty() && (reports.back().kind == Report::Success || reports.back().kind == Report::Failure);
    }
    // Progress fractions in arrival order, leaving out success and failure entries.
    std::vector<float> fractions() const {
        std::vector<float> out;
        for (const auto& r : reports) {
            if (r.kind == Report::Progress) out.push_back(r.fraction);
        }
        return out;
    }
    // An empty list counts as all on the main thread.
    bool allOnMain() const {
        for (const auto& r : reports) {
            if (!r.onMain) return false;
        }
        return true;
    }

    std::vector<Report> reports;
};

}  // namespace exporttest

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/SidModel.h"
#include "app/VideoModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"

// The process-wide feed client: fetches one page of the feed, turns the JSON reply into records
// on the worker that fetched it and hands them back on the main thread.
class DataManager : public std::enable_shared_from_this<DataManager> {
public:
    using SidList = std::vector<std::shared_ptr<SidModel>>;
    using VideoList = std::vector<std::shared_ptr<VideoModel>>;
    using SuccessBlock = std::function<void(const SidList& sids, const VideoList& videos)>;
    using VideoListBlock = std::function<void(const VideoList& videos, std::nullptr_t)>;
    using FailedBlock = std::function<void(const ns::Error& error)>;

    // The records of one reply; lists that are missing, or are not lists, give none.
    struct Reply {
        SidList sids;
        VideoList videos;
    };

    // A page of ten entries is some ten kilobytes; a reply a hundred times that is no page.
    static constexpr std::size_t kMaximumReplyBytes = std::size_t{1} << 20;

    static std::shared_ptr<DataManager> shareManager();

    // Starts the request from a global queue, which also parses the reply. On the main thread
    // later: after a transport failure (an address that is not a URL, or a reply past
    // kMaximumReplyBytes, included) the error is logged, failed(error) runs, then success with two
    // empty lists; otherwise the stored lists are replaced and success runs with the records. An
    // absent callback is skipped.
    void getSIDArrayWithURLString(const std::string& URLString, SuccessBlock success, FailedBlock failed);
    // The same fetch with one list, read from the reply's key listID; stores nothing, and after a
    // transport failure only failed runs.
    void getVideoListWithURLString(const std::string& URLString, const std::string& listID,
                                   VideoListBlock success, FailedBlock failed);

    // The records of the last parsed reply; absent before the first. Main thread only.
    const std::optional<SidList>& sidArray() const { return sidArray_; }
    const std::optional<VideoList>& videoArray() const { return videoArray_; }

    // The total time a request may take (the phone's default is 60 s).
    ns::Nanos timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(ns::Nanos interval) { timeoutInterval_ = interval; }

    static Reply parseReply(std::string_view data);
    static VideoList parseVideoList(std::string_view data, std::string_view listID);

private:
    struct Outcome;
    using Completion = std::function<void(const Outcome&)>;
    using Parse = std::function<Reply(std::string_view data)>;

    // Fetches and parses on a global queue; the completion runs on the main queue.
    void load(const std::string& URLString, Parse parse, Completion completion);
    static void logFailure(const ns::Error& error);

    std::optional<SidList> sidArray_;
    std::optional<VideoList> videoArray_;
    ns::Nanos timeoutInterval_ = 60 * ns::kNanosPerSecond;
};

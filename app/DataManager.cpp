/*
 * Fetches a feed address on a global queue, parses the reply there, and delivers the outcome on
 * the main queue. load carries a request from address to Outcome. Each public fetch gives load a
 * parser and a completion. The first parses both lists and stores them on the instance. The second
 * parses one named list and stores nothing. Captured shared_from_this keeps the instance alive
 * until each callback has run, so it must be owned by a shared_ptr.
 */
#include "app/DataManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLConnection.h"
#include "platform/sdk/logging/Log.h"

namespace {

constexpr ns::Nanos kConnectTimeout = 15 * ns::kNanosPerSecond;

nlohmann::json parseJson(std::string_view data) {
    // With exceptions off, malformed or empty data parses to a discarded value, which is not an
    // object, so recordsOf gives no records.
    return nlohmann::json::parse(data.begin(), data.end(), nullptr, /*allow_exceptions=*/false);
}

// One record per element of root[key] that is an object; other elements are skipped, and a
// value that is not a list gives no records.
template <typename Record>
std::vector<std::shared_ptr<Record>> recordsOf(const nlohmann::json& root, const std::string& key) {
    std::vector<std::shared_ptr<Record>> records;
    // A root that is not an object, such as the discarded value from a failed parse, gives an
    // empty list.
    if (!root.is_object()) return records;
    const auto list = root.find(key);
    if (list == root.end() || !list->is_array()) return records;
    for (const auto& element : *list) {
        if (!element.is_object()) continue;
        auto record = std::make_shared<Record>();
        record->setValuesForKeysWithDictionary(element);
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace

// What load hands the completion: an error, or the parsed reply. The reply is left empty when
// there is an error.
struct DataManager::Outcome {
    std::optional<ns::Error> error;
    Reply reply;
};

std::shared_ptr<DataManager> DataManager::shareManager() {
    // Never released, as on the phone: requests still running at exit find it in place.
    static auto* shared = new std::shared_ptr<DataManager>(std::make_shared<DataManager>());
    return *shared;
}

DataManager::Reply DataManager::parseReply(std::string_view data) {
    const nlohmann::json root = parseJson(data);
    return Reply{recordsOf<SidModel>(root, "videoSidList"), recordsOf<VideoModel>(root, "videoList")};
}

DataManager::VideoList DataManager::parseVideoList(std::string_view data, std::string_view listID) {
    return recordsOf<VideoModel>(parseJson(data), std::string(listID));
}

void DataManager::logFailure(const ns::Error& error) {
    sdk::Log::shared().log(true, sdk::LogLevelAll, sdk::LogFlagError, 0, __FILE__, __func__, __LINE__, std::nullopt,
                           ns::stringWithFormat("错误%@", error.description()));
}

void DataManager::load(const std::string& URLString, Parse parse, Completion completion) {
    // Read on the calling thread, so a later setTimeoutInterval does not change a request already
    // started.
    const ns::Nanos total = timeoutInterval_;
    // The request owns the client, the address and the completion until it has called back.
    ns::dispatch::globalAsync(ns::dispatch::Priority::Default, [self = shared_from_this(), URLString, total,
                                                                parse = std::move(parse),
                                                                completion = std::move(completion)] {
        auto outcome = std::make_shared<Outcome>();
        if (auto url = ns::URL::URLWithString(URLString)) {
            // The connect timeout is the smaller of 15 s and the total: with the default 60 s it
            // is 15 s, and with a 10 s total it is 10 s.
            ns::URLRequest request{*url, std::min(kConnectTimeout, total), total, kMaximumReplyBytes};
            ns::URLReply reply = ns::URLConnection::sendSynchronousRequest(request);
            outcome->error = std::move(reply.error);
            // Parsed here, so a large reply never holds up the main thread.
            if (!outcome->error) outcome->reply = parse(reply.data);
        } else {
            // An address URLWithString rejects never reaches the network and is reported like a
            // transport failure.
            outcome->error = ns::URLConnection::unsupportedURLError();
        }
        // The outcome is shared, so the main-queue block refers to the parsed lists instead of
        // copying them; self stays alive until the completion runs.
        ns::dispatch::mainAsync([self, outcome, completion] { completion(*outcome); });
    });
}

void DataManager::getSIDArrayWithURLString(const std::string& URLString, SuccessBlock success, FailedBlock failed) {
    load(URLString, &DataManager::parseReply,
         [self = shared_from_this(), success = std::move(success), failed = std::move(failed)](const Outcome& outcome) {
        if (outcome.error) {
            // The stored lists stay as they were; the caller still gets its empty success call.
            logFailure(*outcome.error);
            if (failed) failed(*outcome.error);
            if (success) success({}, {});
            return;
        }
        // Both lists are replaced together, empty ones included, so sidArray and videoArray always
        // come from the same reply.
        self->videoArray_ = outcome.reply.videos;
        self->sidArray_ = outcome.reply.sids;
        if (success) success(outcome.reply.sids, outcome.reply.videos);
    });
}

void DataManager::getVideoListWithURLString(const std::string& URLString, const std::string& listID,
                                            VideoListBlock success, FailedBlock failed) {
    // listID is copied into the parser because the parser runs on the worker after this call has
    // returned. The sid list stays empty.
    auto parse = [listID](std::string_view data) { return Reply{{}, parseVideoList(data, listID)}; };
    load(URLString, parse, [success = std::move(success), failed = std::move(failed)](const Outcome& outcome) {
        if (outcome.error) {
            logFailure(*outcome.error);
            if (failed) failed(*outcome.error);
            return;
        }
        // The second argument is always null.
        if (success) success(outcome.reply.videos, nullptr);
    });
}

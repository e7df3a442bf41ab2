#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/feedserver/Hostility.h"

#include "tools/feedserver/ClipSet.h"

namespace feedserver {

// How the feed pages misbehave; covers, media and the other addresses are never affected.
enum class Fault {
    None,
    ServerError,    // HTTP 500 with an HTML page
    Garbage,        // HTTP 200 with bytes that are not JSON
    TopLevelArray,  // HTTP 200 with the page's video list as the whole reply
    WrongTypes,     // HTTP 200 with values of the wrong types (FaultBodies::wrongTypes)
    Slow,           // the normal page after the configured delay
    ClosedMidBody,  // the connection closes after half of the announced body
};

std::optional<Fault> faultFromName(std::string_view name);
std::string_view faultName(Fault fault);

struct FeedServerOptions {
    int port = 0;                       // 0: any free port
    std::size_t entries = 5010;         // enough for every offset the feed screen draws
    std::filesystem::path mediaDir;     // empty: no clips are generated or served
    ClipSet clips = ClipSet::quick();   // what the entries play
    Fault fault = Fault::None;
    std::chrono::milliseconds slowDelay{3000};
    Attack attack = Attack::None;
    std::vector<std::string> localFiles;  // files the attacks name, besides the system's own
    std::map<std::string, std::string> onlineParams = {
        {"SecondsOfHomeInterstitialAd", "5"},
        {"HowManyHitsForOneInterstitialAd", "3"},
    };
};

// The sample feed on 127.0.0.1 only. Addresses inside its replies point back at itself.
class FeedServer {
public:
    static constexpr const char* kOnlineParamsPath = "/online_params.json";
    static constexpr const char* kHouseAdPath = "/ads/house.png";
    static constexpr const char* kProbePath = "/probe";

    explicit FeedServer(FeedServerOptions options = {});
    ~FeedServer();
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    // Prepares the clips, binds and starts serving on a thread of its own.
    bool start(std::string* error = nullptr);
    // Ends the serving thread; a slow reply in progress is cut short.
    void stop();

    int port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:<port>"
    // The page address for a start offset, as the feed screen writes it.
    std::string pageUrl(long long offset) const;
    static std::string pagePath(long long offset);

    void setFault(Fault fault, std::chrono::milliseconds slowDelay = std::chrono::milliseconds(3000));
    // How often the attacks' local service was reached (it should never be).
    int foreignContacts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace feedserver

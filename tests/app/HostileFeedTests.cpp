#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/AppSession.h"
#include "app/ViewController.h"
#include "platform/av/Player.h"
#include "platform/av/PlayerItem.h"
#include "platform/av/VideoPicture.h"
#include "platform/foundation/Dispatch.h"
#include "platform/sdk/rating/RatingPrompt.h"
#include "platform/ui/Button.h"
#include "player/RJPlayer.h"
#include "tests/app/FeedScreenFixture.h"
#include "tools/feedserver/FeedServer.h"
#include "tools/mediagen/TestMp4.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using feedserver::Attack;
using Clock = std::chrono::steady_clock;

constexpr bool kSanitized = testsupport::kUnderSanitizers;
// Bounds from what the runs show, with room for a loaded machine. Run offscreen, the app peaks at
// 45-125 MB (185-220 MB under the sanitizers, whose shadow memory and quarantine of freed blocks
// add to it), and its snapshots, a quarter of a second apart, come at most 0.6 s apart (1.1 s);
// the faults they catch took 0.3-1.8 GB and stalled the frames for 1.3 to 28 seconds. An exit
// of a minute was seen too.
constexpr long kPeakMemoryBoundKB = (kSanitized ? 400L : 200L) * 1024;
constexpr double kFrameGapBoundSeconds = kSanitized ? 2 : 1;
constexpr double kExitBoundSeconds = 4;
constexpr double kRunSeconds = 3;
constexpr auto kRunDeadline = std::chrono::seconds(60);
// Playing hostile videos in this process, which shares the bound: 65-140 MB at the peak (230-540
// MB under the sanitizers), where the faults took gigabytes; one turn of the frames takes at most
// 0.2 s.
constexpr long kPlayingMemoryBoundKB = (kSanitized ? 800L : 250L) * 1024;
constexpr double kTurnBoundSeconds = 0.5;
// How long a hostile video may take to fail or show its first picture, and how long the app
// runs on after that.
constexpr auto kSettleDeadline = std::chrono::seconds(20);
constexpr auto kAfterSettling = std::chrono::milliseconds(1000);
// The most pixels a picture is decoded with (4096 x 2304) and shown with (1920 x 1080).
constexpr long kDecodedPicturePixels = 4096L * 2304;
constexpr long kShownPicturePixels = 1920L * 1080;

// Files of someone else that a feed names: a page of JSON, another app's video and a pipe whose
// reader would wait for good. Each is watched, so any process that opens one is seen.
class Canaries {
public:
    explicit Canaries(const fs::path& dir) {
        fs::create_directories(dir);
        const fs::path page = dir / "secret-page.json";
        std::ofstream(page) << R"({"videoList":[{"title":"from a local file"}]})";
        const fs::path clip = dir / "other-app" / "clip.mp4";
        fs::create_directories(clip.parent_path());
        mediagen::TestMp4Options options;
        options.durationSeconds = 0.5;
        std::string error;
        EXPECT_TRUE(mediagen::writeTestMp4(clip, options, &error)) << error;
        const fs::path pipe = dir / "pipe";
        EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        paths_ = {page.string(), clip.string(), pipe.string()};
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const auto& path : paths_) EXPECT_GE(::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS), 0);
    }
    ~Canaries() { ::close(fd_); }

    const std::vector<std::string>& paths() const { return paths_; }

    // How often any of them was opened or read since they were made.
    int touches() const {
        int n = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) return n;
            for (char* p = buffer; p < buffer + got; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++n;
        }
    }

private:
    std::vector<std::string> paths_;
    int fd_ = -1;
};

feedserver::FeedServerOptions hostileOptions(Attack attack, const Canaries& canaries) {
    feedserver::FeedServerOptions options;
    options.attack = attack;
    options.localFiles = canaries.paths();
    return options;
}

// The app's settings pointed at the server, so every address it asks for is the feed's.
std::map<std::string, std::string> appSettings(const feedserver::FeedServer& server) {
    const std::string base = server.baseUrl();
    return {
        {"CLIPVORA_FEED_HOST", base},
        {"CLIPVORA_ANALYTICS_ENDPOINT", base + feedserver::FeedServer::kOnlineParamsPath},
        {"CLIPVORA_REACHABILITY_PROBE", base + feedserver::FeedServer::kProbePath},
        {"CLIPVORA_AD_ENDPOINT", base + "/ads"},
        {"SDL_AUDIODRIVER", "dummy"},
    };
}

// What one offscreen run of the app came to.
struct AppRun {
    bool exited = false;
    int status = -1;
    long peakMemoryKB = 0;
    double longestFrameGapSeconds = 0;  // between snapshots taken a quarter of a second apart
    double exitSeconds = 0;             // from the last snapshot to the end of the process
    std::size_t snapshots = 0;
};

// The process's own peak of resident memory. A spawned process's resource usage would also count
// the memory of the test that spawned it, which it shared until it started the app.
long highWaterKB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

// The snapshots' write times tell the frames apart; the end of the process comes after the last.
void readSnapshots(const fs::path& dir, double endedAt, AppRun& run) {
    std::vector<double> times;
    for (const auto& entry : fs::directory_iterator(dir)) {
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) == 0) times.push_back(seconds(info.st_mtim));
    }
    std::sort(times.begin(), times.end());
    run.snapshots = times.size();
    for (std::size_t i = 1; i < times.size(); ++i)
        run.longestFrameGapSeconds = std::max(run.longestFrameGapSeconds, times[i] - times[i - 1]);
    if (!times.empty()) run.exitSeconds = endedAt - times.back();
}

// Runs the real app offscreen for a few seconds in its own home, then waits, bounded, for it to end.
AppRun runApp(const fs::path& work, const std::map<std::string, std::string>& settings) {
    const fs::path snapshots = work / "snapshots";
    std::map<std::string, std::optional<std::string>> env(settings.begin(), settings.end());
    env["CLIPVORA_HOME"] = (work / "home").string();
    env["CLIPVORA_KEYCHAIN_DIR"] = (work / "keychain").string();
    const std::vector<std::string> envText = testsupport::environmentWith(env);
    std::vector<char*> envp;
    for (const auto& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string app = CLIPVORA_APP, runFor = std::to_string(kRunSeconds), dir = snapshots.string();
    std::vector<char*> argv = {const_cast<char*>(app.c_str()), const_cast<char*>("--offscreen"),
                               const_cast<char*>("--seconds"), const_cast<char*>(runFor.c_str()),
                               const_cast<char*>("--interval"), const_cast<char*>("0.25"),
                               const_cast<char*>("--snapshots"), const_cast<char*>(dir.c_str()), nullptr};
    AppRun run;
    pid_t pid = 0;
    if (::posix_spawn(&pid, app.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return run;
    // Waits for the end without reaping, so the process stays readable until it is sampled last.
    auto ended = std::async(std::launch::async, [pid] {
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return seconds(now);
    });
    const auto deadline = Clock::now() + kRunDeadline;
    while (ended.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        run.peakMemoryKB = std::max(run.peakMemoryKB, highWaterKB(pid));
        if (Clock::now() > deadline) ::kill(pid, SIGKILL);
    }
    run.exited = Clock::now() <= deadline;
    const double endedAt = ended.get();
    ::waitpid(pid, &run.status, 0);
    readSnapshots(snapshots, endedAt, run);
    return run;
}

// A test's name for an attack: its name without the dashes.
std::string testName(const ::testing::TestParamInfo<Attack>& info) {
    std::string name;
    for (char c : feedserver::attackName(info.param)) {
        if (c != '-') name += c;
    }
    return name;
}

class HostileFeed : public ::testing::TestWithParam<Attack> {};

// Whatever the feed sends, the app reads no local file and reaches no local service, stays far
// from the memory the faults took, keeps drawing frames, and exits promptly at the end of its run.
TEST_P(HostileFeed, appReadsNoLocalFileStaysSmallKeepsDrawingAndExitsPromptly) {
    testsupport::TempDir work;
    Canaries canaries(work.path() / "elsewhere");
    feedserver::FeedServer server(hostileOptions(GetParam(), canaries));
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;

    const AppRun run = runApp(work.path(), appSettings(server));

    ASSERT_TRUE(run.exited) << "still running after " << kRunDeadline.count() << " s";
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status;
    EXPECT_EQ(canaries.touches(), 0);
    EXPECT_EQ(server.foreignContacts(), 0);
    EXPECT_LT(run.peakMemoryKB, kPeakMemoryBoundKB);
    EXPECT_GE(run.snapshots, 2u);
    EXPECT_LT(run.longestFrameGapSeconds, kFrameGapBoundSeconds);
    EXPECT_LT(run.exitSeconds, kExitBoundSeconds);
    RecordProperty("peakMemoryKB", std::to_string(run.peakMemoryKB));
    RecordProperty("longestFrameGapMs", std::to_string(static_cast<int>(run.longestFrameGapSeconds * 1000)));
    RecordProperty("exitMs", std::to_string(static_cast<int>(run.exitSeconds * 1000)));
}

INSTANTIATE_TEST_SUITE_P(App, HostileFeed, ::testing::ValuesIn(feedserver::allAttacks()), testName);

// The app in this process against a hostile feed, so its play buttons can be pressed.
class HostilePlayTest : public feedtest::FeedScreenFixture, public ::testing::WithParamInterface<Attack> {
protected:
    void SetUp() override {
        FeedScreenFixture::SetUp();
        virtualLoop_ = ns::RunLoop::mainShared();
        ns::RunLoop::setMain(realLoop_);
        server_ = std::make_unique<feedserver::FeedServer>(hostileOptions(GetParam(), canaries_));
        std::string error;
        ASSERT_TRUE(server_->start(&error)) << error;
        for (const auto& [name, value] : appSettings(*server_))
            env_.push_back(std::make_unique<testsupport::ScopedEnv>(name, value));
        sdk::RatingPrompt::setShared(sdk::RatingPrompt::create());
        session_ = AppSession::launch();
    }
    void TearDown() override {
        if (session_) session_->feedScreen()->releaseVKPlayer();
        ns::dispatch::waitForGlobalIdle();
        sdk::RatingPrompt::setShared(nullptr);
        session_.reset();
        ns::RunLoop::setMain(virtualLoop_);
        realLoop_.reset();
        FeedScreenFixture::TearDown();
    }

    // Runs the app until the feed shows its first page; false when it does not within the time.
    bool firstPageShown() {
        return realLoop_->runUntil(
            [&] {
                session_->turn();
                return session_->feedScreen()->dataSource().size() == 10;
            },
            30 * ns::kNanosPerSecond);
    }

    // Runs the app's frames for the time given; answers the longest time one took.
    double runFrames(std::chrono::milliseconds period) {
        double longest = 0;
        const auto end = Clock::now() + period;
        while (Clock::now() < end) {
            const auto start = Clock::now();
            realLoop_->runUntil([] { return true; }, ns::millis(16));
            session_->turn();
            longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
        }
        return longest;
    }

    testsupport::TempDir work_;
    Canaries canaries_{work_.path()};
    testsupport::ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
    std::shared_ptr<ns::RunLoop> virtualLoop_;
    std::shared_ptr<ns::RunLoop> realLoop_ = std::make_shared<ns::RunLoop>(std::make_shared<ns::MonotonicClock>());
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env_;
    std::unique_ptr<AppSession> session_;
};

// Pressing play on every card of a page whose videos are local files, devices or other schemes
// opens none of them, loads nothing and never holds up the main thread.
TEST_P(HostilePlayTest, playingEveryCardOpensNoLocalFileAndKeepsTheMainThreadMoving) {
    auto feed = session_->feedScreen();
    ASSERT_TRUE(firstPageShown());

    double longest = 0;
    for (long row = 0; row < 10; ++row) {
        SCOPED_TRACE(feed->dataSource()[static_cast<std::size_t>(row)]->mp4_url().value_or("(none)"));
        ui::Button play;
        play.setTag(row);
        feed->startPlayVideo(play);
        longest = std::max(longest, runFrames(std::chrono::milliseconds(150)));
        const auto item = feed->rjPlayer()->currentItem();
        EXPECT_TRUE(!item || item->status() != av::PlayerItemStatus::ReadyToPlay);
    }
    EXPECT_LT(longest, kTurnBoundSeconds);
    RecordProperty("longestTurnMs", std::to_string(static_cast<int>(longest * 1000)));
    EXPECT_EQ(canaries_.touches(), 0);
    EXPECT_EQ(server_->foreignContacts(), 0);
}

INSTANTIATE_TEST_SUITE_P(App, HostilePlayTest,
                         ::testing::Values(Attack::LocalPaths, Attack::DeviceFiles, Attack::ForeignSchemes,
                                           Attack::ForeignRedirects),
                         testName);

// What playing the first two cards of a page comes to under an attack on the videos: words of
// the failure of each, or nothing for a video that plays.
struct VideoOutcome {
    Attack attack;
    const char* evenRow;
    const char* oddRow;
};

constexpr VideoOutcome kVideoOutcomes[] = {
    {Attack::EndlessPlaylist, "playlists", "playlists"},
    {Attack::EndlessPictures, "without a packet", "without a packet"},
    {Attack::CompressedVideos, "without a packet", "without a packet"},
    {Attack::UntrustedCertificate, "certificate", "certificate"},
    // 7680 x 4320 H.264 is refused; 8192 x 8192 Motion JPEG decodes at a quarter of each side.
    {Attack::HugeVideos, "larger than this player decodes", nullptr},
};

const VideoOutcome& outcomeOf(Attack attack) {
    return *std::find_if(std::begin(kVideoOutcomes), std::end(kVideoOutcomes),
                         [attack](const VideoOutcome& o) { return o.attack == attack; });
}

std::vector<Attack> videoAttacks() {
    std::vector<Attack> attacks;
    for (const auto& o : kVideoOutcomes) attacks.push_back(o.attack);
    return attacks;
}

// Starts the peak over from what the process holds now (what the server built to attack with
// is its own, not the app's).
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

class HostileVideoTest : public HostilePlayTest {};

// Videos that never end, inflate without end, are pictures of 8K or come from a host whose
// certificate nobody signed: each fails with its reason, or plays decoded reduced, while the
// process stays small and the main thread keeps drawing.
TEST_P(HostileVideoTest, eachVideoFailsWithItsReasonOrPlaysReducedWhileMemoryStaysBounded) {
    auto feed = session_->feedScreen();
    ASSERT_TRUE(firstPageShown());
    const VideoOutcome& outcome = outcomeOf(GetParam());
    resetPeakMemory();

    double longest = 0;
    for (long row = 0; row < 2; ++row) {
        const char* reason = row % 2 ? outcome.oddRow : outcome.evenRow;
        SCOPED_TRACE(feed->dataSource()[static_cast<std::size_t>(row)]->mp4_url().value_or("(none)"));
        ui::Button play;
        play.setTag(row);
        feed->startPlayVideo(play);
        const auto item = feed->rjPlayer()->currentItem();
        ASSERT_NE(item, nullptr);
        std::shared_ptr<const av::VideoPicture> shown;
        const auto settled = [&] {
            if (reason) return item->status() == av::PlayerItemStatus::Failed;
            if (!shown) shown = feed->rjPlayer()->player()->currentVideoFrame(realLoop_->now());
            return shown != nullptr;
        };
        const auto deadline = Clock::now() + kSettleDeadline;
        while (!settled() && Clock::now() < deadline) longest = std::max(longest, runFrames(std::chrono::milliseconds(50)));
        // A while longer: what the item still holds or reads would show now.
        longest = std::max(longest, runFrames(kAfterSettling));
        if (reason) {
            ASSERT_EQ(item->status(), av::PlayerItemStatus::Failed);
            EXPECT_NE(item->error().value_or("").find(reason), std::string::npos) << item->error().value_or("");
        } else {
            ASSERT_NE(shown, nullptr) << item->error().value_or("no picture");
            EXPECT_EQ(item->status(), av::PlayerItemStatus::ReadyToPlay);
            const av::PresentationSize size = item->presentationSize();
            EXPECT_LE(size.width * size.height, static_cast<double>(kDecodedPicturePixels));
            EXPECT_LE(shown->width() * shown->height(), kShownPicturePixels);
        }
    }
    const long peakKB = highWaterKB(::getpid());
    EXPECT_LT(peakKB, kPlayingMemoryBoundKB);
    EXPECT_LT(longest, kTurnBoundSeconds);
    RecordProperty("peakMemoryKB", std::to_string(peakKB));
    RecordProperty("longestTurnMs", std::to_string(static_cast<int>(longest * 1000)));
}

INSTANTIATE_TEST_SUITE_P(App, HostileVideoTest, ::testing::ValuesIn(videoAttacks()), testName);

}  // namespace

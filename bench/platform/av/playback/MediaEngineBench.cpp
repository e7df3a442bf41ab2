// What the media engine costs while it plays, draws and waits, and how soon a tap shows a
// picture. Each figure is a whole play of a generated clip through the real FFmpeg engine with
// SDL's dummy audio device open, measured as process CPU time (getrusage) or wall time.
//
// Environment:
//   CLIPVORA_BENCH_MEDIA  directory for the generated clips (kept, so a script can hand the same
//                         clip to the ffmpeg command-line tool); default: a fresh temporary one
//   CLIPVORA_BENCH_URL    address of the clip for the first-frame figure (e.g. the sample feed
//                         server's); default: the 640x360 clip from a loopback server in-process
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/av/Player.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Offscreen.h"
#include "platform/render/Renderer.h"
#include "platform/ui/PlayerLayer.h"
#include "platform/ui/View.h"
#include "tools/mediagen/TestMp4.h"

namespace {

constexpr ns::Nanos kDisplayInterval_ns = ns::kNanosPerSecond / 60;
constexpr ns::Nanos kPausedSpan_ns = ns::seconds(5);
constexpr double kCardSliderWidth = 165;  // points, in a card of the feed

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The clips, made once per directory.
class BenchMedia {
public:
    static BenchMedia& shared() {
        static BenchMedia media;
        return media;
    }
    // 8 s of 1280x720 at 30 frames a second, B-frames and a keyframe every 2 s, with sound.
    const std::filesystem::path& hd() const { return hd_; }
    // A clip as the sample feed serves it: 640x360, 10 s, index at the end.
    const std::filesystem::path& feed() const { return feed_; }
    const std::filesystem::path& dir() const { return dir_; }
    double hdSeconds() const { return 8.0; }

private:
    BenchMedia() {
        const char* given = std::getenv("CLIPVORA_BENCH_MEDIA");
        dir_ = given ? std::filesystem::path(given)
                     : std::filesystem::temp_directory_path() / ("clipvora-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        hd_ = dir_ / "hd720p30.mp4";
        feed_ = dir_ / "feed360p.mp4";
        mediagen::TestMp4Options hd;
        hd.durationSeconds = hdSeconds();
        hd.width = 1280;
        hd.height = 720;
        hd.framesPerSecond = 30;
        hd.keyframeSeconds = 2;
        hd.bFrames = 2;
        make(hd_, hd);
        mediagen::TestMp4Options feed;
        feed.durationSeconds = 10;
        feed.width = 640;
        feed.height = 360;
        make(feed_, feed);
    }
    static void make(const std::filesystem::path& path, const mediagen::TestMp4Options& options) {
        if (std::filesystem::exists(path)) return;
        std::string error;
        if (!mediagen::writeTestMp4(path, options, &error)) throw std::runtime_error("cannot make a clip: " + error);
    }
    std::filesystem::path dir_, hd_, feed_;
};

// The process's main loop on the monotonic clock, with SDL's dummy sound device.
struct MainLoop {
    std::shared_ptr<ns::RunLoop> loop = std::make_shared<ns::RunLoop>(std::make_shared<ns::MonotonicClock>());
    MainLoop() {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ns::RunLoop::setMain(loop);
    }
    bool runUntil(const std::function<bool()>& pred, ns::Nanos timeout = ns::seconds(60)) {
        return loop->runUntil(pred, timeout);
    }
    // Runs the loop for a while, waking for nothing but its own work.
    void idleFor(ns::Nanos span) {
        bool over = false;
        loop->performAfter(span, [&over] { over = true; });
        runUntil([&] { return over; });
    }
};

// One item on a player, with its end noted.
struct Playback {
    std::shared_ptr<av::PlayerItem> item;
    std::shared_ptr<av::Player> player;
    bool ended = false;

    explicit Playback(const ns::URL& url) : item(av::PlayerItem::playerItemWithURL(url)) {
        ns::NotificationCenter::defaultCenter().addObserver(this, av::kPlayerItemDidPlayToEndTimeNotification,
                                                            ns::objectIdentity(item),
                                                            [this](const ns::Notification&) { ended = true; });
        player = av::Player::playerWithPlayerItem(item);
    }
    ~Playback() {
        ns::NotificationCenter::defaultCenter().removeObserver(this);
        player->replaceCurrentItemWithPlayerItem(nullptr);
    }
    bool ready() const { return item->status() != av::PlayerItemStatus::Unknown; }
};

// Takes the newest due picture at the display's rate, as a window does; with a canvas, draws
// each new one into it through the renderer.
class Display {
public:
    Display(ns::RunLoop& loop, std::shared_ptr<av::Player> player, bool draw) : player_(std::move(player)) {
        if (draw) {
            root_ = ui::View::initWithFrame({0, 0, 1280, 720});
            auto layer = ui::PlayerLayer::playerLayerWithPlayer(player_);
            layer->setFrame({0, 0, 1280, 720});
            root_->layer()->addSublayer(layer);
            canvas_ = std::make_unique<render::Offscreen>(ui::Size{1280, 720}, 1.0);
        }
        timer_ = loop.scheduleTimer(kDisplayInterval_ns, true, [this](ns::Timer&) { refresh(); }, ns::RunLoopMode::Common);
    }
    ~Display() { timer_->invalidate(); }
    int shown() const { return shown_; }

private:
    void refresh() {
        const ns::Nanos now = ns::RunLoop::main().now();
        const auto frame = player_->currentVideoFrame(now);
        if (!frame || frame.get() == last_) return;
        last_ = frame.get();
        ++shown_;
        if (canvas_) canvas_->draw(renderer_, *root_, now);
    }

    std::shared_ptr<av::Player> player_;
    std::shared_ptr<ns::Timer> timer_;
    std::shared_ptr<ui::View> root_;
    std::unique_ptr<render::Offscreen> canvas_;
    render::Renderer renderer_;
    const void* last_ = nullptr;
    int shown_ = 0;
};

void playWhole(benchmark::State& state, bool draw) {
    const auto& media = BenchMedia::shared();
    for (auto _ : state) {
        MainLoop main;
        Playback p(ns::URL::fileURLWithPath(media.hd().string()));
        if (!main.runUntil([&] { return p.ready(); }) || p.item->status() != av::PlayerItemStatus::ReadyToPlay) {
            state.SkipWithError("the clip did not become ready");
            return;
        }
        Display display(*main.loop, p.player, draw);
        const double cpu0 = processCpuSeconds();
        p.player->play();
        if (!main.runUntil([&] { return p.ended; })) {
            state.SkipWithError("the clip did not play to its end");
            return;
        }
        const double cpu = processCpuSeconds() - cpu0;
        state.counters["cpu_per_video_s"] = cpu / media.hdSeconds();
        state.counters["pictures_shown"] = display.shown();
    }
}

void BM_PlayAndConvert720p30(benchmark::State& state) { playWhole(state, false); }
void BM_PlayAndDraw720p30(benchmark::State& state) { playWhole(state, true); }

void BM_Paused720p30(benchmark::State& state) {
    const auto& media = BenchMedia::shared();
    for (auto _ : state) {
        MainLoop main;
        Playback p(ns::URL::fileURLWithPath(media.hd().string()));
        // The player view keeps its slider in step through an observer that fires every half
        // point of a card-wide slider.
        const double interval_s = 0.5 * media.hdSeconds() / kCardSliderWidth;
        auto observer = p.player->addPeriodicTimeObserverForInterval(av::Time::makeWithSeconds(interval_s, 1'000'000'000),
                                                                     [](av::Time) {});
        p.player->play();
        if (!main.runUntil([&] { return p.player->currentTime().seconds() >= 1.0; })) {
            state.SkipWithError("the clip did not play");
            return;
        }
        p.player->pause();
        // Let the decoders fill what they fill after a pause and the sound device close, then count.
        main.idleFor(ns::seconds(2));
        const double cpu0 = processCpuSeconds();
        main.idleFor(kPausedSpan_ns);
        state.counters["core_fraction"] = (processCpuSeconds() - cpu0) / ns::toSeconds(kPausedSpan_ns);
        p.player->removeTimeObserver(observer);
    }
}

// A loopback server for the clips' directory, unless an address is given.
class Source {
public:
    Source() {
        if (const char* url = std::getenv("CLIPVORA_BENCH_URL")) {
            url_ = url;
            return;
        }
        server_.set_mount_point("/media", BenchMedia::shared().dir().string());
        const int port = server_.bind_to_any_port("127.0.0.1");
        serving_ = std::thread([this] { server_.listen_after_bind(); });
        url_ = "http://127.0.0.1:" + std::to_string(port) + "/media/" + BenchMedia::shared().feed().filename().string();
    }
    ~Source() {
        server_.stop();
        if (serving_.joinable()) serving_.join();
    }
    const std::string& url() const { return url_; }

private:
    httplib::Server server_;
    std::thread serving_;
    std::string url_;
};

void BM_TapToFirstFrameLoopback(benchmark::State& state) {
    Source source;
    const auto url = ns::URL::URLWithString(source.url());
    if (!url) {
        state.SkipWithError("no usable address");
        return;
    }
    for (auto _ : state) {
        MainLoop main;
        const auto start = std::chrono::steady_clock::now();
        Playback p(*url);
        p.player->play();
        const bool shown = main.runUntil([&] { return p.player->currentVideoFrame(main.loop->now()) != nullptr; });
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (!shown) {
            state.SkipWithError("no picture came");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}

}  // namespace

BENCHMARK(BM_PlayAndConvert720p30)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlayAndDraw720p30)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Paused720p30)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TapToFirstFrameLoopback)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/av/AssetImageGenerator.h"
#include "platform/av/Player.h"
#include "platform/av/ffmpeg/FFmpegInput.h"
#include "platform/av/playback/AudioOutput.h"
#include "platform/av/playback/FFmpegEngine.h"
#include "platform/av/playback/FFmpegPipeline.h"
#include "platform/av/playback/FrameQueue.h"
#include "platform/av/playback/PlaybackClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/platform/av/TestClips.h"
#include "tests/platform/av/TitledClip.h"
#include "tools/feedserver/HostileBodies.h"
#include "tools/mediagen/TestMp4.h"
#include "tests/support/LoopbackMediaServer.h"
#include "tests/support/TestSupport.h"

using av::Player;
using av::PlayerItem;
using av::PlayerItemStatus;
using av::Time;
using avtest::Clips;

namespace {


using testsupport::RealMainLoop;

std::shared_ptr<PlayerItem> fileItem(const std::filesystem::path& path) {
    return PlayerItem::playerItemWithURL(ns::URL::fileURLWithPath(path.string()));
}

// Plays an item and notes when it posts its end.
struct Playback {
    RealMainLoop main;
    std::shared_ptr<PlayerItem> item;
    std::shared_ptr<Player> player;
    int ends = 0;

    explicit Playback(std::shared_ptr<PlayerItem> i) : item(std::move(i)) {
        ns::NotificationCenter::defaultCenter().addObserver(
            this, av::kPlayerItemDidPlayToEndTimeNotification, ns::objectIdentity(item),
            [this](const ns::Notification&) { ++ends; });
        player = Player::playerWithPlayerItem(item);
    }
    ~Playback() {
        ns::NotificationCenter::defaultCenter().removeObserver(this);
        player->replaceCurrentItemWithPlayerItem(nullptr);
    }
    bool waitUntilSettled() {
        return main.runUntil([&] { return item->status() != PlayerItemStatus::Unknown; });
    }
    // For conditions that other threads change without posting to the main queue: the loop
    // looks again at a display's pace.
    bool waitFor(const std::function<bool()>& condition) {
        auto display = main.loop().scheduleTimer(ns::millis(10), true, [](ns::Timer&) {}, ns::RunLoopMode::Common);
        const bool met = main.runUntil(condition);
        display->invalidate();
        return met;
    }
};

}  // namespace

TEST(FFmpegPlayback, fileBecomesReadyWithItsDurationAndLoadsAheadWhilePaused) {
    Playback p(fileItem(Clips::shared().threeSeconds()));

    ASSERT_TRUE(p.waitUntilSettled());
    EXPECT_EQ(p.item->status(), PlayerItemStatus::ReadyToPlay);
    EXPECT_NEAR(p.item->duration().seconds(), 3.0, 0.1);
    EXPECT_EQ(p.item->asset()->duration(), p.item->duration());
    ASSERT_TRUE(p.main.runUntil([&] { return p.item->playbackLikelyToKeepUp(); }));
    const auto& ranges = p.item->loadedTimeRanges();
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.front().start.seconds(), 0.0);
    EXPECT_GE(ranges.back().end().seconds(), 1.0);
    EXPECT_FALSE(p.item->playbackBufferEmpty());
    EXPECT_EQ(p.player->currentTime().seconds(), 0.0);
}

TEST(FFmpegPlayback, playsToTheEndPostsOnceAndPauses) {
    Playback p(fileItem(Clips::shared().oneSecond()));
    p.player->play();

    ASSERT_TRUE(p.main.runUntil([&] { return p.ends > 0; }));
    p.main.loop().advance(0);
    EXPECT_EQ(p.ends, 1);
    EXPECT_EQ(p.player->rate(), 0.0);
    EXPECT_EQ(p.player->currentTime(), p.item->duration());
}

TEST(FFmpegPlayback, seekLandsAtTheTargetAndShowsItsPicture) {
    Playback p(fileItem(Clips::shared().threeSeconds()));
    ASSERT_TRUE(p.waitUntilSettled());
    std::optional<bool> finished;

    p.player->seekToTime(Time::makeWithSeconds(2.0, 600), [&](bool done) { finished = done; });
    ASSERT_TRUE(p.main.runUntil([&] { return finished.has_value(); }));

    EXPECT_EQ(finished, true);
    EXPECT_NEAR(p.player->currentTime().seconds(), 2.0, 0.05);
    std::shared_ptr<const av::VideoPicture> frame;
    ASSERT_TRUE(p.main.runUntil([&] { return (frame = p.player->currentVideoFrame(0)) != nullptr; }));
    EXPECT_NEAR(ns::toSeconds(frame->pts_ns), 2.0, 0.05);
    // The picture drawn is the decoded one, colour for colour, as a still taken at its time.
    const auto still = av::AssetImageGenerator(p.item->asset()).copyCGImageAtTime(Time::fromNanos(frame->pts_ns), nullptr, nullptr);
    ASSERT_NE(still, nullptr);
    for (const int x : {5, 100, 170, 250, 315}) {
        const std::uint32_t argb = frame->pixel(x, 90);
        const std::uint8_t* rgba = &still->rgba[(90 * static_cast<std::size_t>(still->width) + x) * 4];
        EXPECT_NEAR((argb >> 16) & 0xff, rgba[0], 2) << "red at " << x;
        EXPECT_NEAR((argb >> 8) & 0xff, rgba[1], 2) << "green at " << x;
        EXPECT_NEAR(argb & 0xff, rgba[2], 2) << "blue at " << x;
    }
}

TEST(FFmpegPlayback, newestDueFrameIsHandedOverWhilePlayingEvenWhenNobodyTookTheEarlierOnes) {
    Playback p(fileItem(Clips::shared().threeSeconds()));
    double seen_s = 0;
    auto ticks = p.player->addPeriodicTimeObserverForInterval(Time::make(20, 1000), [&](Time t) { seen_s = t.seconds(); });
    p.player->play();
    ASSERT_TRUE(p.main.runUntil([&] { return seen_s >= 1.5; }));

    const auto frame = p.player->currentVideoFrame(0);
    const double now_s = p.player->currentTime().seconds();

    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width(), 320);
    EXPECT_EQ(frame->height(), 180);
    EXPECT_LE(ns::toSeconds(frame->pts_ns), now_s);
    EXPECT_GT(ns::toSeconds(frame->pts_ns), now_s - 0.5);
    EXPECT_GE(frame->stride(), 320 * 4);
    EXPECT_EQ(frame->pixel(160, 90) >> 24, 0xffu) << "video is opaque";
    // Asked again before the next picture is due, the same picture comes back.
    EXPECT_EQ(p.player->currentVideoFrame(0), p.player->currentVideoFrame(0));
}

// What lets the window sleep between pictures: while playing, the next picture is due within one
// frame (25 a second here) of the one shown; while paused none is coming; a seek's picture is
// looked for until it has shown, also while paused.
TEST(FFmpegPlayback, tellsWhenTheNextPictureIsDueAndThatNoneIsWhilePaused) {
    Playback p(fileItem(Clips::shared().threeSeconds()));
    ASSERT_TRUE(p.waitUntilSettled());
    const auto now = [&] { return p.main.loop().now(); };
    ASSERT_TRUE(p.waitFor([&] { return p.player->currentVideoFrame(now()) != nullptr; }));
    EXPECT_EQ(p.player->nextVideoFrameDue(now()), std::nullopt) << "paused before playing";

    p.player->play();
    ASSERT_TRUE(p.waitFor([&] { return p.player->currentTime().seconds() >= 0.5; }));
    for (int i = 0; i < 5; ++i) {
        const ns::Nanos at = now();
        const auto shown = p.player->currentVideoFrame(at);
        const auto due = p.player->nextVideoFrameDue(at);
        ASSERT_TRUE(due.has_value());
        EXPECT_GE(*due, at);
        EXPECT_LE(*due, at + ns::millis(40));
        ASSERT_TRUE(p.waitFor([&] { return p.player->currentVideoFrame(now()) != shown; }));
    }

    p.player->pause();
    p.player->currentVideoFrame(now());  // the window draws what was due when it paused
    EXPECT_EQ(p.player->nextVideoFrameDue(now()), std::nullopt);

    std::optional<bool> landed;
    p.player->seekToTime(Time::makeWithSeconds(2.0, 600), [&](bool done) { landed = done; });
    const ns::Nanos seekAt = now();
    EXPECT_EQ(p.player->nextVideoFrameDue(seekAt), seekAt) << "the seek's picture is looked for";
    ASSERT_TRUE(p.main.runUntil([&] { return landed.has_value(); }));
    ASSERT_TRUE(p.waitFor([&] {
        const auto frame = p.player->currentVideoFrame(now());
        return frame && frame->pts_ns >= ns::seconds(1.9);
    }));
    EXPECT_EQ(p.player->nextVideoFrameDue(now()), std::nullopt) << "shown, paused: nothing more is coming";
}

TEST(FFmpegPlayback, unplayableMediaFails) {
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "garbage.mp4") << std::string(4096, '\x5a');
    std::ofstream(dir.path() / "empty.mp4");
    std::ofstream(dir.path() / "text.mp4") << "this is not a video\n";
    for (const char* name : {"garbage.mp4", "empty.mp4", "text.mp4", "missing.mp4"}) {
        SCOPED_TRACE(name);
        Playback p(fileItem(dir.path() / name));
        ASSERT_TRUE(p.waitUntilSettled());
        EXPECT_EQ(p.item->status(), PlayerItemStatus::Failed);
        EXPECT_TRUE(p.item->error().has_value());
    }
}

// Pictures larger than the player decodes fail the item with the reason, also where no header
// gives their size before the first picture (MPEG-TS): no picture would ever show.
TEST(FFmpegPlayback, picturesLargerThanThePlayerDecodesFailTheItemWhereverTheSizeComesFrom) {
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(mediagen::writeReadyPictures(dir.path() / "huge.mp4", feedserver::HostileBodies::hugePictures(7680, 4320, true, 3), &error)) << error;
    ASSERT_TRUE(avtest::remux(dir.path() / "huge.mp4", dir.path() / "huge.ts", "mpegts", {}));
    testsupport::LoopbackMediaServer ranged(dir.path(), {});
    testsupport::LoopbackMediaServer whole(dir.path(), {.ranges = false});
    const std::vector<std::pair<std::string, std::shared_ptr<PlayerItem>>> items = {
        {"mp4 file", fileItem(dir.path() / "huge.mp4")},
        {"ts file", fileItem(dir.path() / "huge.ts")},
        {"ts ranges", PlayerItem::playerItemWithURL(*ns::URL::URLWithString(ranged.url("huge.ts")))},
        {"ts whole", PlayerItem::playerItemWithURL(*ns::URL::URLWithString(whole.url("huge.ts")))},
        {"mp4 whole", PlayerItem::playerItemWithURL(*ns::URL::URLWithString(whole.url("huge.mp4")))},
    };
    for (const auto& [name, item] : items) {
        SCOPED_TRACE(name);
        Playback p(item);
        p.player->play();
        ASSERT_TRUE(p.main.runUntil([&] { return p.item->status() == PlayerItemStatus::Failed || p.ends > 0; }));
        EXPECT_EQ(p.item->status(), PlayerItemStatus::Failed);
        ASSERT_TRUE(p.item->error().has_value());
        EXPECT_NE(p.item->error()->find("larger than this player decodes"), std::string::npos) << *p.item->error();
    }
}

// A live playlist is loaded again and again, each load replacing the one before: its loads
// together may come to more than one playlist may hold, and it plays on to its end. A single
// load over the limit fails the item with the reason, where the demuxer would take the failed
// load for the end. The window of two one-second segments moves on by one at each load until
// the playlist ends; comments make each load as large as the case asks.
TEST(FFmpegPlayback, aLivePlaylistPlaysOnPastManyReloadsButNotPastOneTooLarge) {
    testsupport::TempDir dir;
    mediagen::TestMp4Options o;
    o.durationSeconds = 4;
    o.container = mediagen::Container::Hls;
    o.hlsSegmentSeconds = 1;
    ASSERT_TRUE(mediagen::writeTestMp4(dir.path() / "piece.m3u8", o));
    std::filesystem::remove(dir.path() / "piece.m3u8");  // the live playlist below names its pieces
    constexpr int kSegments = 4, kWindow = 2;
    const auto comments = [](std::size_t bytes) {
        std::string text;
        while (text.size() < bytes) text += "# a comment that a player skips, as long as a line may be\n";
        return text;
    };
    const struct {
        const char* name;
        std::size_t firstLoad, laterLoads;
        bool plays;
    } cases[] = {
        {"600 KB at each load", 600'000, 600'000, true},
        {"a second load of 1.2 MB", 10'000, 1'200'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex mutex;
        int loads = 0;
        httplib::Server server;
        server.Get("/live.m3u8", [&](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            const int start = std::min(loads, kSegments - kWindow);
            std::string body = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:" +
                               std::to_string(start) + "\n" + comments(loads ? c.laterLoads : c.firstLoad);
            for (int i = start; i < start + kWindow; ++i) body += "#EXTINF:1.0,\npiece" + std::to_string(i) + ".ts\n";
            if (start == kSegments - kWindow) body += "#EXT-X-ENDLIST\n";
            ++loads;
            res.set_content(body, "application/vnd.apple.mpegurl");
        });
        ASSERT_TRUE(server.set_mount_point("/", dir.path().string()));
        const int port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        std::thread serving([&] { server.listen_after_bind(); });
        {
            Playback p(PlayerItem::playerItemWithURL(*ns::URL::URLWithString("http://127.0.0.1:" + std::to_string(port) + "/live.m3u8")));
            p.player->play();
            EXPECT_TRUE(p.main.runUntil([&] { return p.ends > 0 || p.item->status() == PlayerItemStatus::Failed; }));
            if (c.plays) {
                EXPECT_NE(p.item->status(), PlayerItemStatus::Failed) << p.item->error().value_or("");
                EXPECT_EQ(p.ends, 1);
                EXPECT_GT(p.player->currentTime().seconds(), kSegments - 1.0) << "played to the playlist's end";
            } else {
                EXPECT_EQ(p.item->status(), PlayerItemStatus::Failed);
                EXPECT_NE(p.item->error().value_or("").find("playlists are larger than 1 MiB"), std::string::npos)
                    << p.item->error().value_or("");
            }
        }
        server.stop();
        serving.join();
    }
}

TEST(FFmpegPlayback, httpAddressFromLoopbackServerPlaysWhateverTheSchemesCase) {
    httplib::Server server;
    ASSERT_TRUE(server.set_mount_point("/media", Clips::shared().dir().string()));
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    const std::string authority = "://127.0.0.1:" + std::to_string(port) + "/media/";
    for (const char* scheme : {"http", "HTTP", "hTtP"}) {
        SCOPED_TRACE(scheme);
        Playback p(PlayerItem::playerItemWithURL(*ns::URL::URLWithString(scheme + authority + "one.mp4")));
        p.player->play();

        ASSERT_TRUE(p.main.runUntil([&] { return p.ends > 0; }));
        EXPECT_NEAR(p.item->duration().seconds(), 1.0, 0.1);
    }
    Playback missing(PlayerItem::playerItemWithURL(*ns::URL::URLWithString("http" + authority + "nothing.mp4")));
    ASSERT_TRUE(missing.waitUntilSettled());
    EXPECT_EQ(missing.item->status(), PlayerItemStatus::Failed);
    server.stop();
    serving.join();
}

TEST(FFmpegPlayback, audioDeviceDrivesTheClockWhenOneOpens) {
    RealMainLoop main;
    bool ready = false, ended = false;
    av::MediaEngine::Events events;
    events.ready = [&](Time, av::PresentationSize) { ready = true; };
    events.failed = [&](std::string) { ready = true; };
    events.playedToEnd = [&] { ended = true; };
    av::FFmpegEngine engine(ns::URL::fileURLWithPath(Clips::shared().oneSecond().string()), events);

    ASSERT_TRUE(main.runUntil([&] { return ready; }));
    // The device opens on the decoder's thread, once the engine knows there is sound.
    ASSERT_TRUE(main.runUntil([&] { return engine.usesAudioClock(); })) << "no sound device opened";
    engine.setRate(1);
    ASSERT_TRUE(main.runUntil([&] { return ended; }));
    EXPECT_NEAR(engine.currentTime().seconds(), 1.0, 0.1);
}

// A server that never answers must not hold the app: the player goes at once, and the read it
// was blocked in stops through FFmpeg's interrupt callback (the server sees the client hang up
// long before any network time-out).
TEST(FFmpegPlayback, releasingAPlayerNeverWaitsForAServerThatDoesNotAnswer) {
    testsupport::LoopbackMediaServer silent(Clips::shared().dir(), {.neverAnswers = true});
    ASSERT_TRUE(silent.isListening());
    {
        Playback p(PlayerItem::playerItemWithURL(*ns::URL::URLWithString(silent.url("three.mp4"))));
        ASSERT_TRUE(silent.waitForRequests(1, std::chrono::seconds(10)));
    }
    EXPECT_TRUE(silent.waitForHangUps(1, std::chrono::seconds(5)));
}

// The player view seeks to 0 as it loads an address. From a server that sends only whole files
// that seek costs no second request: the reader is there already.
TEST(FFmpegPlayback, aSeekToWhereTheReaderIsLeavesTheInputAlone) {
    testsupport::TempDir dir;
    mediagen::TestMp4Options options;
    options.container = mediagen::Container::Mp4Faststart;  // nothing to go back for while it opens
    std::string error;
    ASSERT_TRUE(mediagen::writeTestMp4(dir.path() / "clip.mp4", options, &error)) << error;
    testsupport::LoopbackMediaServer whole(dir.path(), {.ranges = false});
    Playback p(PlayerItem::playerItemWithURL(*ns::URL::URLWithString(whole.url("clip.mp4"))));
    std::optional<bool> finished;

    p.player->seekToTime(Time::makeWithSeconds(0, 1), [&](bool done) { finished = done; });

    ASSERT_TRUE(p.waitFor([&] { return finished.has_value() && p.player->currentVideoFrame(0) != nullptr; }));
    EXPECT_EQ(finished, true);
    EXPECT_EQ(p.item->status(), PlayerItemStatus::ReadyToPlay);
    EXPECT_EQ(p.player->currentVideoFrame(0)->pts_ns, 0);
    EXPECT_EQ(whole.requests(), 1);
}

// A device wakes many times a second even for silence: while nothing plays it is closed.
TEST(FFmpegPlayback, theSoundDeviceClosesWhileNothingPlaysAndOpensAgainToPlay) {
    Playback p(fileItem(Clips::shared().threeSeconds()));
    p.player->play();
    ASSERT_TRUE(p.waitFor([&] { return p.player->currentTime().seconds() >= 0.3; }));
    const auto output = av::AudioOutput::shared();
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->isDeviceOpen());

    p.player->pause();
    ASSERT_TRUE(p.waitFor([&] { return !output->isDeviceOpen(); }));
    const double pausedAt = p.player->currentTime().seconds();
    p.player->play();

    ASSERT_TRUE(p.waitFor([&] { return p.player->currentTime().seconds() >= pausedAt + 0.3; }));
    EXPECT_TRUE(output->isDeviceOpen());
}

// Stopping playback never frees the decoders, the input and the picture buffers on the thread
// that stops it (the main thread, for a player), even when the workers stop at once: the thread
// that joins them frees everything, the picture queue last.
TEST(FFmpegPlayback, aRetiredPipelineIsFreedOnAThreadOfItsOwn) {
    RealMainLoop main;
    std::mutex mutex;
    std::condition_variable freed;
    std::optional<std::thread::id> freedOn;
    auto clock = std::make_shared<av::PlaybackClock>(main.loop().clockShared());
    std::shared_ptr<av::FrameQueue> frames(new av::FrameQueue(4, clock), [&](av::FrameQueue* queue) {
        delete queue;
        std::lock_guard lock(mutex);
        freedOn = std::this_thread::get_id();
        freed.notify_all();
    });
    auto pipeline = std::make_unique<av::FFmpegPipeline>(ns::URL::fileURLWithPath(Clips::shared().threeSeconds().string()),
                                                         av::FFmpegPipeline::Callbacks{}, frames);
    pipeline->start();
    // The clock stands still, so the decoder fills the queue and waits: its buffers are all made.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (frames->size() < 4 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(frames->size(), 4u);
    frames.reset();

    av::FFmpegPipeline::retire(std::move(pipeline));

    std::unique_lock lock(mutex);
    ASSERT_TRUE(freed.wait_for(lock, std::chrono::seconds(10), [&] { return freedOn.has_value(); }));
    EXPECT_NE(*freedOn, std::this_thread::get_id());
}


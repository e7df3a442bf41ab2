#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include <httplib.h>

#include <filesystem>
#include <thread>

#include "platform/foundation/NotificationCenter.h"
#include "tests/player/PlayerFixture.h"
#include "tests/support/LoopbackMediaServer.h"
#include "tools/mediagen/TestMp4.h"

namespace {


using testsupport::RealMainLoop;

// Serves a directory on loopback for the scope.
struct LoopbackServer {
    httplib::Server server;
    int port = -1;
    std::thread serving;
    explicit LoopbackServer(const std::string& dir) {
        if (!server.set_mount_point("/media", dir)) return;
        port = server.bind_to_any_port("127.0.0.1");
        if (port > 0) serving = std::thread([this] { server.listen_after_bind(); });
    }
    ~LoopbackServer() {
        server.stop();
        if (serving.joinable()) serving.join();
    }
    std::string address(const std::string& scheme, const std::string& name) const {
        return scheme + "://127.0.0.1:" + std::to_string(port) + "/media/" + name;
    }
};

struct FinishedPlays {
    int count = 0;
    FinishedPlays() {
        ns::NotificationCenter::defaultCenter().addObserver(this, kRJPlayerFinishedPlayNotificationKey, nullptr,
                                                            [this](const ns::Notification&) { ++count; });
    }
    ~FinishedPlays() { ns::NotificationCenter::defaultCenter().removeObserver(this); }
};

// The player's bundle and a home container whose Documents folder holds clips the app saved.
struct SavedClips {
    playertest::PlayerBundle bundle{30};
    testsupport::TempDir home;
    testsupport::ScopedEnv homeEnv{"CLIPVORA_HOME", home.str()};
    std::filesystem::path dir = home.path() / "Documents";

    SavedClips() { std::filesystem::create_directories(dir); }
    bool save(const std::string& name, const mediagen::TestMp4Options& options) {
        std::string error;
        const bool written = mediagen::writeTestMp4(dir / name, options, &error);
        if (!written) ADD_FAILURE() << name << ": " << error;
        return written;
    }
};

// A one-second clip played to its end in a card-sized player: from the path of a file the app
// saved in its container and from a loopback address, also one whose scheme is in capitals.
TEST(RJPlayerFFmpeg, playsAGeneratedClipToItsEndFromAFileAndFromALoopbackAddress) {
    SavedClips saved;
    const auto& dir = saved.dir;
    mediagen::TestMp4Options options;
    options.durationSeconds = 1.0;
    ASSERT_TRUE(saved.save("one.mp4", options));

    LoopbackServer server(dir.string());
    ASSERT_GT(server.port, 0);

    const std::string addresses[] = {
        (dir / "one.mp4").string(),
        server.address("http", "one.mp4"),
        server.address("HTTP", "one.mp4"),
    };
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        RealMainLoop main;
        FinishedPlays finished;
        auto player = RJPlayer::initWithFrame({0, 0, 320, 180}, address);
        const auto item = player->currentItem();
        ASSERT_TRUE(main.runUntil([&] { return player->alpha() == 1 && item->status() != av::PlayerItemStatus::Unknown; }));
        ASSERT_EQ(item->status(), av::PlayerItemStatus::ReadyToPlay);
        EXPECT_NEAR(player->progressSlider()->maximumValue(), 1.0, 0.1);
        ASSERT_TRUE(main.runUntil([&] { return finished.count > 0; }));
        EXPECT_EQ(finished.count, 1);
        EXPECT_EQ(player->rightTimeLabel()->text(), "00:01");
        EXPECT_EQ(player->progressSlider()->value(), 0);
        EXPECT_TRUE(player->playOrPauseBtn()->isSelected());
        player->releaseVKPlayer();
    }
}

// A video whose connection breaks off half way plays what came and then stops: its item fails
// and the screens never hear of a finished play.
TEST(RJPlayerFFmpeg, aVideoWhoseConnectionBreaksOffNeverPostsTheFinishedPlay) {
    playertest::PlayerBundle bundle(30);
    testsupport::TempDir dir;
    mediagen::TestMp4Options options;
    options.durationSeconds = 2.0;
    options.container = mediagen::Container::Mp4Faststart;
    std::string error;
    ASSERT_TRUE(mediagen::writeTestMp4(dir.path() / "two.mp4", options, &error)) << error;
    testsupport::LoopbackMediaServer cutting(dir.path(), {.cutAfterFraction = 0.5});
    RealMainLoop main;
    FinishedPlays finished;
    int failures = 0;
    auto player = RJPlayer::initWithFrame({0, 0, 320, 180}, cutting.url("two.mp4"));
    const auto item = player->currentItem();
    ns::NotificationCenter::defaultCenter().addObserver(&failures, av::kPlayerItemFailedToPlayToEndTimeNotification,
                                                        ns::objectIdentity(item),
                                                        [&](const ns::Notification&) { ++failures; });

    ASSERT_TRUE(main.runUntil([&] { return failures > 0; }));
    main.loop().advance(0);
    ns::NotificationCenter::defaultCenter().removeObserver(&failures);

    EXPECT_EQ(item->status(), av::PlayerItemStatus::Failed);
    EXPECT_EQ(finished.count, 0);
    EXPECT_EQ(player->alpha(), 1) << "what came was shown";
    EXPECT_LT(player->currentTime(), 1.9);
    player->releaseVKPlayer();
}

// An MPEG-TS clip has no index to find a keyframe by time: the seek to 0 the view makes as it
// loads still starts playback at the first picture, not at the next keyframe 4 s on.
TEST(RJPlayerFFmpeg, anMpegTsClipWithSparseKeyframesStartsAtItsFirstPicture) {
    SavedClips saved;
    mediagen::TestMp4Options options;
    options.durationSeconds = 6.0;
    options.keyframeSeconds = 4.0;
    options.container = mediagen::Container::MpegTs;
    ASSERT_TRUE(saved.save("sparse.ts", options));
    RealMainLoop main;
    auto player = RJPlayer::initWithFrame({0, 0, 320, 180}, (saved.dir / "sparse.ts").string());
    // Held at the start the view loaded it at, so the picture shown is the first one there is.
    player->player()->pause();
    std::shared_ptr<const av::VideoPicture> first;

    ASSERT_TRUE(main.runUntil([&] { return (first = player->player()->currentVideoFrame(main.loop().now())) != nullptr; }));

    EXPECT_LT(ns::toSeconds(first->pts_ns), 0.05);
    player->releaseVKPlayer();
}

}  // namespace

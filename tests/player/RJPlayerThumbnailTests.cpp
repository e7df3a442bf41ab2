#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <thread>

#include "platform/av/AssetImageGenerator.h"
#include "platform/av/library/AssetsLibrary.h"
#include "platform/foundation/FileManager.h"
#include "platform/sdk/logging/CapturingLogger.h"
#include "platform/sdk/logging/Log.h"
#include "tests/player/PlayerFixture.h"
#include "tools/mediagen/TestMp4.h"

namespace {

namespace fs = std::filesystem;

// A size no other picture of the tests has, so the saved one is known to be the clip's.
constexpr int kClipWidth = 192;
constexpr int kClipHeight = 108;

// Hands out fixed bytes at two loopback paths: the clip and a file that is no media.
struct ClipServer {
    httplib::Server server;
    std::thread serving;
    int port = -1;

    explicit ClipServer(const std::string& clipBytes) {
        server.Get("/clip.mp4", [clipBytes](const httplib::Request&, httplib::Response& res) {
            res.set_content(clipBytes, "video/mp4");
        });
        server.Get("/text.mp4", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("no pictures in here", "video/mp4");
        });
        port = server.bind_to_any_port("127.0.0.1");
        if (port > 0) serving = std::thread([this] { server.listen_after_bind(); });
    }
    ~ClipServer() {
        server.stop();
        if (serving.joinable()) serving.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

// A player on scripted media with a fresh home container, and a generated clip as a file the
// app saved in its container, a copy of it outside, and on loopback.
struct ThumbnailFixture : ::testing::Test {
    testsupport::TempDir home;
    testsupport::ScopedEnv homeEnv{"CLIPVORA_HOME", home.str()};
    testsupport::TempDir media;
    fs::path clipPath = home.path() / "Documents" / "clip.mp4";
    fs::path outsidePath = media.path() / "clip.mp4";
    std::unique_ptr<ClipServer> server;
    std::shared_ptr<sdk::CapturingLogger> logger = std::make_shared<sdk::CapturingLogger>();
    std::unique_ptr<playertest::PlayerFixture> fixture;

    void SetUp() override {
        mediagen::TestMp4Options options;
        options.durationSeconds = 1.0;
        options.width = kClipWidth;
        options.height = kClipHeight;
        std::string error;
        fs::create_directories(clipPath.parent_path());
        ASSERT_TRUE(mediagen::writeTestMp4(clipPath, options, &error)) << error;
        fs::copy_file(clipPath, outsidePath);
        const auto bytes = ns::FileManager::contentsAtPath(clipPath.string());
        ASSERT_TRUE(bytes);
        server = std::make_unique<ClipServer>(*bytes);
        ASSERT_GT(server->port, 0);
        sdk::Log::shared().addLogger(logger);
        fixture = std::make_unique<playertest::PlayerFixture>();
    }
    void TearDown() override {
        fixture.reset();
        sdk::Log::shared().removeLogger(logger);
    }

    RJPlayer& player() { return *fixture->player; }

    static std::vector<fs::path> albumAssets() {
        std::vector<fs::path> assets;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(av::AssetsLibrary::libraryDirectory(), ec)) {
            assets.push_back(entry.path());
        }
        return assets;
    }
    struct LoggedTime {
        long long value;
        int timescale;
        double seconds;
    };
    // The messages logged so far whose whole text has the form of a media time.
    std::vector<LoggedTime> loggedTimes() {
        sdk::Log::shared().flush();
        std::vector<LoggedTime> times;
        for (const auto& message : logger->messages()) {
            LoggedTime t{};
            int end = 0;
            const char* text = message.message.c_str();
            if (std::sscanf(text, "{%lld/%d = %lf}%n", &t.value, &t.timescale, &t.seconds, &end) == 3 &&
                static_cast<std::size_t>(end) == message.message.size()) {
                times.push_back(t);
            }
        }
        return times;
    }
};

// The picture at half a second of the clip, read from loopback or from a file address, lands in
// the album as one PNG asset with the clip's size and the very pixels of the frame shown then;
// the frame's own time goes to the log.
TEST_F(ThumbnailFixture, savesTheFrameAtTheRequestedTimeAsOnePngAssetAndLogsItsTime) {
    const std::string addresses[] = {server->url("/clip.mp4"), "file://" + clipPath.string()};
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        const auto before = albumAssets();
        const std::size_t timesBefore = loggedTimes().size();
        player().setVideoURLStr(address);
        player().thumbnailImageRequest(0.5);

        auto after = albumAssets();
        ASSERT_EQ(after.size(), before.size() + 1);
        std::erase_if(after, [&](const fs::path& p) { return std::find(before.begin(), before.end(), p) != before.end(); });
        ASSERT_EQ(after.size(), 1u);
        const auto data = ns::FileManager::contentsAtPath((after[0] / "data").string());
        ASSERT_TRUE(data);
        ASSERT_TRUE(data->starts_with("\x89PNG\r\n\x1a\n"));
        const auto saved = ui::Image::imageWithData(std::vector<std::uint8_t>(data->begin(), data->end()));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->pixelWidth(), kClipWidth);
        EXPECT_EQ(saved->pixelHeight(), kClipHeight);
        EXPECT_EQ(ns::FileManager::contentsAtPath((after[0] / "filename").string()), "image.png");
        // The encoded picture passes through the container's tmp directory and must not stay there.
        EXPECT_TRUE(fs::is_empty(home.path() / "tmp"));

        av::Time shown;
        const auto frame = av::AssetImageGenerator(av::Asset::assetWithURL(ns::URL::fileURLWithPath(clipPath.string())))
                               .copyCGImageAtTime(av::Time::make(5, 10), &shown, nullptr);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(saved->rgba() == frame->rgba) << "the saved picture differs from the frame at 0.5 s";

        const auto times = loggedTimes();
        ASSERT_EQ(times.size(), timesBefore + 1);
        const auto& last = times.back();
        EXPECT_EQ(last.value, shown.value());
        EXPECT_EQ(last.timescale, shown.timescale());
        EXPECT_NEAR(last.seconds, shown.seconds(), 0.0005);
        EXPECT_GT(shown.seconds(), 0.4);
        EXPECT_LE(shown.seconds(), 0.5);
    }
}

// Addresses and times that yield no picture save nothing and log nothing. A bare file path is
// read as an address too, where it has no scheme, so even the clip's own path saves nothing; a
// file address outside the app's container is not read.
TEST_F(ThumbnailFixture, savesNothingWhereTheAddressOrTimeYieldsNoPicture) {
    struct Case {
        const char* what;
        std::optional<std::string> address;
        double seconds;
    };
    const Case cases[] = {
        {"bare path of the clip", clipPath.string(), 0.5},
        {"file address outside the container", "file://" + outsidePath.string(), 0.5},
        {"missing on the server", server->url("/missing.mp4"), 0.5},
        {"served bytes that are no media", server->url("/text.mp4"), 0.5},
        {"nothing listening", "http://127.0.0.1:1/clip.mp4", 0.5},
        {"no address", std::nullopt, 0.5},
        {"not a time", server->url("/clip.mp4"), std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t assets = albumAssets().size();
        const std::size_t times = loggedTimes().size();
        player().setVideoURLStr(c.address);
        player().thumbnailImageRequest(c.seconds);
        EXPECT_EQ(albumAssets().size(), assets);
        EXPECT_EQ(loggedTimes().size(), times);
    }
}

}  // namespace

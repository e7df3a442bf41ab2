#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/sdk/imagecache/WebImageManager.h"
#include "tests/support/TestSupport.h"
#include "platform/ui/Screen.h"
#include "tools/feedserver/CoverArt.h"
#include "tools/feedserver/HostileBodies.h"
#include "tools/imagegen/Encoding.h"

namespace {

using namespace std::chrono_literals;

// The drawn cover as a JPEG, the form most covers come in.
std::string jpegCover(std::size_t index) {
    const std::string png = feedserver::CoverArt::cover(index);
    const auto image = ui::Image::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i + 3 < image->rgba().size(); i += 4)
        rgb.insert(rgb.end(), image->rgba().begin() + static_cast<long>(i), image->rgba().begin() + static_cast<long>(i) + 3);
    const auto jpeg = imagegen::encodeJPEG(image->pixelWidth(), image->pixelHeight(), 3, rgb);
    return std::string(jpeg.begin(), jpeg.end());
}

// Serves drawn covers on loopback. "/cover/N.png" answers at once, "/cover/N.jpg" too; "/gate/N.png" waits until the
// test opens gate N; "/missing.png" is a 404, "/garbage.png" no image; "/timeout-once.png" keeps
// its first caller waiting past any time-out, then answers at once. "/huge.png" is 1600 x 1200
// pixels, "/absurd.png" 12000 x 12000; "/bomb.png" inflates to 64 MiB and "/large.png" is 9 MiB.
class CoverServer {
public:
    CoverServer() {
        server_.Get(R"(/cover/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content(feedserver::CoverArt::cover(std::stoul(req.matches[1])), "image/png");
        });
        server_.Get(R"(/cover/(\d+)\.jpg)", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content(jpegCover(std::stoul(req.matches[1])), "image/jpeg");
        });
        server_.Get(R"(/gate/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            waitForGate(req.path);
            res.set_content(feedserver::CoverArt::cover(std::stoul(req.matches[1])), "image/png");
        });
        server_.Get("/missing.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.status = 404;
            res.set_content("no such cover", "text/plain");
        });
        server_.Get("/garbage.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content("these bytes are no picture", "image/png");
        });
        server_.Get("/huge.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(huge_, "image/png");
        });
        server_.Get("/absurd.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content(absurd_, "image/png");
        });
        server_.Get("/bomb.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_header("Content-Encoding", "gzip");
            res.set_content(bomb_, "application/octet-stream");
        });
        server_.Get("/large.png", [this](const httplib::Request& req, httplib::Response& res) {
            count(req.path);
            res.set_content(large_, "image/png");
        });
        server_.Get("/timeout-once.png", [this](const httplib::Request& req, httplib::Response& res) {
            if (count(req.path) == 1) waitForGate(req.path);
            res.set_content(feedserver::CoverArt::cover(9), "image/png");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    ~CoverServer() {
        openAllGates();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    int requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        return counts_[path];
    }

    // Waits, bounded, until the server has seen the request (that many times).
    bool waitForRequest(const std::string& path) { return waitForRequests(path, 1); }
    bool waitForRequests(const std::string& path, int times) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return counts_[path] >= times; });
    }

    void openGate(const std::string& path) {
        {
            std::lock_guard lock(mutex_);
            open_.insert(path);
        }
        changed_.notify_all();
    }

    void closeGate(const std::string& path) {
        std::lock_guard lock(mutex_);
        open_.erase(path);
    }

    void openAllGates() {
        {
            std::lock_guard lock(mutex_);
            allOpen_ = true;
        }
        changed_.notify_all();
    }

private:
    int count(const std::string& path) {
        int n = 0;
        {
            std::lock_guard lock(mutex_);
            n = ++counts_[path];
        }
        changed_.notify_all();
        return n;
    }

    void waitForGate(const std::string& path) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20s, [&] { return allOpen_ || open_.count(path); });
    }

    const std::string huge_ = feedserver::HostileBodies::flatPng(1600, 1200);
    const std::string absurd_ = feedserver::HostileBodies::flatPng(12000, 12000);
    const std::string bomb_ = feedserver::HostileBodies::gzipBomb(64u << 20);
    const std::string large_ = std::string(9u << 20, 'L');
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, int> counts_;
    std::set<std::string> open_;
    bool allOpen_ = false;
};

class WebImageTest : public ::testing::Test {
protected:
    void TearDown() override {
        server_.openAllGates();
        // Loads still running must end before this test's main loop goes away.
        ns::dispatch::waitForGlobalIdle();
        loop_.drain();
    }

    std::shared_ptr<sdk::WebImageManager> makeManager(ns::Nanos timeout = sdk::WebImageManager::kDefaultTimeout) {
        return sdk::WebImageManager::create(cacheDir(), 64u << 20, timeout);
    }
    std::string cacheDir() const { return (home_.path() / "Library" / "Caches" / "images").string(); }

    // Sets the image and runs the main loop until the load has ended; answers its error.
    std::optional<ns::Error> loadAndWait(sdk::WebImageManager& manager, const std::shared_ptr<ui::ImageView>& view,
                                         const std::string& path, std::shared_ptr<ui::Image> placeholder = nullptr) {
        bool done = false;
        std::optional<ns::Error> error;
        manager.setImage(view, server_.url(path), std::move(placeholder),
                         [&](std::shared_ptr<ui::Image>, std::optional<ns::Error> e) {
                             done = true;
                             error = std::move(e);
                         });
        EXPECT_TRUE(loop_.runUntil([&] { return done; })) << path;
        return error;
    }

    std::shared_ptr<ui::Image> cached(sdk::WebImageManager& manager, const std::string& path) {
        return manager.imageCache().imageFromMemoryCache(server_.url(path));
    }

    static std::shared_ptr<ui::Image> placeholder() {
        return ui::Image::imageWithPixels(1, 1, {0, 0, 0, 255});
    }

    testsupport::VirtualMainLoop loop_;
    testsupport::TempDir home_;
    CoverServer server_;
};

// A reused card asks for a new cover while its old one is still on the way; whichever arrives
// first, the view ends up with the new cover and never shows the old one.
class ReusedViewTest : public WebImageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReusedViewTest, oldCoverArrivingLaterOrSoonerIsNeverShown) {
    const bool oldArrivesFirst = GetParam();
    auto manager = makeManager();
    auto view = ui::ImageView::create();
    const auto stub = placeholder();

    manager->setImage(view, server_.url("/gate/1.png"), stub);
    ASSERT_TRUE(server_.waitForRequest("/gate/1.png"));
    manager->setImage(view, server_.url("/gate/2.png"), stub);
    EXPECT_EQ(view->image(), stub);

    auto arrive = [&](const char* path) {
        server_.openGate(path);
        ASSERT_TRUE(loop_.runUntil([&] { return cached(*manager, path) != nullptr; })) << path;
    };
    if (oldArrivesFirst) {
        arrive("/gate/1.png");
        EXPECT_EQ(view->image(), stub);
        arrive("/gate/2.png");
    } else {
        arrive("/gate/2.png");
        arrive("/gate/1.png");
    }
    EXPECT_EQ(view->image(), cached(*manager, "/gate/2.png"));
}

INSTANTIATE_TEST_SUITE_P(ArrivalOrder, ReusedViewTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "oldFirst" : "oldLast"; });

TEST_F(WebImageTest, memoryHitIsShownBeforeTheCallReturns) {
    auto manager = makeManager();
    ASSERT_EQ(loadAndWait(*manager, ui::ImageView::create(), "/cover/3.png"), std::nullopt);

    // A view whose earlier load is still pending switches to a cover the memory holds.
    auto view = ui::ImageView::create();
    manager->setImage(view, server_.url("/gate/4.png"), nullptr);
    ASSERT_TRUE(server_.waitForRequest("/gate/4.png"));
    bool completed = false;
    manager->setImage(view, server_.url("/cover/3.png"), placeholder(),
                      [&](std::shared_ptr<ui::Image> image, std::optional<ns::Error>) { completed = image != nullptr; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(view->image(), cached(*manager, "/cover/3.png"));
    EXPECT_EQ(server_.requests("/cover/3.png"), 1);

    server_.openGate("/gate/4.png");
    ASSERT_TRUE(loop_.runUntil([&] { return cached(*manager, "/gate/4.png") != nullptr; }));
    EXPECT_EQ(view->image(), cached(*manager, "/cover/3.png"));
}

// After a failure the address is given up for good, unless the load merely ran out of time.
TEST_F(WebImageTest, failedAddressIsNotTriedAgainButATimeOutIs) {
    struct Case {
        const char* path;
        bool triedAgain;
    };
    const Case cases[] = {
        {"/missing.png", false},
        {"/garbage.png", false},
        {"/absurd.png", false},
        {"/bomb.png", false},
        {"/large.png", false},
        {"/timeout-once.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Only the address that is to time out gets a short time; the others fail on their own.
        auto manager = makeManager(c.triedAgain ? ns::millis(400) : sdk::WebImageManager::kDefaultTimeout);
        const auto stub = placeholder();
        auto first = ui::ImageView::create();
        EXPECT_NE(loadAndWait(*manager, first, c.path, stub), std::nullopt);
        EXPECT_EQ(first->image(), stub);
        EXPECT_EQ(manager->isFailedURL(server_.url(c.path)), !c.triedAgain);

        auto second = ui::ImageView::create();
        bool completedAtOnce = false;
        manager->setImage(second, server_.url(c.path), stub,
                          [&](std::shared_ptr<ui::Image>, std::optional<ns::Error>) { completedAtOnce = true; });
        EXPECT_EQ(completedAtOnce, !c.triedAgain);
        EXPECT_EQ(second->image(), stub);
        if (c.triedAgain) {
            ASSERT_TRUE(loop_.runUntil([&] { return second->image() != stub; }));
            EXPECT_EQ(second->image(), cached(*manager, c.path));
        }
        loop_.drain();
        EXPECT_EQ(server_.requests(c.path), c.triedAgain ? 2 : 1);
    }
}

// A cover many times the card's size comes out with about the pixels it covers in the card,
// shown whole (aspect-fit, as the app shows covers), and the cover's own size in points.
TEST_F(WebImageTest, largeCoverIsDecodedNoLargerThanItsViewShows) {
    auto manager = makeManager();
    auto view = ui::ImageView::create();
    view->setFrame({0, 0, 160, 90});
    view->setContentMode(ui::ContentMode::ScaleAspectFit);
    // 1600 x 1200 shown whole in 160 x 90 points covers 120 x 90 of them.
    const ui::Size shown = ui::Screen::mainScreen().pixelSize({120, 90});
    ASSERT_EQ(loadAndWait(*manager, view, "/huge.png"), std::nullopt);
    const auto image = view->image();
    ASSERT_NE(image, nullptr);
    EXPECT_GE(image->pixelWidth(), shown.width);
    EXPECT_GE(image->pixelHeight(), shown.height);
    EXPECT_LE(image->pixelWidth() * image->pixelHeight(), 4 * shown.width * shown.height);
    EXPECT_NEAR(image->size().width, 1600, 8);
    EXPECT_NEAR(image->size().height, 1200, 8);
}

// A new manager (a new process) finds the bytes on disk; a cache file that no longer decodes is
// fetched again instead of failing the address, and the good bytes take its place.
TEST_F(WebImageTest, freshManagerReadsTheDiskCacheAndRefetchesABrokenFile) {
    struct Case {
        const char* path;
        std::function<std::optional<std::string>(const std::string& good)> spoil;  // nothing: left whole
        int requests;
    };
    const Case cases[] = {
        {"/cover/5.png", [](const std::string&) { return std::nullopt; }, 1},
        {"/cover/6.png", [](const std::string&) { return std::string("\x89PNG cut short"); }, 2},
        {"/cover/7.png", [](const std::string& good) { return good.substr(0, good.size() / 2); }, 2},
        {"/cover/8.png", [](const std::string&) { return std::string(); }, 2},
        {"/cover/9.png", [](const std::string&) { return std::string("<html>not an image</html>"); }, 2},
        // libjpeg makes up an end for a cut JPEG: it decoded, half grey, and was never fetched again.
        {"/cover/10.jpg", [](const std::string& good) { return good.substr(0, good.size() * 7 / 10); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        {
            auto first = makeManager();
            ASSERT_EQ(loadAndWait(*first, ui::ImageView::create(), c.path), std::nullopt);
        }
        const std::string file = sdk::ImageCache(cacheDir(), 0).diskPathForKey(server_.url(c.path));
        const auto good = ns::FileManager::contentsAtPath(file);
        ASSERT_TRUE(good);
        if (const auto bad = c.spoil(*good)) {
            ASSERT_TRUE(ns::FileManager::writeAtomically(file, *bad));
        }

        auto fresh = makeManager();
        auto view = ui::ImageView::create();
        EXPECT_EQ(loadAndWait(*fresh, view, c.path), std::nullopt);
        ASSERT_NE(view->image(), nullptr);
        EXPECT_EQ(view->image()->pixelWidth(), feedserver::CoverArt::kCoverWidth);
        EXPECT_EQ(server_.requests(c.path), c.requests);
        EXPECT_EQ(fresh->isFailedURL(server_.url(c.path)), false);
        EXPECT_EQ(ns::FileManager::contentsAtPath(file), good);
    }
}

// Each home has its own shared manager and cache: a cover loaded under one home is fetched again
// and kept under the next, and a home that has gone stays gone, also when it goes while its last
// cover is still on the way.
TEST_F(WebImageTest, sharedManagerCachesUnderTheCurrentHomeAndLeavesAGoneHomeGone) {
    const std::string path = "/gate/3.png";
    std::vector<std::filesystem::path> homes;
    std::vector<std::shared_ptr<ui::ImageView>> views;
    std::shared_ptr<sdk::WebImageManager> previous;
    bool firstDone = false;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        testsupport::TempDir home;
        testsupport::ScopedEnv homeEnv{"CLIPVORA_HOME", home.str()};
        homes.push_back(home.path());
        auto manager = sdk::WebImageManager::shared();
        ASSERT_NE(manager, previous);
        EXPECT_EQ(manager, sdk::WebImageManager::shared());
        EXPECT_EQ(manager->imageCache().diskDirectory(), home.str() + "/Library/Caches/WebImageCache");

        views.push_back(ui::ImageView::create());
        manager->setImage(views.back(), server_.url(path), nullptr,
                          [&firstDone, round](std::shared_ptr<ui::Image> image, std::optional<ns::Error>) {
                              if (round == 1) firstDone = image != nullptr;
                          });
        ASSERT_TRUE(server_.waitForRequests(path, round));
        if (round == 1) {
            server_.openGate(path);
            ASSERT_TRUE(loop_.runUntil([&] { return firstDone; }));
            EXPECT_TRUE(ns::FileManager::contentsAtPath(manager->imageCache().diskPathForKey(server_.url(path))));
            server_.closeGate(path);
        } else {
            server_.openGate(path);  // the home goes while its cover is on the way
        }
        previous = manager;
    }
    ns::dispatch::waitForGlobalIdle();
    for (const auto& home : homes) EXPECT_FALSE(std::filesystem::exists(home)) << home;
}

}  // namespace

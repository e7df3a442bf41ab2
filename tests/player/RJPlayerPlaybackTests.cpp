/*
 * Exercises RJPlayer's playback through a PlayerFixture that pairs a scripted media source with a
 * simulated main loop. Each test advances virtual time with f.main.advance, so readiness, loaded
 * data, seek landings and the end of an item arrive at known instants. The tests cover how
 * getPlayItemWithURLString chooses between the remote and the local branch and keeps local paths
 * inside the saved-files container. They also check that one media player and layer serve every
 * address, that status codes and the fade-in follow the item, and how the periodic time observer,
 * the end-of-item rewind, release and convertTime behave. FinishedPlayCounter and SavedFiles hold
 * their observation or their temporary home only for the scope that creates them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "tests/player/PlayerFixture.h"

using playertest::kAddress;
using playertest::PlayerFixture;

namespace {

// Counts the finished-play notifications and keeps the object of each.
struct FinishedPlayCounter {
    // The object of each finished-play notification, in arrival order, so tests can check who
    // posted and not just how many were posted.
    std::vector<const void*> objects;
    FinishedPlayCounter() {
        // The null object filter counts the notification whatever object it carries.
        ns::NotificationCenter::defaultCenter().addObserver(this, kRJPlayerFinishedPlayNotificationKey, nullptr,
                                                            [this](const ns::Notification& n) { objects.push_back(n.objectId()); });
    }
    // The lambda captures this, so the observer has to be removed before the counter's storage
    // goes away.
    ~FinishedPlayCounter() { ns::NotificationCenter::defaultCenter().removeObserver(this); }
};

// The 20 ms default seek latency gives the tests a window between the end of an item and the
// landing of its rewind.
av::ScriptedMedia mediaOf(double seconds, ns::Nanos seekLatency = ns::millis(20)) {
    av::ScriptedMedia media;
    media.duration = av::Time::makeWithSeconds(seconds, 600);
    media.seekLatency_ns = seekLatency;
    return media;
}

// Files the app saved in its container, for the local branch.
struct SavedFiles {
    testsupport::TempDir home;
    testsupport::ScopedEnv env{"CLIPVORA_HOME", home.str()};
    // canonical resolves links in the temporary path, so the expected file URLs are built from the
    // real location.
    std::string root = std::filesystem::canonical(home.path()).string();

    // Writes a small placeholder so the file exists, then returns its absolute path under the
    // canonical root.
    std::string save(const std::string& relative) {
        const auto path = home.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "saved media";
        return root + "/" + relative;
    }
};

// The scheme test is case-insensitive and requires exactly http or https, so "httpx" gives no
// item. Directories named "http" or "https:" inside a local path keep it on the local branch. A
// space in a remote address comes back percent-encoded as %20.
TEST(RJPlayerPlayback, addressTakesTheRemoteBranchOnlyForAnHttpSchemeInAnyCase) {
    PlayerFixture f;
    SavedFiles saved;
    const std::string inHttp = saved.save("http/clip.mp4");
    // The relative path "https:/clip.mp4" makes a directory named "https:", so the full path
    // contains "https:" but still begins with "/".
    const std::string inHttps = saved.save("https:/clip.mp4");
    const std::string plain = saved.save("Documents/clip.mp4");
    struct Case {
        std::optional<std::string> address;
        bool item;
        bool remote;
        std::string url;  // the asset's address
    };
    const Case cases[] = {
        {"http://127.0.0.1/a.mp4", true, true, "http://127.0.0.1/a.mp4"},
        {"HTTPS://127.0.0.1/a.mp4", true, true, "HTTPS://127.0.0.1/a.mp4"},
        {"HtTp://127.0.0.1/a b.mp4", true, true, "HtTp://127.0.0.1/a%20b.mp4"},
        {inHttp, true, false, "file://" + inHttp},
        {inHttps, true, false, "file://" + inHttps},
        {plain, true, false, "file://" + plain},
        {"httpx://127.0.0.1/a.mp4", false, false, ""},
        {std::nullopt, false, false, ""},
    };
    for (const auto& c : cases) {
        const auto item = f.player->getPlayItemWithURLString(c.address);
        const std::string what = c.address.value_or("(absent)");
        ASSERT_EQ(item != nullptr, c.item) << what;
        if (!item) continue;
        EXPECT_EQ(!item->asset()->URL().isFileURL(), c.remote) << what;
        // An empty expected url means there is no asset address to compare, as with the no-item
        // rows.
        if (!c.url.empty()) {
            EXPECT_EQ(item->asset()->URL().absoluteString(), c.url) << what;
        }
    }
}

// The local branch is for files the app saved: a path that leads anywhere else, however it
// gets there, makes no item, so nothing of it is ever opened.
TEST(RJPlayerPlayback, pathsOutsideTheAppsContainerMakeNoItem) {
    PlayerFixture f;
    SavedFiles saved;
    const std::string own = saved.save("Documents/clip.mp4");
    testsupport::TempDir elsewhere;
    const auto other = elsewhere.path() / "other-app.mp4";
    std::ofstream(other) << "another app's media";
    // A link inside Documents that leads to a file outside the container must still make no item,
    // so the case table expects containment to be judged on where the path really leads.
    std::filesystem::create_symlink(other, saved.home.path() / "Documents" / "link.mp4");

    struct Case {
        std::string path;
        bool item;
    };
    const Case cases[] = {
        {own, true},
        {saved.home.str() + "/Documents/./clip.mp4", true},
        {other.string(), false},
        {saved.home.str() + "/Documents/link.mp4", false},
        {saved.home.str() + "/Documents/../../" + elsewhere.path().filename().string() + "/other-app.mp4", false},
        {saved.home.str() + "/Documents/missing.mp4", false},
        {"/etc/passwd", false},
        {"/proc/self/environ", false},
        {"/dev/stdin", false},
        {"/dev/zero", false},
        {"file://" + own, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.player->getPlayItemWithURLString(c.path) != nullptr, c.item) << c.path;
    }
}

TEST(RJPlayerPlayback, firstAddressMakesPlayerLayerAndOverlayAndLaterOnesReuseThem) {
    PlayerFixture f;
    auto& p = *f.player;
    const auto player = p.player();
    const auto layer = p.playerLayer();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->player(), player);
    EXPECT_EQ(layer->superlayer(), p.layer());
    EXPECT_EQ(layer->frame(), p.layer()->bounds());
    EXPECT_EQ(p.backView()->superview().get(), &p);
    EXPECT_EQ(player->currentItem(), p.currentItem());
    EXPECT_EQ(player->rate(), 1);
    EXPECT_EQ(p.alpha(), 0);  // nothing shows before the first data

    f.untilShown();
    // Selecting the button first shows that a new address puts it back to unselected.
    p.playOrPauseBtn()->setSelected(true);
    const auto firstItem = p.currentItem();
    p.setVideoURLStr("http://127.0.0.1/b.mp4");
    EXPECT_EQ(p.player(), player);
    EXPECT_EQ(p.playerLayer(), layer);
    EXPECT_NE(p.currentItem(), firstItem);
    EXPECT_EQ(player->currentItem(), p.currentItem());
    EXPECT_EQ(p.videoURLStr(), "http://127.0.0.1/b.mp4");
    EXPECT_FALSE(p.playOrPauseBtn()->isSelected());
    EXPECT_EQ(p.alpha(), 0);
    // The media source records each address it opened, in order; kAddress is the one the fixture
    // started with.
    EXPECT_EQ(f.media.openedAddresses(), (std::vector<std::string>{kAddress, "http://127.0.0.1/b.mp4"}));

    // The first item is no longer observed: its data and its end reach nobody.
    FinishedPlayCounter finished;
    // If the old item were still observed, these loaded ranges would fade the view in and the end
    // notification would produce a finished play.
    firstItem->setLoadedTimeRanges({av::TimeRange::fromSeconds(0, 5)});
    ns::NotificationCenter::defaultCenter().post(av::kPlayerItemDidPlayToEndTimeNotification, firstItem);
    f.main.advance(ns::millis(30));
    EXPECT_EQ(p.alpha(), 0);
    EXPECT_TRUE(finished.objects.empty());
}

TEST(RJPlayerPlayback, firstDataFadesTheViewInAndStatusCodesFollowTheItem) {
    struct Case {
        const char* what;
        ns::Nanos readyAfter;
        bool fails;
        std::vector<ns::Nanos> loads;
        std::vector<long> codes;
        ns::Nanos fadeStart;  // -1: never shows
    };
    // Status codes are compared as sequences. From the rows, 0 comes at once, 1 when the item is
    // ready and 2 at the first loaded data, so "data before ready" gives 0, 2, 1 and "ready before
    // data" gives 0, 1, 2. A failed item reports only 0.
    const Case cases[] = {
        {"data before ready", ns::millis(100), false, {ns::millis(50)}, {0, 2, 1}, ns::millis(50)},
        {"ready before data", ns::millis(100), false, {ns::millis(200), ns::millis(300)}, {0, 1, 2}, ns::millis(200)},
        {"failed item", ns::millis(100), true, {}, {0}, -1},
        {"never any data", ns::millis(100), false, {}, {0, 1}, -1},
    };
    for (const auto& c : cases) {
        PlayerFixture f;
        av::ScriptedMedia media = playertest::twoMinuteMedia();
        media.readyAfter_ns = c.readyAfter;
        media.fails = c.fails;
        media.loads.clear();
        // Each scripted load adds a loaded range at its instant; an empty list means the item
        // never reports data.
        for (ns::Nanos at : c.loads) media.loads.push_back({at, 5});
        f.media.add("http://127.0.0.1/case.mp4", media);
        // A separate player starts its code list from its first address, unaffected by the
        // fixture's own player.
        auto p = RJPlayer::initWithFrame({0, 0, 320, 180});
        std::vector<long> codes;
        p->setStatus([&](long code) { codes.push_back(code); });
        const ns::Nanos start = f.main.loop().now();
        p->setVideoURLStr("http://127.0.0.1/case.mp4");
        // Code 0 is reported synchronously inside setVideoURLStr, before any time passes.
        EXPECT_EQ(codes, std::vector<long>{0}) << c.what;

        f.main.advance(ns::seconds(1));
        EXPECT_EQ(codes, c.codes) << c.what;
        if (c.fadeStart < 0) {
            EXPECT_EQ(p->alpha(), 0) << c.what;
        } else {
            EXPECT_EQ(p->alpha(), 1) << c.what;
        }
        // The fade itself: 0.5 s from the first data.
        if (c.fadeStart >= 0) {
            // A second player is stopped exactly at the first data, where the 0.5 s alpha
            // animation has just begun from 0 and the presented alpha is still 0.
            auto q = RJPlayer::initWithFrame({0, 0, 320, 180});
            q->setVideoURLStr("http://127.0.0.1/case.mp4");
            f.main.advance(c.fadeStart);
            const ui::Animation* fade = q->animationForKey("alpha");
            ASSERT_NE(fade, nullptr) << c.what;
            EXPECT_EQ(fade->duration, ns::seconds(0.5)) << c.what;
            EXPECT_EQ(std::get<double>(fade->from), 0) << c.what;
            EXPECT_EQ(q->presentationAlpha(f.main.loop().now()), 0) << c.what;
            q->releaseVKPlayer();
        }
        // A failed item sets no maximum and adds no time observer.
        if (c.fails) {
            // The failed item leaves the slider maximum at 1 and installs no periodic observer.
            EXPECT_EQ(p->progressSlider()->maximumValue(), 1) << c.what;
            EXPECT_EQ(p->player()->timeObserverCount(), 0u) << c.what;
        }
        (void)start;
        p->releaseVKPlayer();
    }
}

TEST(RJPlayerPlayback, periodicObserverMovesLabelsAndSliderHalfAPointPerUpdate) {
    // 355 points wide: the slider between the time labels is 200 points wide.
    PlayerFixture f(30, {0, 0, 355, 200});
    f.media.add("http://127.0.0.1/two-minutes.mp4", mediaOf(120, 0));
    auto& p = *f.player;
    p.setVideoURLStr("http://127.0.0.1/two-minutes.mp4");
    // The observer interval depends on this width, so the test stops here if the layout differs.
    ASSERT_EQ(p.progressSlider()->bounds().size.width, 200);
    const ns::Nanos start = f.main.loop().now();
    // Ready at 100 ms, when playback starts; the observer then runs every 0.5 x 120 / 200 = 0.3 s.
    f.main.advance(ns::millis(1050));
    EXPECT_EQ(p.progressSlider()->maximumValue(), 120);
    // Updates fire at 0.1, 0.4, 0.7 and 1.0 s of loop time, and the last of these before 1.05 s
    // reads 0.9 s of media.
    EXPECT_FLOAT_EQ(p.progressSlider()->value(), 0.9f);  // the update at 1.0 s, not a later one
    EXPECT_EQ(p.player()->timeObserverCount(), 1u);

    // Advancing to start + 30.1 s reaches the update numbered 100 (0.1 + 100 × 0.3), which reads
    // 30.0 s of media.
    f.main.loop().advance(start + ns::millis(30100) - f.main.loop().now());
    EXPECT_FLOAT_EQ(p.progressSlider()->value(), 30);
    EXPECT_EQ(p.leftTimeLabel()->text(), "00:30");
    // The total of 120 s is formatted as "02:00".
    EXPECT_EQ(p.rightTimeLabel()->text(), "02:00");

    // A drag holds the slider; the labels go on.
    p.changeProgress(*p.progressSlider());
    // After changeProgress starts a drag, the observer stops writing the slider but keeps the left
    // label current, so 3 s later the label reads 00:33 while the slider holds 80.
    p.progressSlider()->setValue(80);
    f.main.advance(ns::seconds(3));
    EXPECT_EQ(p.progressSlider()->value(), 80);
    EXPECT_EQ(p.leftTimeLabel()->text(), "00:33");
}

// With an indefinite duration, the preset maximum of 7, the slider value and the unset label all
// stay as they were, yet one time observer is still installed.
TEST(RJPlayerPlayback, indefiniteDurationLeavesSliderAndLabelsAlone) {
    PlayerFixture f;
    av::ScriptedMedia live = mediaOf(0);
    live.duration = av::Time::indefinite();
    f.media.add("http://127.0.0.1/live", live);
    auto& p = *f.player;
    p.progressSlider()->setMaximumValue(7);
    p.setVideoURLStr("http://127.0.0.1/live");
    f.main.advance(ns::seconds(2));
    EXPECT_EQ(p.progressSlider()->maximumValue(), 7);
    EXPECT_EQ(p.progressSlider()->value(), 0);
    EXPECT_EQ(p.leftTimeLabel()->text(), std::nullopt);
    EXPECT_EQ(p.player()->timeObserverCount(), 1u);
}

// Three items in a row keep the count at one observer, so each new item's observer replaces the
// last. The maximum follows each duration: 30, 31, then 32.
TEST(RJPlayerPlayback, severalItemsInARowLeaveExactlyOneObserver) {
    PlayerFixture f;
    auto& p = *f.player;
    const auto player = p.player();
    for (int i = 0; i < 3; ++i) {
        const std::string address = "http://127.0.0.1/" + std::to_string(i) + ".mp4";
        f.media.add(address, mediaOf(30 + i));
        p.setVideoURLStr(address);
        f.main.advance(ns::seconds(1));
        EXPECT_EQ(player->timeObserverCount(), 1u) << address;
        EXPECT_EQ(p.progressSlider()->maximumValue(), 30 + i) << address;
    }
}

TEST(RJPlayerPlayback, endOfItemRewindsShowsPlayThenPostsFinishedOnce) {
    PlayerFixture f;
    f.media.add("http://127.0.0.1/short.mp4", mediaOf(2));
    auto& p = *f.player;
    FinishedPlayCounter finished;
    p.setVideoURLStr("http://127.0.0.1/short.mp4");
    const auto seeksBefore = f.media.seekTargets().size();
    // Ready at 0.1 s and playing on (the player already played), the end comes 2 s later.
    f.main.advance(ns::millis(2110));
    EXPECT_TRUE(finished.objects.empty());  // the rewind has not landed yet
    ASSERT_GT(f.media.seekTargets().size(), seeksBefore);
    // The end of the item triggers a seek to zero.
    EXPECT_EQ(f.media.seekTargets().back(), av::Time::zero());
    // The 20 ms seek latency lets the rewind land, and only then is the notification posted once,
    // with a null object.
    f.main.advance(ns::millis(20));
    EXPECT_EQ(finished.objects, std::vector<const void*>{nullptr});
    EXPECT_EQ(p.progressSlider()->value(), 0);
    // Selected means "play" is shown while the rate is 0.
    EXPECT_TRUE(p.playOrPauseBtn()->isSelected());
    EXPECT_EQ(p.player()->rate(), 0);

    f.main.advance(ns::seconds(5));
    EXPECT_EQ(finished.objects.size(), 1u);
    EXPECT_EQ(p.currentTime(), 0);  // it does not start again by itself
    // A press resumes from the rewound position, so after 1 s the time is about 1.
    p.PlayOrPause(*p.playOrPauseBtn());
    EXPECT_EQ(p.player()->rate(), 1);
    EXPECT_FALSE(p.playOrPauseBtn()->isSelected());
    f.main.advance(ns::seconds(1));
    EXPECT_NEAR(p.currentTime(), 1, 0.05);
}

TEST(RJPlayerPlayback, finishedPlayIsPostedEvenWhenTheViewIsGone) {
    PlayerFixture f;
    f.media.add("http://127.0.0.1/short.mp4", mediaOf(1, ns::millis(200)));
    FinishedPlayCounter finished;
    f.player->setVideoURLStr("http://127.0.0.1/short.mp4");
    const auto player = f.player->player();  // keeps the media player alive past the view
    f.main.advance(ns::millis(1200));        // ended at 1.1 s; the rewind lands at 1.3 s
    ASSERT_TRUE(finished.objects.empty());
    // The weak pointer proves the view is destroyed before the rewind lands at 1.3 s, and the
    // notification still arrives afterwards.
    std::weak_ptr<RJPlayer> weak = f.player;
    f.player.reset();
    ASSERT_TRUE(weak.expired());
    f.main.advance(ns::seconds(1));
    EXPECT_EQ(finished.objects.size(), 1u);
}

// The end's rewind cut short before it lands: by a new address (another card's play tap) it
// speaks of the item before, so nothing is posted and the new item plays on with "pause" shown;
// by a release or a later seek of the same item, the end is still posted.
TEST(RJPlayerPlayback, aRewindCutShortByANewAddressPostsNoFinishedPlay) {
    enum class Cut { NewAddress, Release, SliderSeek };
    const std::pair<const char*, Cut> cases[] = {
        {"new address", Cut::NewAddress},
        {"release", Cut::Release},
        {"slider seek", Cut::SliderSeek},
    };
    for (const auto& [name, cut] : cases) {
        SCOPED_TRACE(name);
        PlayerFixture f;
        f.media.add("http://127.0.0.1/short.mp4", mediaOf(1, ns::millis(200)));
        auto& p = *f.player;
        FinishedPlayCounter finished;
        p.setVideoURLStr("http://127.0.0.1/short.mp4");
        f.main.advance(ns::millis(1200));  // ended at 1.1 s; the rewind would land at 1.3 s
        ASSERT_TRUE(finished.objects.empty());
        switch (cut) {
            case Cut::NewAddress: p.setVideoURLStr(kAddress); break;
            case Cut::Release: p.releaseVKPlayer(); break;
            case Cut::SliderSeek: p.setCurrentTime(0); break;
        }
        f.main.advance(ns::seconds(1));
        // Only the new address suppresses the post. Release and a seek of the same item still let
        // it through.
        EXPECT_EQ(finished.objects.size(), cut == Cut::NewAddress ? 0u : 1u);
        if (cut != Cut::NewAddress) continue;
        // The new item keeps playing, with "pause" shown and its time moving past 0.5 s.
        EXPECT_EQ(p.player()->rate(), 1);
        EXPECT_FALSE(p.playOrPauseBtn()->isSelected());
        EXPECT_GT(p.currentTime(), 0.5);
    }
}

// The button and the double tap toggle the rate. What a new address does depends on whether the
// player was playing, and a press at the end of an item rewinds before playing.
TEST(RJPlayerPlayback, playOrPauseAndNewAddressesFollowTheRate) {
    PlayerFixture f;
    f.media.add("http://127.0.0.1/short.mp4", mediaOf(2, 0));
    auto& p = *f.player;
    f.untilShown();
    auto& button = *p.playOrPauseBtn();

    // Playing: the button pauses and shows "play".
    p.PlayOrPause(button);
    EXPECT_EQ(p.player()->rate(), 0);
    EXPECT_TRUE(button.isSelected());
    p.handleDoubleTap();  // the double tap does the same as the button
    EXPECT_EQ(p.player()->rate(), 1);
    EXPECT_FALSE(button.isSelected());

    // A new address while playing: neither a seek nor a play.
    auto seeks = f.media.seekTargets().size();
    // While playing, a new address neither seeks nor changes the rate.
    p.setVideoURLStr("http://127.0.0.1/b.mp4");
    EXPECT_EQ(f.media.seekTargets().size(), seeks);
    EXPECT_EQ(p.player()->rate(), 1);

    // Paused: the new item is sought to 0 and played.
    p.PlayOrPause(button);
    // After a pause, the next address gets exactly one seek and starts playing.
    seeks = f.media.seekTargets().size();
    p.setVideoURLStr("http://127.0.0.1/short.mp4");
    EXPECT_EQ(f.media.seekTargets().size(), seeks + 1);
    EXPECT_EQ(p.player()->rate(), 1);

    // Ended, with the time at the duration: a press seeks to 0 and plays.
    f.main.advance(ns::seconds(3));
    // After 3 s the 2 s item has ended. setCurrentTime(2) with zero seek latency puts the time
    // exactly at the duration, so the next press has to seek to zero first.
    p.setCurrentTime(2);
    f.main.advance(ns::millis(10));
    ASSERT_EQ(p.currentTime(), p.duration());
    seeks = f.media.seekTargets().size();
    p.PlayOrPause(button);
    EXPECT_EQ(f.media.seekTargets().size(), seeks + 1);
    EXPECT_EQ(f.media.seekTargets().back(), av::Time::zero());
    EXPECT_EQ(p.player()->rate(), 1);
}

TEST(RJPlayerPlayback, releaseTearsEveryObservationDownAndIsSafeToRepeat) {
    PlayerFixture f;
    auto container = ui::View::initWithFrame({0, 0, 320, 180});
    // Putting the player in a container lets the test show that release removes it from its
    // superview.
    container->addSubview(f.player);
    auto& p = *f.player;
    std::vector<long> codes;
    p.setStatus([&](long code) { codes.push_back(code); });
    p.setVideoURLStr("http://127.0.0.1/short.mp4");
    f.media.add("http://127.0.0.1/short.mp4", mediaOf(2));
    const auto player = p.player();
    const auto item = p.currentItem();
    const auto overlay = p.backView();
    const auto layer = p.playerLayer();
    FinishedPlayCounter finished;

    p.releaseVKPlayer();
    EXPECT_EQ(p.player(), nullptr);
    EXPECT_EQ(p.currentItem(), nullptr);
    EXPECT_EQ(p.playerLayer(), nullptr);
    // After release the getter hands back null rather than building a new button.
    EXPECT_EQ(p.playOrPauseBtn(), nullptr);
    EXPECT_EQ(p.superview(), nullptr);
    EXPECT_EQ(layer->superlayer(), nullptr);
    EXPECT_EQ(player->currentItem(), nullptr);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(player->timeObserverCount(), 0u);
    EXPECT_TRUE(item->asset()->isLoadingCancelled());
    EXPECT_EQ(p.storedBackView(), overlay);  // the overlay and the address stay
    EXPECT_EQ(p.videoURLStr(), "http://127.0.0.1/short.mp4");

    // Nothing reaches the view any more.
    item->setLoadedTimeRanges({av::TimeRange::fromSeconds(0, 1)});
    ns::NotificationCenter::defaultCenter().post(av::kPlayerItemDidPlayToEndTimeNotification, item);
    f.main.advance(ns::seconds(5));
    EXPECT_EQ(codes, std::vector<long>{0});
    EXPECT_EQ(p.alpha(), 0);
    EXPECT_TRUE(finished.objects.empty());

    // A second release keeps the stored overlay and does not fail.
    p.releaseVKPlayer();
    EXPECT_EQ(p.storedBackView(), overlay);
}

// convertTime is checked under an unusual time zone and a locale with its own digits. Seconds are
// truncated, not rounded (59.9 gives 00:59 and 3599.99 gives 59:59). Hours appear from 3600 and go
// past 24, so 90000 gives 25:00:00 and 360061 gives 100:01:01. Negative and NaN input give 00:00.
TEST(RJPlayerPlayback, convertTimeDependsOnTheSecondsAlone) {
    testsupport::ScopedEnv zone("TZ", "Asia/Kolkata");
    // A locale with digits of its own changes nothing either.
    testsupport::ScopedEnv locale("LC_ALL", "ar_EG.UTF-8");
    auto player = RJPlayer::initWithFrame({0, 0, 320, 180});
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00"},       {59.9, "00:59"},        {65, "01:05"},       {65.7, "01:05"},
        {3599, "59:59"},    {3599.99, "59:59"},     {3600, "01:00:00"},  {3725, "01:02:05"},
        {86399, "23:59:59"}, {90000, "25:00:00"},   {360061, "100:01:01"}, {-3, "00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(player->convertTime(c.seconds), c.text) << c.seconds;
}

// The formatter is created lazily on first access, and the same instance is returned again,
// including after convertTime has used it.
TEST(RJPlayerPlayback, timeLabelsShareOneFormatterMadeOnFirstUse) {
    auto player = RJPlayer::initWithFrame({0, 0, 320, 180});
    const auto formatter = player->dateFormatter();
    ASSERT_NE(formatter, nullptr);
    EXPECT_EQ(player->dateFormatter(), formatter);
    player->convertTime(3725);
    EXPECT_EQ(player->dateFormatter(), formatter);
}

}  // namespace

/*
 * Drives Player and PlayerItem against a scripted media library on a virtual main loop, so
 * loading, readiness, seeks, playback, failures and frame handover each happen at a virtual time
 * the test chooses. Time passes only when a test advances the fixture's loop. Each test then
 * checks the exact moment and order of what it saw: key-value changes, notifications, seek
 * completions and periodic ticks. Media that a test adds to the library under an address takes the
 * place of the default media for that address.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/av/Player.h"
#include "platform/av/scripted/ScriptedMediaLibrary.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestSupport.h"

using av::Player;
using av::PlayerItem;
using av::PlayerItemStatus;
using av::Time;

namespace {

// Tests that script their own media add it to the library under this address before they make the
// item.
const char* const kAddress = "http://127.0.0.1/clip.mp4";

// The answer of URLWithString is dereferenced unchecked, so the address must parse.
std::shared_ptr<PlayerItem> itemFor(const std::string& address) {
    return PlayerItem::playerItemWithURL(*ns::URL::URLWithString(address));
}

// A virtual main loop and a scripted library; the default media is 10 s long, ready at 100 ms.
struct ScriptedFixture {
    testsupport::VirtualMainLoop main;
    av::ScriptedMediaLibrary library;
    // Filled by watch in the order the changes arrive; the tests compare against that order.
    std::vector<std::string> keyLog;

    void advance(ns::Nanos d) { main.advance(d); }

    // Records every change of the item's observable keys, with the value where it is simple.
    void watch(PlayerItem& item) {
        for (const char* key : {"status", "loadedTimeRanges", "playbackBufferEmpty", "playbackLikelyToKeepUp"}) {
            item.addObserver(this, key, ns::KeyValueObservingOptions::New, [this](const ns::KeyValueChange& c) {
                std::string entry = c.keyPath;
                // Status arrives as a long, with ReadyToPlay as 1, and the two buffer flags arrive
                // as bools. loadedTimeRanges is neither, so it is logged by its key alone.
                if (auto s = c.newValueAs<long>()) entry += "=" + std::to_string(*s);
                if (auto b = c.newValueAs<bool>()) entry += *b ? "=yes" : "=no";
                keyLog.push_back(entry);
            });
        }
    }
};

}  // namespace

TEST(PlayerScripted, itemReportsDataThenReadyWithItsDurationInPlaceAtTheStatusChange) {
    ScriptedFixture f;
    auto item = itemFor(kAddress);
    f.watch(*item);
    std::optional<double> durationAtReady;
    av::PresentationSize sizeAtReady;
    // Reads duration and size inside the status change itself, so both must already be set when
    // status turns.
    item->addObserver(&f, "status", ns::KeyValueObservingOptions::New, [&](const ns::KeyValueChange&) {
        durationAtReady = item->duration().seconds();
        sizeAtReady = item->presentationSize();
    });
    auto player = Player::playerWithPlayerItem(item);

    // Data is due at 50 ms: one millisecond short of that, nothing has changed and the duration is
    // still NaN.
    f.advance(ns::millis(49));
    EXPECT_TRUE(f.keyLog.empty());
    EXPECT_TRUE(std::isnan(item->duration().seconds()));
    f.advance(ns::millis(1));
    // At 50 ms the loaded range already covers the whole 10 s.
    EXPECT_EQ(item->loadedTimeRanges().size(), 1u);
    EXPECT_EQ(item->loadedTimeRanges()[0].end().seconds(), 10.0);
    f.advance(ns::millis(50));

    // At readiness (100 ms) the data keys change first and status changes last.
    EXPECT_EQ(f.keyLog, (std::vector<std::string>{"loadedTimeRanges", "playbackBufferEmpty=no",
                                                   "playbackLikelyToKeepUp=yes", "status=1"}));
    EXPECT_EQ(durationAtReady, 10.0);
    EXPECT_EQ(sizeAtReady, (av::PresentationSize{320, 180}));
    EXPECT_EQ(item->asset()->duration().seconds(), 10.0);
    EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
}

TEST(PlayerScripted, failingItemEndsFailedAndItsPendingSeekIsNotFinished) {
    ScriptedFixture f;
    av::ScriptedMedia broken;
    broken.fails = true;
    // With its loads cleared, the item has no data to report before it fails.
    broken.loads.clear();
    f.library.add(kAddress, broken);
    auto item = itemFor(kAddress);
    auto player = Player::playerWithPlayerItem(item);
    std::optional<bool> finished;
    // Asked for before the item is ready, so it is still pending when the item fails, and it ends
    // with false.
    player->seekToTime(Time::make(1, 1), [&](bool done) { finished = done; });

    f.advance(ns::millis(100));

    EXPECT_EQ(item->status(), PlayerItemStatus::Failed);
    EXPECT_TRUE(item->error().has_value());
    EXPECT_EQ(finished, false);
}

TEST(PlayerScripted, aReadyItemWhoseInputBreaksOffFailsToPlayToItsEndAndNeverFinishes) {
    ScriptedFixture f;
    av::ScriptedMedia cut;
    // The item is ready and playing from 100 ms, so when the input breaks off 1.1 s in, the clock
    // reads 1 s.
    cut.breaksOffAfter_ns = ns::millis(1100);
    cut.error = "the connection broke off";
    f.library.add(kAddress, cut);
    auto item = itemFor(kAddress);
    auto player = Player::playerWithPlayerItem(item);
    int finished = 0;
    std::vector<std::string> failures;
    auto& center = ns::NotificationCenter::defaultCenter();
    center.addObserver(&f, av::kPlayerItemDidPlayToEndTimeNotification, ns::objectIdentity(item),
                       [&](const ns::Notification&) { ++finished; });
    center.addObserver(&f, av::kPlayerItemFailedToPlayToEndTimeNotification, ns::objectIdentity(item),
                       [&](const ns::Notification& n) {
                           failures.push_back(std::any_cast<std::string>(n.userInfo().at(av::kPlayerItemFailedToPlayToEndTimeErrorKey)));
                       });
    player->play();

    f.advance(ns::seconds(12));
    // The default center outlives the fixture, and both handlers hold references to locals.
    center.removeObserver(&f);

    EXPECT_EQ(failures, std::vector<std::string>{"the connection broke off"});
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(item->status(), PlayerItemStatus::Failed);
    EXPECT_EQ(item->error(), "the connection broke off");
    EXPECT_EQ(player->rate(), 0.0);
    EXPECT_EQ(player->currentTime().nanos(), ns::seconds(1));  // where the input broke off
}

TEST(PlayerScripted, positionFollowsTheClockOnlyWhileReadyAndPlaying) {
    ScriptedFixture f;
    auto player = Player::playerWithPlayerItem(itemFor(kAddress));
    player->play();  // before the item is ready: it starts when ready

    // Playback starts at readiness (100 ms), so the position is still 0 here; 1.5 s later it reads
    // 1.5 s.
    f.advance(ns::millis(100));
    EXPECT_EQ(player->currentTime().nanos(), 0);
    f.advance(ns::millis(1500));
    EXPECT_EQ(player->currentTime().nanos(), ns::millis(1500));
    // Pausing sets the rate to 0 and freezes the position.
    player->pause();
    f.advance(ns::seconds(2));
    EXPECT_EQ(player->currentTime().nanos(), ns::millis(1500));
    EXPECT_EQ(player->rate(), 0.0);
}

TEST(PlayerScripted, playingToTheEndPausesAndPostsTheItemsNotificationOnce) {
    ScriptedFixture f;
    av::ScriptedMedia shortClip;
    shortClip.duration = Time::make(1, 1);
    f.library.add(kAddress, shortClip);
    auto item = itemFor(kAddress);
    auto other = itemFor("http://127.0.0.1/other.mp4");
    std::vector<ns::Nanos> postedAt;
    auto& center = ns::NotificationCenter::defaultCenter();
    center.addObserver(&f, av::kPlayerItemDidPlayToEndTimeNotification, ns::objectIdentity(item),
                       [&](const ns::Notification& n) {
                           EXPECT_EQ(n.object<PlayerItem>(), item);
                           // Records virtual time, not wall time, so the moment is exact.
                           postedAt.push_back(f.main.clock().now());
                       });
    auto player = Player::playerWithPlayerItem(item);
    const ns::Nanos start = f.main.clock().now();
    player->play();

    f.advance(ns::seconds(3));
    center.removeObserver(&f);

    ASSERT_EQ(postedAt.size(), 1u);
    // Readiness at 100 ms plus 1 s of play: the notification comes 1100 ms after play was asked
    // for.
    EXPECT_EQ(postedAt[0] - start, ns::millis(1100));
    EXPECT_EQ(player->rate(), 0.0);
    // Playback stops exactly on the duration, not past it.
    EXPECT_EQ(player->currentTime(), Time::make(1, 1));
}

TEST(PlayerScripted, seekCompletionsSayWhetherThePositionArrived) {
    ScriptedFixture f;
    auto player = Player::playerWithPlayerItem(itemFor(kAddress));
    f.advance(ns::millis(100));
    std::vector<std::pair<std::string, bool>> done;
    // Each completion logs its name and flag, in the order the completions run.
    auto record = [&](std::string name) { return [&done, name](bool finished) { done.emplace_back(name, finished); }; };

    player->seekToTime(Time::make(3, 1), record("replaced"));
    // Replaces the 3 s seek, whose completion answers false; the 5 s seek lands within 20 ms.
    player->seekToTime(Time::make(5, 1), record("landed"));
    EXPECT_TRUE(done.empty());  // never inside the call
    f.advance(ns::millis(20));
    EXPECT_EQ(player->currentTime(), Time::make(5, 1));

    player->seekToTime(Time::make(7, 1), record("cancelled"));
    // Cancels the 7 s seek. An invalid time can never land, and a time past the end lands on the
    // 10 s end; both answer only through their completions.
    player->currentItem()->cancelPendingSeeks();
    player->seekToTime(Time::invalid(), record("invalid"));
    player->seekToTime(Time::make(60, 1), record("clamped"));
    f.advance(ns::millis(20));

    EXPECT_EQ(done, (std::vector<std::pair<std::string, bool>>{
                        {"replaced", false}, {"landed", true}, {"cancelled", false}, {"invalid", false},
                        {"clamped", true}}));
    EXPECT_EQ(player->currentTime(), Time::make(10, 1));
    // Five seeks were asked for, and four targets reached the library.
    EXPECT_EQ(f.library.seekTargets().size(), 4u);
}

TEST(PlayerScripted, seekBeforeReadyLandsAfterTheItemIsReady) {
    ScriptedFixture f;
    auto player = Player::playerWithPlayerItem(itemFor(kAddress));
    std::optional<ns::Nanos> landedAfter;
    const ns::Nanos start = f.main.clock().now();
    player->seekToTime(Time::zero(), [&](bool finished) {
        EXPECT_TRUE(finished);
        landedAfter = f.main.clock().now() - start;
    });
    f.advance(ns::millis(500));
    // Ready at 100 ms, and the seek then takes 20 ms: 120 ms in all.
    EXPECT_EQ(landedAfter, ns::millis(120));
}

TEST(PlayerScripted, periodicObserverTicksWhileTimeAdvancesAndOnSeeks) {
    ScriptedFixture f;
    auto player = Player::playerWithPlayerItem(itemFor(kAddress));
    std::vector<double> seen;
    // A quarter of a second, at a timescale of 1e9.
    auto token = player->addPeriodicTimeObserverForInterval(Time::makeWithSeconds(0.25, 1'000'000'000),
                                                             [&](Time t) { seen.push_back(t.seconds()); });
    ASSERT_TRUE(token);
    f.advance(ns::millis(100));
    player->play();

    f.advance(ns::millis(900));  // play began at 0.1 s: the timer runs from there
    // 0.9 s played from position 0 gives ticks at 0.25, 0.5 and 0.75 s of media time, and no tick
    // at 0 when play starts.
    EXPECT_EQ(seen, (std::vector<double>{0.25, 0.5, 0.75}));
    player->pause();
    f.advance(ns::seconds(1));
    EXPECT_EQ(seen.size(), 3u);  // paused: time does not advance, nothing is called
    player->seekToTime(Time::make(2, 1));
    f.advance(ns::millis(20));
    // A seek ticks once with the new position, even while paused.
    EXPECT_EQ(seen.back(), 2.0);

    player->removeTimeObserver(token);
    player->play();
    f.advance(ns::seconds(1));
    // After removal, a second of play adds nothing and the count drops to 0.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(player->timeObserverCount(), 0u);
}

TEST(PlayerScripted, unusableObserverIntervalsAnswerNothing) {
    ScriptedFixture f;
    auto player = Player::playerWithPlayerItem(itemFor(kAddress));
    // Invalid, zero, negative and indefinite intervals each answer null and register nothing.
    for (const Time interval : {Time::invalid(), Time::zero(), Time::make(-1, 1), Time::indefinite()}) {
        EXPECT_EQ(player->addPeriodicTimeObserverForInterval(interval, [](Time) {}), nullptr);
    }
    EXPECT_EQ(player->timeObserverCount(), 0u);
}

TEST(PlayerScripted, replacingTheItemDropsTheOldEnginesLateEvents) {
    ScriptedFixture f;
    auto first = itemFor(kAddress);
    auto player = Player::playerWithPlayerItem(first);
    std::optional<bool> firstSeek;
    // Still pending on the first item when it is replaced, so it ends with false.
    player->seekToTime(Time::make(2, 1), [&](bool finished) { firstSeek = finished; });
    auto second = itemFor("http://127.0.0.1/second.mp4");

    player->replaceCurrentItemWithPlayerItem(second);
    f.advance(ns::millis(200));

    // The first engine's later events are dropped, so the first item stays Unknown with no ranges.
    EXPECT_EQ(first->status(), PlayerItemStatus::Unknown);
    EXPECT_TRUE(first->loadedTimeRanges().empty());
    EXPECT_EQ(second->status(), PlayerItemStatus::ReadyToPlay);
    EXPECT_EQ(firstSeek, false);
    // Both addresses were opened, in the order the items were set.
    EXPECT_EQ(f.library.openedAddresses(),
              (std::vector<std::string>{kAddress, "http://127.0.0.1/second.mp4"}));

    // With no item, the player's time is zero, and the removed item's time reads zero too.
    player->replaceCurrentItemWithPlayerItem(nullptr);
    EXPECT_EQ(player->currentItem(), nullptr);
    EXPECT_EQ(player->currentTime(), Time::zero());
    EXPECT_EQ(second->currentTime(), Time::zero());
}

TEST(PlayerScripted, cancelledAssetLoadsNothingMore) {
    ScriptedFixture f;
    auto item = itemFor(kAddress);
    auto player = Player::playerWithPlayerItem(item);
    // Cancels before the 100 ms readiness, so nothing arrives even a second later.
    item->asset()->cancelLoading();
    f.advance(ns::seconds(1));
    EXPECT_EQ(item->status(), PlayerItemStatus::Unknown);
    EXPECT_TRUE(item->loadedTimeRanges().empty());

    // An item of a cancelled asset fails instead of loading.
    auto again = PlayerItem::playerItemWithAsset(item->asset());
    player->replaceCurrentItemWithPlayerItem(again);
    // Advancing by zero runs the work already due without moving the clock, and that is enough for
    // the item to fail.
    f.advance(0);
    EXPECT_EQ(again->status(), PlayerItemStatus::Failed);
}

TEST(PlayerScripted, newestDueFrameIsHandedOver) {
    ScriptedFixture f;
    av::ScriptedMedia media;
    // Three 1 x 1 frames at 0, 400 and 800 ms, each with its index in the low byte of its pixel.
    for (int i = 0; i < 3; ++i) {
        auto frame = std::make_shared<av::VideoPicture>(1, 1);
        frame->pts_ns = ns::millis(400) * i;
        frame->setPixel(0, 0, 0xff000000u | static_cast<std::uint32_t>(i));
        media.frames.push_back(frame);
    }
    f.library.add(kAddress, media);
    auto player = Player::playerWithPlayerItem(itemFor(kAddress));
    // Nothing is handed over before the item is ready.
    EXPECT_EQ(player->currentVideoFrame(0), nullptr);
    f.advance(ns::millis(100));
    player->play();

    // Play runs from 100 ms, so after 799 ms more the position is 799 ms and the 400 ms frame is
    // the newest due. One more millisecond makes the 800 ms frame due.
    f.advance(ns::millis(799));
    EXPECT_EQ(player->currentVideoFrame(0)->pixel(0, 0), 0xff000001u);
    f.advance(ns::millis(1));
    EXPECT_EQ(player->currentVideoFrame(0)->pixel(0, 0), 0xff000002u);
}

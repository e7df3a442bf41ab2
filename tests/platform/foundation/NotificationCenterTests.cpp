/*
 * Tests NotificationCenter's registry of observers. Each registration is keyed by an observer
 * pointer, an optional name and an optional object, and post delivers to matching registrations in
 * registration order. Registrations can be removed by any subset of those keys, including from
 * inside a running callback. The block form returns a token that stays alive inside the center
 * until it is removed. Log gathers "who:name" lines so that each test can compare the whole
 * delivery sequence.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

using ns::Notification;
using ns::NotificationCenter;

namespace {

const std::string kFinished = "com.wendiko.kRJPlayerFinishedPlayNotificationKey";
const std::string kFullScreen = "com.wendiko.kRJPlayerFullScreenBtnNotificationKey";

// Records which observer saw which notification, in delivery order.
struct Log {
    std::vector<std::string> lines;
    // The callback captures this, so the Log must outlive every post that can reach it. who is
    // copied into the closure.
    NotificationCenter::Callback record(const std::string& who) {
        return [this, who](const Notification& n) { lines.push_back(who + ":" + n.name()); };
    }
};

TEST(NotificationCenter, deliversInRegistrationOrderAndDuplicatesTwice) {
    NotificationCenter center;
    Log log;
    int a = 0, b = 0;
    // b is registered twice for the same name and gets two calls per post. a has no name and
    // receives every name. The first post therefore runs b, a, b in that order.
    center.addObserver(&b, kFinished, nullptr, log.record("b"));
    center.addObserver(&a, std::nullopt, nullptr, log.record("a"));
    center.addObserver(&b, kFinished, nullptr, log.record("b"));

    center.post(kFinished);
    center.post(kFullScreen);

    EXPECT_EQ(log.lines, (std::vector<std::string>{"b:" + kFinished, "a:" + kFinished, "b:" + kFinished,
                                                   "a:" + kFullScreen}));
}

// The virtual destructor makes Poster polymorphic. The filter is registered through a Poster
// pointer but matched against posts of the Button pointer.
struct Poster {
    virtual ~Poster() = default;
    bool selected = false;
};
struct Button : Poster {};

TEST(NotificationCenter, objectFilterMatchesByIdentityAndHandsTheObjectOver) {
    NotificationCenter center;
    auto button = std::make_shared<Button>();
    auto other = std::make_shared<Button>();
    button->selected = true;
    std::vector<bool> seen;
    int filtered = 0, any = 0;
    // Registered through the base class: the identity is still the whole object's.
    const std::shared_ptr<Poster> asBase = button;
    center.addObserver(&filtered, kFullScreen, ns::objectIdentity(asBase), [&](const Notification& n) {
        auto b = n.object<Button>();
        ASSERT_TRUE(b);
        seen.push_back(b->selected);
    });
    // Sees every post and records whether it carried an object.
    center.addObserver(&any, kFullScreen, nullptr, [&](const Notification& n) { seen.push_back(n.objectId() != nullptr); });

    // The post from other runs only any (true). The post from button runs filtered first, which
    // reads selected (true), then any (true). The post without an object runs any alone (false).
    center.post(kFullScreen, other);
    center.post(kFullScreen, button);
    center.post(kFullScreen);

    EXPECT_EQ(seen, (std::vector<bool>{true, true, true, false}));
}

struct RemovalCase {
    const char* name;
    void (*remove)(NotificationCenter&, const void* observer, const void* object);
    std::vector<std::string> expected;  // what the observer still sees afterwards
};

std::ostream& operator<<(std::ostream& os, const RemovalCase& c) { return os << c.name; }

class NotificationRemoval : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(NotificationRemoval, removesExactlyTheChosenRegistrations) {
    NotificationCenter center;
    Log log;
    int observer = 0, bystander = 0;
    int item = 0, otherItem = 0;
    // With no removal, the three posts would log item then bystander, other then bystander, and
    // then full. Each case lists which of these survive.
    center.addObserver(&observer, kFinished, &item, log.record("item"));
    center.addObserver(&observer, kFinished, &otherItem, log.record("other"));
    center.addObserver(&observer, kFullScreen, nullptr, log.record("full"));
    center.addObserver(&bystander, kFinished, nullptr, log.record("bystander"));

    // &item is passed to every case, but only the removals that filter by object use it.
    GetParam().remove(center, &observer, &item);
    center.post(kFinished, &item);
    center.post(kFinished, &otherItem);
    center.post(kFullScreen);

    std::vector<std::string> expected = GetParam().expected;
    EXPECT_EQ(log.lines, expected);
}

// anotherObserver removes an address that never registered, so the full sequence remains.
INSTANTIATE_TEST_SUITE_P(
    NotificationCenter, NotificationRemoval,
    ::testing::Values(
        RemovalCase{"byObserver", [](NotificationCenter& c, const void* o, const void*) { c.removeObserver(o); },
                    {"bystander:" + kFinished, "bystander:" + kFinished}},
        RemovalCase{"byObserverAndName",
                    [](NotificationCenter& c, const void* o, const void*) { c.removeObserver(o, kFinished); },
                    {"bystander:" + kFinished, "bystander:" + kFinished, "full:" + kFullScreen}},
        RemovalCase{"byObserverNameAndObject",
                    [](NotificationCenter& c, const void* o, const void* obj) { c.removeObserver(o, kFinished, obj); },
                    {"bystander:" + kFinished, "other:" + kFinished, "bystander:" + kFinished, "full:" + kFullScreen}},
        RemovalCase{"byObserverAnyNameAndObject",
                    [](NotificationCenter& c, const void* o, const void* obj) { c.removeObserver(o, std::nullopt, obj); },
                    {"bystander:" + kFinished, "other:" + kFinished, "bystander:" + kFinished, "full:" + kFullScreen}},
        RemovalCase{"anotherObserver",
                    [](NotificationCenter& c, const void*, const void*) { c.removeObserver(&kFinished); },
                    {"item:" + kFinished, "bystander:" + kFinished, "other:" + kFinished, "bystander:" + kFinished,
                     "full:" + kFullScreen}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotificationCenter, removalDuringDeliveryStopsLaterCallbacks) {
    NotificationCenter center;
    Log log;
    int first = 0, second = 0, third = 0;
    center.addObserver(&first, kFinished, nullptr, [&](const Notification& n) {
        log.lines.push_back("first");
        center.removeObserver(&first);   // itself, while it runs
        center.removeObserver(&second);  // a later observer of the same post
        center.addObserver(&second, kFinished, nullptr, log.record("late"));  // waits for the next post
    });
    center.addObserver(&second, kFinished, nullptr, log.record("second"));
    center.addObserver(&third, kFinished, nullptr, log.record("third"));

    // On the first post, first runs and removes itself and second, so only third follows. The late
    // registration is appended after third, so it runs only on the second post, after third.
    center.post(kFinished);
    center.post(kFinished);

    EXPECT_EQ(log.lines, (std::vector<std::string>{"first", "third:" + kFinished, "third:" + kFinished,
                                                   "late:" + kFinished}));
}

TEST(NotificationCenter, blockFormLastsUntilItsTokenIsRemoved) {
    NotificationCenter center;
    int calls = 0;
    std::weak_ptr<NotificationCenter::Token> weak;
    {
        auto token = center.addObserverForName(kFinished, nullptr, [&](const Notification&) { ++calls; });
        // Only a weak reference is kept. The post below still reaching the callback shows that the
        // center holds the token alive.
        weak = token;
    }
    center.post(kFinished);
    ASSERT_EQ(calls, 1);

    auto token = weak.lock();
    ASSERT_TRUE(token);
    center.removeObserver(token);
    center.post(kFinished);
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, userInfoReachesTheObserver) {
    NotificationCenter center;
    std::optional<double> seconds;
    int observer = 0;
    center.addObserver(&observer, kFinished, nullptr, [&](const Notification& n) {
        auto it = n.userInfo().find("seconds");
        // any_cast must name the exact stored type, and 2.5 is posted as a double.
        if (it != n.userInfo().end()) seconds = std::any_cast<double>(it->second);
    });
    center.post(kFinished, nullptr, {{"seconds", 2.5}});
    EXPECT_EQ(seconds, 2.5);
}

}  // namespace

/*
 * Tests key-value observing on Observable through a small Item whose setStatus stores the new
 * value and then reports it with didChangeValueForKey. Seen turns each change into a key path and
 * an int. The tests compare whole sequences of these for the Initial and New options, delivery per
 * key, removal of single registrations, and removal from inside a callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Observable.h"

using ns::KeyValueChange;
using ns::KeyValueObservingOptions;

namespace {

// A model with one observed property, like a player item's status.
class Item : public ns::Observable {
public:
    int status() const { return status_; }
    void setStatus(int s) {
        status_ = s;
        didChangeValueForKey("status", status_);
    }
    std::any valueForKey(const std::string& key) const override {
        if (key == "status") return status_;
        return {};
    }

private:
    int status_ = 0;
};

// What one observer saw: the key path and the new value, or -1 when the change carried none.
struct Seen {
    std::vector<std::pair<std::string, int>> changes;
    ns::Observable::Callback record() {
        // newValueAs<int> yields nothing when the change carries no value, and that is recorded as
        // -1.
        return [this](const KeyValueChange& c) { changes.emplace_back(c.keyPath, c.newValueAs<int>().value_or(-1)); };
    }
};

using Changes = std::vector<std::pair<std::string, int>>;

struct OptionsCase {
    const char* name;
    KeyValueObservingOptions options;
    Changes atRegistration;
    Changes afterChange;
};

std::ostream& operator<<(std::ostream& os, const OptionsCase& c) { return os << c.name; }

class ObservingOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ObservingOptions, initialFiresAtOnceAndNewCarriesTheValue) {
    const auto& c = GetParam();
    Item item;
    item.setStatus(1);
    Seen seen;
    int observer = 0;

    item.addObserver(&observer, "status", c.options, seen.record());
    EXPECT_EQ(seen.changes, c.atRegistration);

    item.setStatus(2);
    EXPECT_EQ(seen.changes, c.afterChange);
}

// The status is already 1 when the observer registers. Initial fires at once but carries the 1
// only when New is also set. Every later change fires whether or not New is set; New only decides
// whether the 2 is carried, hence -1 twice for initialOnly.
INSTANTIATE_TEST_SUITE_P(
    Observable, ObservingOptions,
    ::testing::Values(OptionsCase{"newAndInitial", KeyValueObservingOptions::New | KeyValueObservingOptions::Initial,
                                  {{"status", 1}}, {{"status", 1}, {"status", 2}}},
                      OptionsCase{"newOnly", KeyValueObservingOptions::New, {}, {{"status", 2}}},
                      OptionsCase{"initialOnly", KeyValueObservingOptions::Initial, {{"status", -1}},
                                  {{"status", -1}, {"status", -1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Observable, changesReachOnlyObserversOfThatKey) {
    Item item;
    Seen status, ranges;
    int observer = 0;
    item.addObserver(&observer, "status", KeyValueObservingOptions::New, status.record());
    // Same observer with a second key: a status change must not reach the callback for the other
    // key.
    item.addObserver(&observer, "loadedTimeRanges", KeyValueObservingOptions::New, ranges.record());

    item.setStatus(1);

    EXPECT_EQ(status.changes, (Changes{{"status", 1}}));
    EXPECT_TRUE(ranges.changes.empty());
}

TEST(Observable, removalTakesOneRegistrationOfThatObserverAndKey) {
    Item item;
    Seen mine, theirs;
    int me = 0, them = 0;
    item.addObserver(&me, "status", KeyValueObservingOptions::New, mine.record());
    item.addObserver(&me, "status", KeyValueObservingOptions::New, mine.record());
    item.addObserver(&them, "status", KeyValueObservingOptions::New, theirs.record());

    // Only one of the two identical registrations goes, so the change to 1 still reaches mine
    // once. The next removal takes the other, and the further ones have nothing left to remove.
    item.removeObserver(&me, "status");
    item.setStatus(1);
    item.removeObserver(&me, "status");
    item.removeObserver(&me, "status");  // nothing left to remove: no effect
    item.removeObserver(&me, "other");
    item.setStatus(2);

    EXPECT_EQ(mine.changes, (Changes{{"status", 1}}));
    EXPECT_EQ(theirs.changes, (Changes{{"status", 1}, {"status", 2}}));
}

TEST(Observable, observerMayRemoveItselfFromItsOwnCallback) {
    Item item;
    int observer = 0, calls = 0;
    item.addObserver(&observer, "status", KeyValueObservingOptions::New | KeyValueObservingOptions::Initial,
                     [&](const KeyValueChange&) {
                         ++calls;
                         item.removeObserver(&observer, "status");
                     });
    item.setStatus(1);
    // The single call is the Initial delivery made during addObserver. Having removed itself
    // there, the observer misses setStatus(1).
    EXPECT_EQ(calls, 1);
}

}  // namespace

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/feedserver/ClipSet.h"

namespace {

using feedserver::ClipSet;

// Long enough to try the controls' auto-hide, the slider, the floating window and full screen
// before the clip ends, with sound, and not all alike.
TEST(ClipSet, sampleClipsLastTwentyToSixtySecondsWithSoundAtTheirTwoSizes) {
    const ClipSet sample = ClipSet::sample();
    ASSERT_GE(sample.size(), 3u);
    std::set<int> lengths, rates;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        SCOPED_TRACE(i);
        for (bool hd : {false, true}) {
            const auto o = sample.options(i, hd);
            EXPECT_GE(o.durationSeconds, 20);
            EXPECT_LE(o.durationSeconds, 60);
            EXPECT_TRUE(o.audio && o.video);
            EXPECT_EQ(o.width, hd ? 1280 : 640);
            EXPECT_EQ(o.height, hd ? 720 : 360);
            EXPECT_EQ(o.durationSeconds, sample.clip(i).seconds);
        }
        lengths.insert(sample.clip(i).seconds);
        rates.insert(sample.clip(i).framesPerSecond);
    }
    EXPECT_EQ(lengths.size(), sample.size());
    EXPECT_GT(rates.size(), 1u);
}

// A media directory keeps what it was given once; a clip made from anything else has another
// name, so a directory of older or quicker clips is never served in place of these.
TEST(ClipSet, everyClipOfEverySetAndSizeHasAFileNameOfItsOwn) {
    std::set<std::string> names;
    std::size_t count = 0;
    ClipSet longerFirst({{21, 30, 1, 440}, {34, 25, 2, 523.25}, {52, 24, 2, 659.25}}, 640, 360, 1280, 720);
    for (const ClipSet& set : {ClipSet::quick(), ClipSet::sample(), longerFirst}) {
        for (std::size_t i = 0; i < set.size(); ++i) {
            for (bool hd : {false, true}) {
                const std::string name = set.fileName(i, hd);
                EXPECT_EQ(name.find('/'), std::string::npos) << name;
                EXPECT_TRUE(name.ends_with(".mp4")) << name;
                names.insert(name);
                ++count;
            }
        }
    }
    // The third set shares two clips with the sample set, and with them their files.
    EXPECT_EQ(names.size(), count - 4);
}

}  // namespace

#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"
#include "tools/mediagen/TestMp4.h"

namespace avtest {

// Clips made once for the test program: 1 s and 3 s of a moving pattern with a tone, 320 x 180
// at 25 frames a second with a keyframe every second.
class Clips {
public:
    static Clips& shared() {
        static Clips clips;
        return clips;
    }
    const std::filesystem::path& dir() const { return dir_.path(); }
    std::filesystem::path oneSecond() const { return dir_.path() / "one.mp4"; }
    std::filesystem::path threeSeconds() const { return dir_.path() / "three.mp4"; }

private:
    Clips() {
        make(oneSecond(), 1.0);
        make(threeSeconds(), 3.0);
    }
    void make(const std::filesystem::path& path, double seconds) {
        mediagen::TestMp4Options options;
        options.durationSeconds = seconds;
        std::string error;
        if (!mediagen::writeTestMp4(path, options, &error)) ADD_FAILURE() << "cannot make a clip: " << error;
    }
    testsupport::TempDir dir_;
};

}  // namespace avtest

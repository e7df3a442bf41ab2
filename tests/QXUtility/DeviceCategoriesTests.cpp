/*
 * Checks the device-class helpers against a main screen size and an interface idiom that each test
 * sets itself. It also checks the base64-to-image decoder against one small PNG. Screen classes
 * are matched by exact size in either orientation, so the fixture puts the original bounds back
 * after the test. The idiom test saves the idiom and puts it back itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "QXUtility/Categories/Object+QXUtility.h"
#include "QXUtility/Categories/String+Image.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

// Puts the main screen's bounds back after a test that resizes it.
class ScreenSizes : public ::testing::Test {
protected:
    void TearDown() override { ui::Screen::mainScreen().setBounds(saved_); }

private:
    // Filled in when the fixture is built, before the test resizes the screen, so TearDown
    // restores the bounds the test found.
    ui::Rect saved_ = ui::Screen::mainScreen().bounds();
};

TEST_F(ScreenSizes, screenClassesInBothOrientations) {
    struct Case {
        ui::Size size;
        bool phone4, phone5, phone6, phone6Plus;
    };
    // 568x320 shows that width and height are accepted in either order, and 320x568.5 shows that
    // sizes must match exactly, with no rounding.
    const std::vector<Case> cases = {
        {{320, 480}, true, false, false, false},
        {{320, 568}, false, true, false, false},
        {{568, 320}, false, true, false, false},
        {{375, 667}, false, false, true, false},
        {{736, 414}, false, false, false, true},
        {{768, 1024}, false, false, false, false},
        {{320, 568.5}, false, false, false, false},
    };
    for (const auto& c : cases) {
        ui::Screen::mainScreen().setSize(c.size);
        EXPECT_EQ(QXCategories::isPhone4(), c.phone4) << c.size.width << "x" << c.size.height;
        EXPECT_EQ(QXCategories::isPhone5(), c.phone5) << c.size.width << "x" << c.size.height;
        EXPECT_EQ(QXCategories::isPhone6(), c.phone6) << c.size.width << "x" << c.size.height;
        EXPECT_EQ(QXCategories::isPhone6Plus(), c.phone6Plus) << c.size.width << "x" << c.size.height;
    }
}

TEST(DeviceCategory, onlyThePadIdiomIsAPad) {
    auto& device = ui::Device::currentDevice();
    const auto saved = device.userInterfaceIdiom();
    const std::vector<std::pair<ui::UserInterfaceIdiom, bool>> cases = {
        {ui::UserInterfaceIdiom::Phone, false},
        {ui::UserInterfaceIdiom::Pad, true},
        {ui::UserInterfaceIdiom::Unspecified, false},
    };
    for (const auto& [idiom, pad] : cases) {
        device.setUserInterfaceIdiom(idiom);
        EXPECT_EQ(QXCategories::isPad(), pad) << static_cast<int>(idiom);
    }
    // A failed EXPECT does not end the test, so this line always runs and the shared device gets
    // its idiom back.
    device.setUserInterfaceIdiom(saved);
}

// A 2 x 1 PNG made for this test: one opaque red pixel, one half-transparent blue one.
constexpr const char* kTwoPixelPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8AAQg0AD3oDfnfpf5cAAAAASUVORK5CYII=";

TEST(StringImageCategory, base64ImageSkipsCharactersOutsideTheAlphabet) {
    std::string wrapped;
    for (const char* p = kTwoPixelPng; *p; ++p) {
        wrapped += *p;
        // After every 16th character it inserts a line break, a space and an asterisk, none of
        // which are base64 characters, so the decoder has to skip them to give the same image.
        if ((p - kTwoPixelPng) % 16 == 15) wrapped += "\r\n *";
    }
    for (const std::string& text : {std::string(kTwoPixelPng), wrapped}) {
        const auto image = QXCategories::decodeBase64ToImage(text);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixelWidth(), 2);
        EXPECT_EQ(image->pixelHeight(), 1);
        // Four bytes per pixel; the blue pixel keeps 255 beside an alpha of 128, so colour is not
        // scaled by alpha.
        EXPECT_EQ(image->rgba(), (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
    }
}

TEST(StringImageCategory, textsThatCarryNoImageGiveNothing) {
    // A prefix of a valid image that is itself valid base64 but holds no whole image.
    const std::string truncated = std::string(kTwoPixelPng).substr(0, 40);
    // Empty text, a single character, well-formed base64 that is not an image, a cut-off image and
    // text with no base64 characters must each give null.
    for (const std::string& text : {std::string(""), std::string("A"), std::string("aGVsbG8="), truncated,
                                    std::string("!!!! ....")}) {
        EXPECT_EQ(QXCategories::decodeBase64ToImage(text), nullptr) << text;
    }
}

}  // namespace

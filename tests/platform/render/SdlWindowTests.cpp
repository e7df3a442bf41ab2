#include <gtest/gtest.h>

#include <SDL.h>
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <set>

#include "platform/render/SdlWindow.h"
#include "tests/platform/render/SdlEvents.h"
#include "tests/support/TestSupport.h"

namespace {

using render::SdlWindow;

constexpr std::uint32_t kRgbRed = 0xff0000, kRgbGreen = 0x00ff00, kRgbBlue = 0x0000ff, kRgbWhite = 0xffffff;

// A real SDL window on the window-less driver, where what reaches the screen can be read back.
class SdlWindowFrames : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = SdlWindow::open("frames", [](SdlWindow::PixelSize) { return SdlWindow::PixelSize{200, 300}; }, {10, 10});
        ASSERT_TRUE(window_);
    }

    void fill(std::uint32_t rgb, int x, int y, int width, int height) {
        cairo_t* cr = cairo_create(window_->frameSurface());
        cairo_set_source_rgb(cr, (rgb >> 16 & 0xff) / 255.0, (rgb >> 8 & 0xff) / 255.0, (rgb & 0xff) / 255.0);
        cairo_rectangle(cr, x, y, width, height);
        cairo_fill(cr);
        cairo_destroy(cr);
    }
    void fillAll(std::uint32_t rgb) { fill(rgb, 0, 0, window_->pixelWidth(), window_->pixelHeight()); }

    // The pixel the window shows, as 0xRRGGBB.
    std::uint32_t shown(int x, int y) const {
        SDL_Surface* screen = SDL_GetWindowSurface(SDL_GetWindowFromID(window_->id()));
        if (!screen || x >= screen->w || y >= screen->h) return 0xdeadbeef;
        const auto* row = static_cast<const std::uint8_t*>(screen->pixels) + y * screen->pitch;
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + x * 4, 4);
        return pixel & 0xffffff;
    }

    // Lets SDL tell of the size the window now has, as the window host would.
    void takeNewSize() {
        while (auto event = window_->poll()) {
            if (event->kind == render::InputEvent::Kind::Resized) {
                ASSERT_TRUE(window_->adoptSize({static_cast<int>(event->x), static_cast<int>(event->y)}));
            }
        }
    }

    testsupport::ScopedEnv video_{"SDL_VIDEODRIVER", sdltest::kHeadlessVideoDriver};
    std::unique_ptr<SdlWindow> window_;
};

// A frame, a part of the next one, and frames after the window's surface was made anew at
// another size all reach the screen; a part redrawn leaves the rest as it was.
TEST_F(SdlWindowFrames, whatIsDrawnReachesTheScreenWholeOrInParts) {
    window_->prepareFrame();
    fillAll(kRgbRed);
    window_->present();
    EXPECT_EQ(shown(10, 10), kRgbRed);
    EXPECT_EQ(shown(199, 299), kRgbRed);

    EXPECT_TRUE(window_->prepareFrame()) << "nothing changed: the frame is kept";
    fill(kRgbBlue, 0, 0, 50, 50);
    window_->present({{0, 0, 50, 50}});
    EXPECT_EQ(shown(10, 10), kRgbBlue);
    EXPECT_EQ(shown(100, 100), kRgbRed);

    // The window manager made the window larger: SDL makes its surface anew.
    SDL_SetWindowSize(SDL_GetWindowFromID(window_->id()), 240, 360);
    takeNewSize();
    ASSERT_EQ(window_->pixelWidth(), 240);
    window_->prepareFrame();
    fillAll(kRgbGreen);
    window_->present();
    EXPECT_EQ(shown(10, 10), kRgbGreen);
    EXPECT_EQ(shown(239, 359), kRgbGreen);

    EXPECT_TRUE(window_->prepareFrame());
    fill(kRgbWhite, 200, 300, 40, 60);
    window_->present({{200, 300, 40, 60}, {230, 350, 100, 100}});  // the second runs off the window
    EXPECT_EQ(shown(239, 359), kRgbWhite);
    EXPECT_EQ(shown(199, 299), kRgbGreen);
}

// Until SDL has the size that the frame has been given, the frame is drawn apart and what
// overlaps the window is shown; then the frame draws on screen again, all of it anew.
TEST_F(SdlWindowFrames, aFrameOfAnotherSizeThanTheWindowShowsWhereTheyOverlap) {
    ASSERT_TRUE(window_->adoptSize({300, 600}));  // told before SDL knows
    window_->prepareFrame();
    fillAll(kRgbBlue);
    window_->present();
    EXPECT_EQ(shown(10, 10), kRgbBlue);
    EXPECT_EQ(shown(199, 299), kRgbBlue);

    ASSERT_TRUE(window_->adoptSize({200, 300}));
    fillAll(kRgbRed);  // adopting the size readied the frame; the next prepare keeps it
    EXPECT_TRUE(window_->prepareFrame());
    window_->present();
    EXPECT_EQ(shown(199, 299), kRgbRed);
}

// The windows SDL has open, by number.
std::set<std::uint32_t> openWindows() {
    std::set<std::uint32_t> ids;
    for (std::uint32_t id = 1; id < 1000; ++id) {
        if (SDL_GetWindowFromID(id)) ids.insert(id);
    }
    return ids;
}

// A window begun while the app launches is the one opened when open() asks for the same title
// and size; asked for another, it is closed and a new one opened, so none stays open unseen.
TEST(SdlWindowBegun, isTheWindowOpenedWhenAskedForTheSameAndClosedOtherwise) {
    testsupport::ScopedEnv video{"SDL_VIDEODRIVER", sdltest::kHeadlessVideoDriver};
    const auto display = SdlWindow::connect();
    ASSERT_TRUE(display);
    struct Case {
        const char* name;
        const char* title;
        SdlWindow::PixelSize size;
        bool taken;
    };
    const Case cases[] = {
        {"the same", "begun", {200, 300}, true},
        {"another size", "begun", {220, 330}, false},
        {"another title", "other", {200, 300}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = openWindows();
        SdlWindow::begin("begun", {200, 300}, {10, 10});
        auto begun = openWindows();
        ASSERT_EQ(begun.size(), before.size() + 1);
        for (auto id : before) begun.erase(id);
        auto window = SdlWindow::open(c.title, [&](SdlWindow::PixelSize) { return c.size; }, {10, 10});
        ASSERT_TRUE(window);
        EXPECT_EQ(window->id() == *begun.begin(), c.taken);
        EXPECT_EQ(window->pixelWidth(), c.size.width);
        EXPECT_EQ(openWindows().size(), before.size() + 1);
    }
}

}  // namespace

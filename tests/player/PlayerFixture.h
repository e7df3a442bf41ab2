#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/Player.h"
#include "platform/av/scripted/ScriptedMediaLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "player/RJPlayer.h"
#include "tests/support/TestSupport.h"
#include "tools/imagegen/Encoding.h"

namespace playertest {

inline const char* const kImageNames[] = {"pause", "play", "close", "fullscreen", "nonfullscreen", "dot"};

// A bundle holding the player's images at the given point size (drawn at scale 2), or none.
// Each image's red channel is its place in kImageNames plus one, so a test can tell them apart.
struct PlayerBundle {
    testsupport::TempDir dir;
    std::optional<testsupport::ScopedEnv> env;

    explicit PlayerBundle(double points) {
        if (points > 0) {
            std::uint8_t mark = 1;
            for (const char* name : kImageNames) writeImage(name, points, mark++);
        }
        env.emplace("CLIPVORA_BUNDLE_DIR", dir.str());
    }
    void writeImage(const std::string& name, double points, std::uint8_t mark) {
        const int px = static_cast<int>(points * 2);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(px) * px * 4, 0xFF);
        for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = mark;
        const auto png = imagegen::encodePNG(px, px, 4, pixels);
        std::ofstream(dir.path() / (name + "@2x.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // The name an image of this bundle was loaded by, or "" for none or an empty one.
    static std::string nameOf(const std::shared_ptr<ui::Image>& image) {
        if (!image || image->rgba().empty()) return "";
        const std::size_t mark = image->rgba()[0];
        return mark >= 1 && mark <= std::size(kImageNames) ? kImageNames[mark - 1] : "";
    }
};

// A two-minute item that turns ready after 100 ms with its first data at 50 ms.
inline av::ScriptedMedia twoMinuteMedia() {
    av::ScriptedMedia media;
    media.duration = av::Time::make(120, 1);
    return media;
}

inline const std::string kAddress = "http://127.0.0.1/a.mp4";

// A card-sized player on the virtual clock, playing scripted media, in a key window the size of
// the main screen.
struct PlayerFixture {
    testsupport::VirtualMainLoop main;
    PlayerBundle bundle;
    av::ScriptedMediaLibrary media;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<RJPlayer> player;

    explicit PlayerFixture(double imagePoints = 30, ui::Rect frame = {0, 0, 320, 180})
        : bundle(imagePoints), window(makeKeyWindow()) {
        media.setDefaultMedia(twoMinuteMedia());
        player = RJPlayer::initWithFrame(frame, kAddress);
    }
    ~PlayerFixture() {
        // Running animations and a pending auto-hide timer hold the player, as the phone's do,
        // until they end or are cancelled.
        main.advance(ns::seconds(1));
        if (player) player->removeHandleBackTime();
        if (player) player->releaseVKPlayer();
        player.reset();
        main.advance(ns::seconds(1));
        ui::Application::resetSharedApplication();
        ui::Screen::mainScreen().setSize(ui::Screen::kDefaultSize);
    }
    static std::shared_ptr<ui::Window> makeKeyWindow() {
        ui::Application::resetSharedApplication();
        auto w = ui::Window::create();
        w->makeKeyAndVisible();
        return w;
    }
    std::shared_ptr<ui::View> tagged(const std::shared_ptr<ui::View>& in, long tag) { return in->viewWithTag(tag); }
    // Past the first data and the view's fade-in: the player shows and takes touches.
    void untilShown() { main.advance(ns::seconds(1)); }
};

}  // namespace playertest

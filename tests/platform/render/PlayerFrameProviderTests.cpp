/*
 * Tests the renderer's frame provider for a player layer: it hands out the player's own decoded
 * pictures and says when the next one is due. The fixture builds a player on the scripted engine
 * whose item has two solid pictures, red at 0 and blue at 500 ms. The virtual main loop's clock
 * drives the item's readiness and its playback, so each test advances it, then plays, pauses or
 * seeks before asking the provider.
 */
#include <gtest/gtest.h>

#include "platform/av/Player.h"
#include "platform/av/scripted/ScriptedMediaLibrary.h"
#include "platform/render/PlayerFrameProvider.h"
#include "platform/ui/PlayerLayer.h"
#include "tests/support/TestSupport.h"

namespace {

// Both pixels of the 2 x 1 picture get the same ARGB word, stamped with the given presentation
// time.
std::shared_ptr<const av::VideoPicture> solidFrame(ns::Nanos pts_ns, std::uint32_t argb) {
    auto frame = std::make_shared<av::VideoPicture>(2, 1);
    frame->pts_ns = pts_ns;
    for (int x = 0; x < 2; ++x) frame->setPixel(x, 0, argb);
    return frame;
}

// A player on the scripted engine whose item shows a red picture from 0 and a blue one from 500 ms.
struct TwoPictures : ::testing::Test {
    testsupport::VirtualMainLoop main;
    av::ScriptedMediaLibrary library;
    av::ScriptedMedia media = [] {
        av::ScriptedMedia m;
        m.frames = {solidFrame(0, 0xffff0000), solidFrame(ns::millis(500), 0xff0000ff)};
        return m;
    }();
    // Members initialise in declaration order, so `media` exists here, and it is set as the
    // library's default before the item is made from the URL.
    std::shared_ptr<av::Player> player = [this] {
        library.setDefaultMedia(media);
        return av::Player::playerWithPlayerItem(
            av::PlayerItem::playerItemWithURL(*ns::URL::URLWithString("http://127.0.0.1/clip.mp4")));
    }();
};

using PlayerFrameProvider = TwoPictures;

}  // namespace

TEST_F(PlayerFrameProvider, handsTheRendererThePlayersDuePictureItself) {
    auto layer = ui::PlayerLayer::playerLayerWithPlayer(player);
    const auto lookup = render::PlayerFrameProvider::lookup();
    const auto provider = lookup(*layer);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(lookup(*layer), provider);  // one provider per player, so shown frames can be compared
    EXPECT_EQ(lookup(*ui::PlayerLayer::playerLayerWithPlayer(nullptr)), nullptr);
    EXPECT_EQ(provider->currentFrame(0), nullptr);  // nothing before the item is ready

    // 100 ms lets the item become ready; after play() the provider returns the red picture at
    // playback time 0.
    main.advance(ns::millis(100));
    player->play();
    const auto first = provider->currentFrame(0);
    EXPECT_EQ(first, media.frames[0]);  // the decoder's picture, not a copy of it
    EXPECT_EQ(provider->currentFrame(0), first);

    // Playback has now reached 500 ms, the blue picture's timestamp.
    main.advance(ns::millis(500));
    EXPECT_EQ(provider->currentFrame(0), media.frames[1]);

    const auto held = provider;
    layer->setPlayer(nullptr);
    player.reset();
    EXPECT_EQ(held->currentFrame(0), nullptr);  // the player is gone: no picture
}

TEST_F(PlayerFrameProvider, tellsWhenThePlayersNextPictureIsDueAndThatNoneIsWhilePaused) {
    const auto provider = render::PlayerFrameProvider::lookup()(*ui::PlayerLayer::playerLayerWithPlayer(player));
    main.advance(ns::millis(100));  // ready
    const ns::Nanos start = main.clock().now();
    EXPECT_EQ(provider->nextFrameDue(start), std::nullopt) << "paused";

    player->play();
    main.advance(ns::millis(100));
    const ns::Nanos now = main.clock().now();
    // At 100 ms into playback, the blue picture at 500 ms is 400 ms away.
    EXPECT_EQ(provider->nextFrameDue(now), now + ns::millis(400));
    // Playback passes 500 ms, the last picture's time.
    main.advance(ns::millis(450));
    EXPECT_EQ(provider->nextFrameDue(main.clock().now()), std::nullopt) << "no picture after the last one";

    // Seeking back to 0 and then pausing leaves nothing due, as before play().
    player->seekToTime(av::Time::make(0, 1));
    main.advance(ns::millis(50));  // landed
    player->pause();
    EXPECT_EQ(provider->nextFrameDue(main.clock().now()), std::nullopt);
    // A provider built on an empty weak pointer has no player to ask.
    EXPECT_EQ(render::PlayerFrameProvider(std::weak_ptr<av::Player>()).nextFrameDue(0), std::nullopt) << "no player";
}

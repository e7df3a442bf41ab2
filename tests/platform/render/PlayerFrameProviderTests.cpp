#include <gtest/gtest.h>

#include "platform/av/Player.h"
#include "platform/av/ScriptedMediaLibrary.h"
#include "platform/render/PlayerFrameProvider.h"
#include "platform/ui/PlayerLayer.h"
#include "tests/support/TestSupport.h"

namespace {

std::shared_ptr<const av::VideoPicture> solidFrame(ns::Nanos pts_ns, std::uint32_t argb) {
    auto frame = std::make_shared<av::VideoPicture>(2, 1);
    frame->pts_ns = pts_ns;
    for (int x = 0; x < 2; ++x) frame->setPixel(x, 0, argb);
    return frame;
}

}  // namespace

TEST(PlayerFrameProvider, handsTheRendererThePlayersDuePictureItself) {
    testsupport::VirtualMainLoop main;
    av::ScriptedMediaLibrary library;
    av::ScriptedMedia media;
    media.frames = {solidFrame(0, 0xffff0000), solidFrame(ns::millis(500), 0xff0000ff)};
    library.setDefaultMedia(media);
    auto player = av::Player::playerWithPlayerItem(
        av::PlayerItem::playerItemWithURL(*ns::URL::URLWithString("http://127.0.0.1/clip.mp4")));
    auto layer = ui::PlayerLayer::playerLayerWithPlayer(player);
    const auto lookup = render::PlayerFrameProvider::lookup();
    const auto provider = lookup(*layer);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(lookup(*layer), provider);  // one provider per player, so shown frames can be compared
    EXPECT_EQ(lookup(*ui::PlayerLayer::playerLayerWithPlayer(nullptr)), nullptr);
    EXPECT_EQ(provider->currentFrame(0), nullptr);  // nothing before the item is ready

    main.advance(ns::millis(100));
    player->play();
    const auto first = provider->currentFrame(0);
    EXPECT_EQ(first, media.frames[0]);  // the decoder's picture, not a copy of it
    EXPECT_EQ(provider->currentFrame(0), first);

    main.advance(ns::millis(500));
    EXPECT_EQ(provider->currentFrame(0), media.frames[1]);

    const auto held = provider;
    layer->setPlayer(nullptr);
    player.reset();
    EXPECT_EQ(held->currentFrame(0), nullptr);  // the player is gone: no picture
}

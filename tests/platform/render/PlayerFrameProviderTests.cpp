#include <gtest/gtest.h>

#include "platform/av/Player.h"
#include "platform/av/ScriptedMediaLibrary.h"
#include "platform/render/PlayerFrameProvider.h"
#include "platform/ui/PlayerLayer.h"
#include "tests/support/TestSupport.h"

namespace {

std::shared_ptr<const av::VideoFrame> solidFrame(ns::Nanos pts_ns, render::Rgba8 colour) {
    auto frame = std::make_shared<av::VideoFrame>();
    frame->width = 2;
    frame->height = 1;
    frame->pts_ns = pts_ns;
    for (int i = 0; i < 2; ++i) frame->rgba.insert(frame->rgba.end(), {colour.r, colour.g, colour.b, colour.a});
    return frame;
}

}  // namespace

TEST(PlayerFrameProvider, handsTheRendererThePlayersDueFrameOnceConverted) {
    testsupport::VirtualMainLoop main;
    av::ScriptedMediaLibrary library;
    av::ScriptedMedia media;
    media.frames = {solidFrame(0, {255, 0, 0, 255}), solidFrame(ns::millis(500), {0, 0, 255, 255})};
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
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pixel(1, 0), (render::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(provider->currentFrame(0), first);  // the same picture is not converted again

    main.advance(ns::millis(500));
    const auto second = provider->currentFrame(0);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->pixel(0, 0), (render::Rgba8{0, 0, 255, 255}));

    const auto held = provider;
    layer->setPlayer(nullptr);
    player.reset();
    EXPECT_EQ(held->currentFrame(0), nullptr);  // the player is gone: no picture
}

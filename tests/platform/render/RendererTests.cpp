#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PlayerLayer.h"
#include "platform/ui/View.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace rendertest;
using render::Rgba8;
using ui::Color;
using ui::Rect;

namespace {

std::shared_ptr<ui::View> viewWith(const Rect& frame, Color color) {
    auto v = ui::View::initWithFrame(frame);
    v->setBackgroundColor(color);
    return v;
}

using Screen = WhiteScreen;

}  // namespace

TEST_F(Screen, nestedBackgroundsLandInTheirFramesAndClipOnlyWhenAsked) {
    auto box = viewWith({10, 10, 40, 30}, Color::redColor());
    root->addSubview(box);
    // Sticks out of the red box by 20 points to the right: drawn unless the box clips.
    auto inner = viewWith({30, 5, 30, 10}, Color::blueColor());
    box->addSubview(inner);
    auto clipping = viewWith({10, 60, 30, 30}, Color::greenColor());
    clipping->setClipsToBounds(true);
    clipping->addSubview(viewWith({20, 10, 30, 10}, Color::blueColor()));
    root->addSubview(clipping);

    expectProbes(shot(), {
                             {5, 5, kWhite},     // outside everything
                             {12, 12, kRed},     // the box's top left corner inside
                             {49, 39, kRed},     // its bottom right corner inside
                             {51, 25, kWhite},   // just right of it
                             {45, 20, kBlue},    // inner, in the box's coordinates (30+10, 5+10)
                             {65, 20, kBlue},    // inner beyond the box: the box does not clip
                             {35, 75, kBlue},    // the clipped child inside its parent
                             {45, 75, kWhite},   // and cut at the parent's edge
                         });
}

TEST_F(Screen, boundsOriginShiftsTheContentOfAView) {
    auto box = viewWith({20, 20, 40, 40}, Color::redColor());
    box->setBounds({10, 10, 40, 40});  // scrolled by (10, 10): a child at (10, 10) shows at the top left
    box->addSubview(viewWith({10, 10, 10, 10}, Color::blueColor()));
    root->addSubview(box);
    expectProbes(shot(), {{22, 22, kBlue}, {35, 35, kRed}});
}

TEST_F(Screen, aQuarterTurnedViewDrawsRotatedAroundItsCentre) {
    // 60 wide, 20 high, centred at (50, 50); turned it stands 20 wide and 60 high.
    auto bar = viewWith({20, 40, 60, 20}, Color::redColor());
    auto marker = viewWith({0, 0, 10, 20}, Color::blueColor());  // the bar's left end before turning
    bar->addSubview(marker);
    bar->setTransform(ui::AffineTransform::makeRotation(M_PI / 2));
    root->addSubview(bar);
    ASSERT_EQ(bar->frame(), Rect(40, 20, 20, 60));

    expectProbes(shot(), {
                             {50, 50, kRed},
                             {50, 70, kRed},
                             {25, 50, kWhite},  // where the unturned bar would have been
                             {75, 50, kWhite},
                             {50, 24, kBlue},   // a clockwise quarter turn brings the left end to the top
                             {50, 76, kRed},
                         });
}

TEST(RendererFullScreen, aLandscapeViewTurnedOntoThePortraitScreenFillsItWithItsTopLeftAtTheBottomLeft) {
    testsupport::VirtualMainLoop main;
    auto screen = viewWith({0, 0, 320, 568}, Color::whiteColor());
    // The full-screen player: landscape bounds, turned a quarter against the clock.
    auto landscape = viewWith({0, 0, 568, 320}, Color::blackColor());
    landscape->setTransform(ui::AffineTransform::makeRotation(-M_PI / 2));
    landscape->setCenter({160, 284});
    landscape->addSubview(viewWith({0, 0, 40, 20}, Color::redColor()));       // its top left
    landscape->addSubview(viewWith({528, 300, 40, 20}, Color::blueColor()));  // its bottom right
    screen->addSubview(landscape);
    ASSERT_EQ(landscape->frame(), Rect(0, 0, 320, 568));

    render::Renderer renderer;
    const auto b = renderer.snapshot(*screen, 2, 0);
    expectProbes(b, {
                        {5, 563, kRed},     // the landscape top left lies at the screen's bottom left
                        {15, 533, kRed},    // 20 wide and 40 high once turned
                        {25, 563, kBlack},
                        {315, 5, kBlue},    // and its bottom right at the screen's top right
                        {160, 284, kBlack},
                        {2, 2, kBlack},     // no white shows: the screen is covered
                        {318, 566, kBlack},
                    });
}

struct AlphaCase {
    const char* name;
    double parentAlpha;
    double childAlpha;
    bool childHidden;
    Rgba8 expected;  // where a blue child covers its red parent, over white
};

class Alpha : public Screen, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(Alpha, translucencyComposesAsAGroup) {
    const auto& c = GetParam();
    auto parent = viewWith({10, 10, 80, 80}, Color::redColor());
    parent->setAlpha(c.parentAlpha);
    auto child = viewWith({10, 10, 40, 40}, Color::blueColor());
    child->setAlpha(c.childAlpha);
    child->setHidden(c.childHidden);
    parent->addSubview(child);
    root->addSubview(parent);
    EXPECT_TRUE(near(at(shot(), 30, 30), c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, Alpha,
    ::testing::Values(
        AlphaCase{"opaque", 1, 1, false, kBlue},
        // A half-transparent parent fades with its child as one picture: the opaque child
        // hides the red beneath it, so no red shows through (view by view would give 128, 64, 191).
        AlphaCase{"halfParentOpaqueChild", 0.5, 1, false, {128, 128, 255, 255}},
        AlphaCase{"halfChildOverOpaqueParent", 1, 0.5, false, {128, 0, 128, 255}},
        AlphaCase{"bothHalf", 0.5, 0.5, false, {191, 128, 191, 255}},
        AlphaCase{"zeroParent", 0, 1, false, kWhite},
        AlphaCase{"hiddenChildUnderHalfParent", 0.5, 1, true, {255, 128, 128, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

// A dimming view over the whole screen with a box on it, fading in, as an alert does: with a box
// that clips to its bounds only the box's area is drawn as a picture of its own, and the screen
// looks as when the whole view is one picture (as with a box that does not clip), seams included.
TEST_F(Screen, aFadingDimmerWithAClippedBoxLooksAsOnePicture) {
    auto scene = [this](bool boxClips) {
        root = ui::View::initWithFrame({0, 0, 100, 100});
        root->setBackgroundColor(Color::whiteColor());
        root->addSubview(viewWith({0, 0, 45, 100}, Color::redColor()));
        auto dimmer = viewWith({0, 0, 100, 100}, Color::rgba(0, 0, 0, 0.4));
        dimmer->setAlpha(0.6);
        auto box = viewWith({20.3, 30.7, 50.2, 40.1}, Color::colorWithWhite(0.97));
        box->layer()->setCornerRadius(6.5);
        box->setClipsToBounds(boxClips);
        box->addSubview(viewWith({5, 5, 20, 10}, Color::blueColor()));
        dimmer->addSubview(box);
        root->addSubview(dimmer);
        return shot();
    };
    const auto asOnePicture = scene(false);
    const auto aroundTheBox = scene(true);
    EXPECT_LE(largestDifference(aroundTheBox, asOnePicture), 1);
    EXPECT_TRUE(near(at(aroundTheBox, 10, 10), {194, 0, 0, 255})) << "red under 60% of 40% black";
    EXPECT_TRUE(near(at(aroundTheBox, 90, 90), {194, 194, 194, 255}));
}

TEST_F(Screen, hiddenAndInvisibleViewsHideTheirSubviews) {
    auto hidden = viewWith({0, 0, 50, 50}, Color::redColor());
    hidden->setHidden(true);
    hidden->addSubview(viewWith({0, 0, 20, 20}, Color::blueColor()));
    auto clear = viewWith({50, 50, 50, 50}, Color::redColor());
    clear->setAlpha(0);
    clear->addSubview(viewWith({0, 0, 20, 20}, Color::blueColor()));
    root->addSubview(hidden);
    root->addSubview(clear);
    expectProbes(shot(), {{10, 10, kWhite}, {30, 30, kWhite}, {60, 60, kWhite}, {80, 80, kWhite}});
}

TEST_F(Screen, cornerRadiusRoundsTheBackgroundAndTheClipButBorderStaysInside) {
    auto round = viewWith({10, 10, 40, 40}, Color::redColor());
    round->layer()->setCornerRadius(20);  // a circle
    round->setClipsToBounds(true);
    round->addSubview(viewWith({0, 0, 40, 40}, Color::blueColor()));  // clipped to the circle
    auto bordered = viewWith({60, 10, 30, 30}, Color::whiteColor());
    bordered->layer()->setBorderWidth(4);
    bordered->layer()->setBorderColor(Color::greenColor());
    root->addSubview(round);
    root->addSubview(bordered);
    expectProbes(shot(), {
                             {30, 30, kBlue},
                             {12, 12, kWhite},  // the square's corner lies outside the circle
                             {61, 25, kGreen},  // the border's inner band
                             {59, 25, kWhite},  // nothing outside the bounds
                             {75, 25, kWhite},
                         });
}

TEST_F(Screen, animatedPropertiesDrawTheirInBetweenValuesWhileTheModelHoldsTheEnd) {
    auto box = viewWith({0, 0, 20, 20}, Color::redColor());
    box->setAlpha(0);
    root->addSubview(box);
    ui::View::animateWithDuration(1.0, 0, ui::AnimationOptions::CurveLinear, [&] {
        box->setAlpha(1);
        box->setCenter({70, 50});
    });
    ASSERT_EQ(box->alpha(), 1);
    ASSERT_EQ(box->center(), (ui::Point{70, 50}));

    main.advance(ns::seconds(0.5));
    // Half-way: centre at (40, 30), half transparent over white.
    auto half = shot();
    EXPECT_TRUE(near(at(half, 40, 30), {255, 128, 128, 255}));
    EXPECT_TRUE(near(at(half, 70, 50), kWhite));
    EXPECT_TRUE(near(at(half, 10, 10), kWhite));

    main.advance(ns::seconds(0.6));
    auto done = shot();
    EXPECT_TRUE(near(at(done, 70, 50), kRed));
    EXPECT_TRUE(near(at(done, 40, 30), kWhite));
}

TEST_F(Screen, gradientRampStretchedBeyondTheLayerShowsOnlyItsLastQuarter) {
    // Black to clear from three heights above the top to the bottom edge: a quarter black at
    // the top, nothing at the bottom.
    auto bar = ui::View::initWithFrame({0, 0, 100, 40});
    auto gradient = ui::GradientLayer::layer();
    gradient->setFrame(bar->bounds());
    gradient->setColors({Color::blackColor(), Color::clearColor()});
    gradient->setStartPoint({0, -3});
    gradient->setEndPoint({0, 1});
    bar->layer()->insertSublayer(gradient, 0);
    auto label = viewWith({40, 10, 20, 20}, Color::blueColor());  // a subview stays above the layer
    bar->addSubview(label);
    root->addSubview(bar);

    auto b = shot();
    EXPECT_TRUE(near(at(b, 5, 0), {191, 191, 191, 255}, 4));
    EXPECT_TRUE(near(at(b, 5, 20), {223, 223, 223, 255}, 4));
    EXPECT_TRUE(near(at(b, 5, 39.9), kWhite, 4));
    EXPECT_TRUE(near(at(b, 50, 20), kBlue));
}

namespace {

class FixedFrame : public render::VideoFrameProvider {
public:
    std::shared_ptr<const av::VideoPicture> frame;
    ns::Nanos askedAt = -1;
    std::shared_ptr<const av::VideoPicture> currentFrame(ns::Nanos now) override {
        askedAt = now;
        return frame;
    }
};

// A picture as the decoder makes it (opaque 0xffRRGGBB words), each pixel from `colour`.
std::shared_ptr<av::VideoPicture> picture(int width, int height, const std::function<Color(int x, int y)>& colour) {
    auto p = std::make_shared<av::VideoPicture>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color c = colour(x, y);
            const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
            p->setPixel(x, y, 0xff000000u | channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue));
        }
    }
    return p;
}

// A black 100 x 50 player view whose picture layer gets its frames from `provider`.
struct VideoScreen : Screen {
    std::shared_ptr<ui::View> player = viewWith({0, 0, 100, 50}, Color::blackColor());
    std::shared_ptr<ui::PlayerLayer> layer = ui::PlayerLayer::playerLayerWithPlayer(nullptr);
    std::shared_ptr<FixedFrame> provider = std::make_shared<FixedFrame>();

    VideoScreen() {
        layer->setFrame(player->bounds());
        player->layer()->addSublayer(layer);
        root->addSubview(player);
        renderer.setVideoFrameLookup([this](const ui::PlayerLayer& l) -> std::shared_ptr<render::VideoFrameProvider> {
            return &l == layer.get() ? provider : nullptr;
        });
    }
};

}  // namespace

TEST_F(VideoScreen, playerLayerShowsTheProvidersFrameLetterboxedAndNothingWithoutOne) {
    EXPECT_TRUE(near(at(shot(), 50, 25), kBlack)) << "no frame yet: the black view shows";

    // A square frame, left half red and right half blue, fits 50 x 50 in the middle.
    provider->frame = picture(4, 4, [](int x, int) { return x < 2 ? Color::redColor() : Color::blueColor(); });
    main.advance(ns::seconds(2));
    auto b = shot();
    EXPECT_EQ(provider->askedAt, main.clock().now());
    expectProbes(b, {{10, 25, kBlack}, {30, 25, kRed}, {70, 25, kBlue}, {90, 25, kBlack}});
}

TEST_F(VideoScreen, aNewVideoPictureIsNoticedAndAVideoOffScreenIsNotWatched) {
    shot();
    EXPECT_FALSE(renderer.showsVideo()) << "no picture yet";
    provider->frame = std::make_shared<av::VideoPicture>(2, 2);
    shot();
    EXPECT_TRUE(renderer.showsVideo());
    EXPECT_FALSE(renderer.hasNewVideoFrame(0)) << "the same picture needs no new frame";
    provider->frame = std::make_shared<av::VideoPicture>(2, 2);
    EXPECT_TRUE(renderer.hasNewVideoFrame(0));
    shot();
    EXPECT_FALSE(renderer.hasNewVideoFrame(0));

    player->setHidden(true);
    shot();
    EXPECT_FALSE(renderer.showsVideo());
    EXPECT_FALSE(renderer.hasNewVideoFrame(0));
    // The pictures of earlier frames are not kept once nothing shows them.
    provider->frame.reset();
    shot();
    EXPECT_EQ(renderer.cachedSurfaceCount(), 0u);
}

// Where a video has moved on is all the window draws again: the part of it that can be seen, in
// the frame's pixels; a video that cannot be seen asks for nothing.
TEST_F(VideoScreen, aNewPictureIsToBeRedrawnOnlyWhereTheVideoCanBeSeen) {
    auto box = viewWith({0, 30, 60, 60}, Color::greenColor());
    box->setClipsToBounds(true);
    root->addSubview(box);
    player->setFrame({10, 20, 100, 50});  // sticks out of the box to the right and below
    box->addSubview(player);
    provider->frame = std::make_shared<av::VideoPicture>(2, 2);
    shot();
    EXPECT_TRUE(renderer.changedVideoAreas(0).empty()) << "the same picture";

    provider->frame = std::make_shared<av::VideoPicture>(2, 2);
    const auto areas = renderer.changedVideoAreas(0);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], (Rect{20, 100, 100, 80})) << "at two pixels per point";

    player->setFrame({70, 20, 100, 50});  // wholly outside the box
    shot();
    provider->frame = std::make_shared<av::VideoPicture>(2, 2);
    EXPECT_TRUE(renderer.hasNewVideoFrame(0));
    EXPECT_TRUE(renderer.changedVideoAreas(0).empty());
}

TEST_F(VideoScreen, aTurnedPictureIsDrawnUprightAtItsPresentationSize) {
    // Stored 8 x 4 lying on its side, red above blue: turned a quarter clockwise it stands 4 x 8,
    // fits 25 x 50 in the middle, with its former top half on the right.
    auto turned = picture(8, 4, [](int, int y) { return y < 2 ? Color::redColor() : Color::blueColor(); });
    turned->rotationDegrees = 90;
    provider->frame = turned;
    expectProbes(shot(), {{30, 25, kBlack}, {40, 5, kBlue}, {40, 45, kBlue}, {60, 25, kRed}, {70, 25, kBlack}});

    turned->rotationDegrees = 270;
    expectProbes(shot(), {{40, 25, kRed}, {60, 25, kBlue}});
    turned->rotationDegrees = 180;
    expectProbes(shot(), {{10, 5, kBlue}, {90, 45, kRed}});
}

// A picture that frames no longer draw gives up its converted copy after a few frames, while
// the image itself lives on (in an image cache); shown again, it draws as before.
TEST_F(Screen, anImageOutOfSightForAWhileLetsItsConvertedCopyGo) {
    auto pixels = std::vector<std::uint8_t>(4 * 4 * 4, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i + 2] = pixels[i + 3] = 255;  // opaque blue
    auto image = ui::Image::imageWithPixels(4, 4, pixels);
    auto cover = ui::ImageView::create({10, 10, 40, 40});
    cover->setImage(image);
    root->addSubview(cover);
    shot();
    EXPECT_EQ(renderer.cachedSurfaceCount(), 1u);

    cover->setHidden(true);
    for (int frame = 0; frame < 20; ++frame) shot();
    EXPECT_EQ(renderer.cachedSurfaceCount(), 0u);

    cover->setHidden(false);
    expectProbes(shot(), {{30, 30, kBlue}, {60, 60, kWhite}});
    EXPECT_EQ(renderer.cachedSurfaceCount(), 1u);
}

// A view that has only begun to fade in changes no pixel yet: it is not drawn, nor is its
// image made ready; a little later in the fade it is.
TEST_F(Screen, aViewTooFaintToChangeAPixelIsNotDrawnUntilItCan) {
    auto pixels = std::vector<std::uint8_t>(4 * 4 * 4, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i + 2] = pixels[i + 3] = 255;  // opaque blue
    auto box = viewWith({0, 0, 100, 100}, Color::blackColor());
    auto cover = ui::ImageView::create({10, 10, 40, 40});
    cover->setImage(ui::Image::imageWithPixels(4, 4, pixels));
    box->addSubview(cover);
    root->addSubview(box);
    struct Step {
        double alpha;
        std::size_t converted;
        bool changes;
    };
    for (const Step& step : {Step{0.001, 0, false}, Step{255.0 / 65535.0, 0, false}, Step{0.006, 1, true}}) {
        box->setAlpha(step.alpha);
        const auto frame = shot();
        EXPECT_EQ(renderer.cachedSurfaceCount(), step.converted) << "alpha " << step.alpha;
        for (const double x : {30.0, 80.0}) {
            const bool white = static_cast<bool>(near(at(frame, x, x), kWhite, 0));
            EXPECT_EQ(!white, step.changes) << "alpha " << step.alpha << " at " << x;
        }
    }
}

TEST_F(Screen, snapshotHasTheScaledPixelSizeAndAPngRoundTrips) {
    root->addSubview(viewWith({0, 0, 50, 100}, Color::redColor()));
    auto b = renderer.snapshot(*root, 2, 0);
    EXPECT_EQ(b.width(), 200);
    EXPECT_EQ(b.height(), 200);
    auto custom = renderer.snapshot(*root, 3, 0, ui::Size{10, 20});
    EXPECT_EQ(custom.width(), 30);
    EXPECT_EQ(custom.height(), 60);

    testsupport::TempDir dir;
    const auto path = dir.path() / "shot.png";
    ASSERT_TRUE(renderer.writePNG(*root, 1, 0, path));
    auto png = ui::Image::imageWithContentsOfFile(path.string());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelWidth(), 100);
    EXPECT_EQ(png->pixelHeight(), 100);
    // Red on the left half, the white root on the right, straight from the file.
    EXPECT_EQ(png->rgba()[(50 * 100 + 25) * 4 + 0], 255);
    EXPECT_EQ(png->rgba()[(50 * 100 + 25) * 4 + 1], 0);
    EXPECT_EQ(png->rgba()[(50 * 100 + 75) * 4 + 1], 255);
}

TEST_F(Screen, unusableSnapshotSizesGiveAnEmptyBitmapNotACrash) {
    for (double scale : std::vector<double>{0.0, -1.0, NAN, INFINITY, 1e9}) {
        EXPECT_TRUE(renderer.snapshot(*root, scale, 0).isEmpty()) << scale;
    }
    EXPECT_TRUE(renderer.snapshot(*root, 2, 0, ui::Size{0, 10}).isEmpty());
    EXPECT_FALSE(renderer.writePNG(*root, 0, 0, "/nonexistent-dir/x.png"));
}

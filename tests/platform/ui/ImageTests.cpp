#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/ui/Image.h"
#include "tests/support/TestSupport.h"
#include "tools/feedserver/HostileBodies.h"
#include "tools/imagegen/Encoding.h"

namespace {

// A PNG of the pixels (0xRRGGBBAA, row by row), encoded by our own test.
std::vector<std::uint8_t> png(int w, int h, const std::vector<std::uint32_t>& colours) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t rgba : colours) {
        for (int shift : {24, 16, 8, 0}) pixels.push_back(static_cast<std::uint8_t>(rgba >> shift));
    }
    return imagegen::encodePNG(w, h, 4, pixels);
}

// A JPEG of w x h pixels of one colour (0xRRGGBBAA, alpha unused).
std::vector<std::uint8_t> jpeg(int w, int h, std::uint32_t rgb) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) {
        for (int shift : {24, 16, 8}) pixels.push_back(static_cast<std::uint8_t>(rgb >> shift));
    }
    return imagegen::encodeJPEG(w, h, 3, pixels);
}

// A PNG of w x h pixels, all of one colour.
std::vector<std::uint8_t> png(int w, int h, std::uint32_t rgba) {
    return png(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, rgba));
}

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(Image, namedImagesComeFromTheBundleAtTheirScale) {
    testsupport::TempDir bundle;
    write(bundle.path() / "pause@2x.png", png(60, 60, 0xFF0000FF));
    write(bundle.path() / "dot.png", png(12, 12, 0x00FF00FF));
    write(bundle.path() / "video_play_btn_bg@2x.png", png(100, 80, 0x0000FFFF));
    write(bundle.path() / "broken.png", {1, 2, 3, 4});

    struct Case {
        const char* name;
        ui::Size size;
        double scale;
    };
    const Case cases[] = {
        {"pause", {30, 30}, 2},
        {"dot", {12, 12}, 1},
        {"video_play_btn_bg@2x", {50, 40}, 2},
        {"dot.png", {12, 12}, 1},
        {"missing", {0, 0}, 1},
        {"broken", {0, 0}, 1},
        {"", {0, 0}, 1},
        {"../pause", {0, 0}, 1},
    };
    for (const auto& c : cases) {
        auto image = ui::Image::imageNamed(c.name, bundle.str());
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->size(), c.size) << c.name;
        EXPECT_EQ(image->scale(), c.scale) << c.name;
    }
    auto pause = ui::Image::imageNamed("pause", bundle.str());
    ASSERT_EQ(pause->rgba().size(), 60u * 60 * 4);
    EXPECT_EQ(pause->rgba()[0], 0xFF);
    EXPECT_EQ(pause->rgba()[1], 0x00);
    EXPECT_EQ(pause->rgba()[3], 0xFF);

    // The file form answers nothing for a missing or undecodable file.
    EXPECT_EQ(ui::Image::imageWithContentsOfFile((bundle.path() / "missing.png").string()), nullptr);
    EXPECT_EQ(ui::Image::imageWithContentsOfFile((bundle.path() / "broken.png").string()), nullptr);
    EXPECT_EQ(ui::Image::imageWithData({}), nullptr);
    EXPECT_EQ(ui::Image::imageWithPixels(2, 2, std::vector<std::uint8_t>(15)), nullptr);
}

TEST(Image, mainBundleIsTheConfiguredDirectory) {
    testsupport::TempDir bundle;
    write(bundle.path() / "logo.png", png(4, 2, 0x808080FF));
    testsupport::ScopedEnv env("CLIPVORA_BUNDLE_DIR", bundle.str());
    EXPECT_EQ(ui::Image::imageNamed("logo")->size(), (ui::Size{4, 2}));
}

}  // namespace

namespace {

// Large images come out with no more pixels than the view needs, and the same size in points;
// an image past the pixel limit is refused from its header alone.
TEST(ImageDecoding, largeImagesAreReducedToWhatTheViewShowsAndAbsurdOnesRefused) {
    struct Case {
        const char* what;
        int width;
        int height;
        std::vector<std::uint8_t> data;
        double scale;
        ui::Size fit;
        int pixelWidth;  // 0: refused
        int pixelHeight;
    };
    const auto widePng = png(1000, 600, 0x336699FF);
    const auto wideJpeg = jpeg(1000, 600, 0x336699FF);
    const Case cases[] = {
        {"no fit given", 1000, 600, widePng, 1, {}, 1000, 600},
        {"three times the view", 1000, 600, widePng, 1, {320, 180}, 333, 200},
        {"a @2x image", 1000, 600, widePng, 2, {320, 180}, 333, 200},
        {"taller than the view only", 1000, 600, widePng, 1, {2000, 100}, 166, 100},
        {"smaller than the view", 100, 60, png(100, 60, 0x336699FF), 1, {320, 180}, 100, 60},
        {"a JPEG", 1000, 600, wideJpeg, 1, {}, 1000, 600},
        {"a JPEG three times the view", 1000, 600, wideJpeg, 1, {320, 180}, 500, 300},
        {"a JPEG ten times the view", 1600, 960, jpeg(1600, 960, 0x336699FF), 2, {160, 96}, 200, 120},
        {"at the limit", 4096, 4096, bytes(feedserver::HostileBodies::flatPng(4096, 4096)), 1, {}, 4096, 4096},
        {"past the limit", 4097, 4096, bytes(feedserver::HostileBodies::flatPng(4097, 4096)), 1, {640, 1136}, 0, 0},
        {"a bomb", 12000, 12000, bytes(feedserver::HostileBodies::flatPng(12000, 12000)), 1, {}, 0, 0},
        // Shown whole in a card, a strip keeps the rows it covers there, not 64 MB.
        {"a wide strip", 32767, 512, bytes(feedserver::HostileBodies::flatPng(32767, 512)), 1, {640, 360}, 642, 10},
        {"a tall strip", 512, 32767, bytes(feedserver::HostileBodies::flatPng(512, 32767)), 1, {640, 360}, 5, 360},
        // Narrower than the reduction: one pixel across is kept.
        {"a thread", 16, 1'000'000, bytes(feedserver::HostileBodies::flatPng(16, 1'000'000)), 1, {640, 360}, 1, 62500},
        {"a wide thread", 1'000'000, 16, bytes(feedserver::HostileBodies::flatPng(1'000'000, 16)), 1, {640, 360}, 62500, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = ui::Image::imageWithData(c.data, c.scale, c.fit);
        if (c.pixelWidth == 0) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(image->pixelHeight(), c.pixelHeight);
        // The size in points is kept, but for a strip narrower than the factor cut from the edge.
        const double factor = static_cast<double>(c.height) / c.pixelHeight;
        EXPECT_NEAR(image->size().width, c.width / c.scale, factor / c.scale);
        EXPECT_NEAR(image->size().height, c.height / c.scale, factor / c.scale);
    }
}

// A progressive JPEG decodes, whole or reduced; one whose scans repeat past what any honest
// picture has is refused (each repeat is a pass over the whole picture for a few dozen bytes),
// also when it is the feed's 1.7 MB cover of 4096 x 4096 pixels, and so is one whose decoder
// would hold 100 MB of coefficients.
TEST(ImageDecoding, progressiveJpegDecodesButEndlessScansAndHugeCoefficientsAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        ui::Size fit;
        bool decodes;
    };
    using feedserver::HostileBodies;
    const Case cases[] = {
        {"progressive", bytes(HostileBodies::manyScanJpeg(256, 256, 0)), {}, true},
        {"progressive, reduced", bytes(HostileBodies::manyScanJpeg(256, 256, 0)), {64, 64}, true},
        {"scans repeated", bytes(HostileBodies::manyScanJpeg(256, 256, 20'000)), {}, false},
        {"the feed's cover", bytes(HostileBodies::manyScanJpeg(4096, 4096, 1'700'000)), {640, 360}, false},
        {"4:4:4 at the pixel limit", bytes(HostileBodies::manyScanJpeg(4096, 4096, 0, true)), {640, 360}, false},
        {"4:4:4 a quarter of it", bytes(HostileBodies::manyScanJpeg(2048, 2048, 0, true)), {640, 360}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = ui::Image::imageWithData(c.data, 1, c.fit);
        EXPECT_EQ(image != nullptr, c.decodes);
    }
}

// Whole or reduced while it decodes, a JPEG keeps its colours and comes out opaque.
TEST(ImageDecoding, jpegKeepsItsColoursWholeOrReduced) {
    for (ui::Size fit : {ui::Size{}, ui::Size{8, 8}}) {
        const auto image = ui::Image::imageWithData(jpeg(64, 64, 0x336699FF), 1, fit);
        ASSERT_NE(image, nullptr);
        const auto& p = image->rgba();
        const std::size_t middle = (static_cast<std::size_t>(image->pixelHeight() / 2) * image->pixelWidth() + image->pixelWidth() / 2) * 4;
        EXPECT_NEAR(p[middle], 0x33, 4);
        EXPECT_NEAR(p[middle + 1], 0x66, 4);
        EXPECT_NEAR(p[middle + 2], 0x99, 4);
        EXPECT_EQ(p[middle + 3], 255);
    }
}

// A file cut short is no image, PNG or JPEG alike. libjpeg would make up an end and fill the
// rest of the picture with grey, and a cache would then keep that half picture for good.
TEST(ImageDecoding, filesCutShortAreNoImages) {
    std::vector<std::uint8_t> pattern;
    for (int i = 0; i < 96 * 64 * 3; ++i) pattern.push_back(static_cast<std::uint8_t>((i * 7 + i / 288 * 13) & 0xff));
    const auto wholeJpeg = imagegen::encodeJPEG(96, 64, 3, pattern);
    const auto wholePng = imagegen::encodePNG(96, 64, 3, pattern);
    const auto cut = [](std::vector<std::uint8_t> bytes, double keep) {
        bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep));
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        bool decodes;
    } cases[] = {
        {"a whole JPEG", wholeJpeg, true},
        {"a JPEG cut in its picture data", cut(wholeJpeg, 0.7), false},
        {"a JPEG cut in its headers", cut(wholeJpeg, 0.05), false},
        {"a whole PNG", wholePng, true},
        {"a PNG cut in its picture data", cut(wholePng, 0.7), false},
    };
    for (const auto& c : cases) {
        const auto image = ui::Image::imageWithData(c.data);
        EXPECT_EQ(image != nullptr, c.decodes) << c.what;
        if (image) EXPECT_EQ(image->pixelHeight(), 64) << c.what;
    }
}

// Each block of pixels becomes its average, colour weighted by alpha: clear pixels lend no
// colour, only transparency.
TEST(ImageDecoding, reductionAveragesColourByAlpha) {
    const std::vector<std::uint32_t> pixels = {
        0xFF0000FF, 0xFF0000FF, 0x00FF0000, 0x00FF0000,
        0xFF0000FF, 0x0000FF00, 0x00FF00FF, 0x0000FFFF,
    };
    const auto image = ui::Image::imageWithData(png(4, 2, pixels), 1, {2, 1});
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->pixelWidth(), 2);
    ASSERT_EQ(image->pixelHeight(), 1);
    const auto& rgba = image->rgba();
    EXPECT_EQ(std::vector<int>(rgba.begin(), rgba.begin() + 4), (std::vector<int>{255, 0, 0, 191}));
    EXPECT_EQ(std::vector<int>(rgba.begin() + 4, rgba.end()), (std::vector<int>{0, 128, 128, 128}));
}

}  // namespace

/*
 * Tests conversions between images and raw pixel buffers, and the image helpers built on them:
 * premultiplied RGBA output, RGB, RGBA and ARGB buffers with row strides, BGRA data,
 * fill-resizing, view snapshots and PNG encoding. The table-driven tests pair inputs with expected
 * pixels, an empty pixel list meaning that no image may come back, and read every result back
 * through pixelAt. ScopedScreenScale changes the shared main screen's scale for one case and
 * restores it on scope exit, so a case does not leave its scale to the next.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "QXUtility/Categories/Image+QXUtility.h"
#include "QXUtility/Categories/String+Image.h"
#include "QXUtility/QXImageBitmap.h"
#include "platform/sdk/logging/CapturingLogger.h"
#include "platform/ui/BitmapContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "tests/support/TestSupport.h"

namespace {

namespace B = QXUtility::QXImageBitmap;
using Bytes = std::vector<std::uint8_t>;
using Pixel = std::array<std::uint8_t, 4>;

Pixel pixelAt(const ui::Image& image, int x, int y) {
    // Indexes the tightly packed RGBA buffer in pixel, not point, coordinates: at a pixel width of
    // 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const auto* p = &image.rgba()[(static_cast<std::size_t>(y) * image.pixelWidth() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// An image whose pixels inside the rectangle (in pixels) are green and the others red.
std::shared_ptr<ui::Image> bandedImage(int w, int h, ui::Rect green, double scale = 1) {
    Bytes rgba;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Tests each pixel's centre, so with a rectangle starting at x 50, pixel 49 (centre
            // 49.5) is outside and pixel 50 (centre 50.5) inside.
            const bool in = green.contains({x + 0.5, y + 0.5});
            // Outside pixels are red and inside pixels green, both fully opaque, so any stray red
            // in a result shows the cut went wrong.
            rgba.insert(rgba.end(), {std::uint8_t(in ? 0 : 255), std::uint8_t(in ? 255 : 0), 0, 255});
        }
    }
    // The scale divides the point size only: w by h pixels at scale 2 give an image of w/2 by h/2
    // points.
    return ui::Image::imageWithPixels(w, h, std::move(rgba), scale);
}

// Sets the main screen's scale for the scope.
class ScopedScreenScale {
public:
    // Keeps the current scale before replacing it; the destructor restores it even when an ASSERT
    // ends the case early.
    explicit ScopedScreenScale(double scale) : old_(ui::Screen::mainScreen().scale()) {
        ui::Screen::mainScreen().setScale(scale);
    }
    ~ScopedScreenScale() { ui::Screen::mainScreen().setScale(old_); }

private:
    double old_;
};

TEST(QXImageBitmap, imageBecomesPremultipliedRGBAOfItsPixelSize) {
    auto image = ui::Image::imageWithPixels(2, 1, {255, 0, 0, 255, 255, 255, 255, 128});
    // The white pixel at alpha 128 premultiplies to 255 * 128 / 255 = 128 in each colour channel.
    EXPECT_EQ(B::convertUIImageToBitmapRGBA8(image), (Bytes{255, 0, 0, 255, 128, 128, 128, 128}));

    auto retina = ui::Image::imageWithPixels(20, 20, Bytes(1600, 7), 2);
    ASSERT_EQ(retina->size(), (ui::Size{10, 10}));
    // The buffer is sized by pixels, 20 * 20 * 4 = 1600 bytes, not by the 10 by 10 point size.
    EXPECT_EQ(B::convertUIImageToBitmapRGBA8(retina)->size(), 1600u);
    // Transparent pixels read 0, never what was in memory before.
    auto clear = ui::Image::imageWithPixels(1, 1, {9, 9, 9, 0});
    EXPECT_EQ(B::convertUIImageToBitmapRGBA8(clear), (Bytes{0, 0, 0, 0}));
}

TEST(QXImageBitmap, imagesWithoutPixelsGiveNothingAndSayWhy) {
    sdk::Log log;
    auto capture = std::make_shared<sdk::CapturingLogger>();
    log.addLogger(capture);
    // Both calls fail, yet the check below expects one message in all, so at most one of them logs
    // it.
    EXPECT_FALSE(B::convertUIImageToBitmapRGBA8(ui::Image::emptyImage(), log));
    EXPECT_FALSE(B::convertUIImageToBitmapRGBA8(nullptr, log));
    log.flush();
    const auto messages = capture->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, "Bitmap context not created");
}

TEST(QXImageBitmap, rgbBuffersBecomeImagesByTheirLayout) {
    const struct {
        const char* name;
        Bytes buffer;
        std::int32_t linesize, width, height;
        bool hasAlpha, alphaFirst;
        std::vector<Pixel> pixels;  // empty: no image
    } cases[] = {
        {"rgb", {1, 2, 3, 4, 5, 6}, 6, 2, 1, false, false, {{1, 2, 3, 255}, {4, 5, 6, 255}}},
        {"rgbIgnoresAlphaFirst", {1, 2, 3}, 3, 1, 1, false, true, {{1, 2, 3, 255}}},
        {"rgbaPremultipliedLast", {128, 64, 0, 128}, 4, 1, 1, true, false, {{255, 128, 0, 128}}},
        {"argbPremultipliedFirst", {128, 128, 64, 0}, 4, 1, 1, true, true, {{255, 128, 0, 128}}},
        {"longerLinesSkipTheirEnds", {1, 2, 3, 99, 99, 4, 5, 6, 99, 99}, 5, 1, 2, false, false,
         {{1, 2, 3, 255}, {4, 5, 6, 255}}},
        {"shortBuffer", {1, 2, 3, 4, 5}, 3, 1, 2, false, false, {}},
        {"shortLines", {1, 2, 3, 4, 5, 6}, 2, 1, 3, false, false, {}},
        {"noWidth", {1, 2, 3}, 3, 0, 1, false, false, {}},
        {"negativeHeight", {1, 2, 3}, 3, 1, -1, false, false, {}},
        {"overflowingSize", {1, 2, 3}, 0x40000000, 1, 4, false, false, {}},
        {"noBuffer", {}, 3, 1, 1, false, false, {}},
    };
    // A buffer must hold linesize * height bytes, with each line long enough for width pixels of 3
    // or 4 bytes: shortBuffer has 5 of the 6 needed, shortLines gives 2 bytes to a 3-byte pixel,
    // and overflowingSize's 0x40000000 * 4 does not fit a 32-bit int.
    for (const auto& c : cases) {
        auto buffer = std::make_unique<Bytes>(c.buffer);
        // Premultiplied input is divided by alpha: 64 at alpha 128 gives 64 * 255 / 128 = 127.5,
        // read back as 128; without alpha, alphaFirst has no effect.
        auto image = B::convertBitmapRGB888ToUIImage(*buffer, c.linesize, c.width, c.height, c.hasAlpha, c.alphaFirst);
        // The image keeps its own copy of the pixels.
        buffer.reset();
        // An empty expected list marks input that must be rejected with a null image.
        if (c.pixels.empty()) {
            EXPECT_EQ(image, nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(image) << c.name;
        // Every buffer case here is expected at scale 1, as raw buffers carry no scale of their
        // own.
        EXPECT_EQ(image->scale(), 1) << c.name;
        std::vector<Pixel> got;
        for (int y = 0; y < image->pixelHeight(); ++y) {
            for (int x = 0; x < image->pixelWidth(); ++x) got.push_back(pixelAt(*image, x, y));
        }
        EXPECT_EQ(got, c.pixels) << c.name;
    }
}

TEST(QXImageBitmap, shortFormsReadRowsOfThreeBytesAPixel) {
    Bytes rows(30);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i);
    // The three-argument form takes rows of width * 3 bytes: at width 5, row 1 starts at byte 15,
    // whose values equal their index.
    auto image = B::convertBitmapRGB8ToUIImage(rows, 5, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(*image, 0, 1), (Pixel{15, 16, 17, 255}));
    // Here 15 is read as the line length with 4 pixels to a row, so the last 3 bytes of each line
    // are skipped and row 1 still starts at byte 15.
    auto narrow = B::convertBitmapRGB8ToUIImage(rows, 15, 4, 2);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(pixelAt(*narrow, 0, 1), (Pixel{15, 16, 17, 255}));
    // Three rows of 5 pixels need 45 bytes, more than the 30 given, so no image comes back.
    EXPECT_EQ(B::convertBitmapRGB8ToUIImage(rows, 5, 3), nullptr);
}

TEST(QXImageBitmap, rgba8BufferTurnsBackIntoTheSameImage) {
    auto image = ui::Image::imageWithPixels(2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0});
    const auto buffer = B::convertUIImageToBitmapRGBA8(image);
    ASSERT_TRUE(buffer);
    // 8 is the line length of two RGBA pixels; the green pixel, stored premultiplied as 128 at
    // alpha 128, comes back as 255.
    auto back = B::convertBitmapRGB888ToUIImage(*buffer, 8, 2, 2, true, false);
    ASSERT_TRUE(back);
    EXPECT_EQ(pixelAt(*back, 0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*back, 1, 0), (Pixel{0, 255, 0, 128}));
    EXPECT_EQ(pixelAt(*back, 0, 1), (Pixel{0, 0, 255, 255}));
    // Only the alpha of the transparent pixel is compared, since premultiplying zeroes its colour.
    EXPECT_EQ(pixelAt(*back, 1, 1)[3], 0);

    // The context of the same image, drawn into, yields it too.
    auto context = B::newBitmapRGBA8ContextFromImage(*image);
    ASSERT_TRUE(context);
    context->drawImage(*image);
    // The context is made from the image and drawn into; the image taken from it must match the
    // round trip above byte for byte.
    auto fromContext = QXCategories::imageWithCGContextRef(context);
    ASSERT_TRUE(fromContext);
    EXPECT_EQ(fromContext->rgba(), back->rgba());
    EXPECT_EQ(QXCategories::imageWithCGContextRef(nullptr), nullptr);
}

TEST(ImageCategory, bgraBuffersBecomeImages) {
    const struct {
        const char* name;
        Bytes data;
        std::uint64_t width, height, bytesPerRow;
        std::vector<Pixel> pixels;
    } cases[] = {
        {"bgra", {3, 2, 1, 255, 0, 64, 128, 128}, 2, 1, 8, {{1, 2, 3, 255}, {255, 128, 0, 128}}},
        {"paddedRows", {3, 2, 1, 255, 9, 9, 6, 5, 4, 255, 9, 9}, 1, 2, 6, {{1, 2, 3, 255}, {4, 5, 6, 255}}},
        {"shortRows", {3, 2, 1, 255}, 2, 1, 4, {}},
        {"shortBuffer", {3, 2, 1, 255}, 1, 2, 4, {}},
        {"noHeight", {3, 2, 1, 255}, 1, 0, 4, {}},
    };
    // BGRA is swapped to RGBA and unpremultiplied: B 0, G 64, R 128 at alpha 128 becomes 255, 128,
    // 0. paddedRows skips two bytes after each row; rows shorter than width * 4, or data shorter
    // than bytesPerRow * height, give no image.
    for (const auto& c : cases) {
        auto image = QXCategories::imageWith32BGRAData(c.data, c.width, c.height, c.bytesPerRow);
        if (c.pixels.empty()) {
            EXPECT_EQ(image, nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(image) << c.name;
        std::vector<Pixel> got;
        for (int y = 0; y < image->pixelHeight(); ++y) {
            for (int x = 0; x < image->pixelWidth(); ++x) got.push_back(pixelAt(*image, x, y));
        }
        EXPECT_EQ(got, c.pixels) << c.name;
    }
}

TEST(ImageCategory, fillResizeKeepsTheMiddleAndCutsTheOverflowEqually) {
    const struct {
        const char* name;
        int w, h;
        double scale;
        ui::Rect cut;  // in pixels
        ui::Size target;
        double screenScale;
    } cases[] = {
        {"wider", 200, 100, 1, {50, 0, 100, 100}, {50, 50}, 1},
        {"taller", 100, 200, 1, {0, 50, 100, 100}, {50, 50}, 1},
        {"toWider", 100, 100, 1, {0, 25, 100, 50}, {200, 100}, 1},
        {"atScale2Screen", 200, 100, 1, {50, 0, 100, 100}, {50, 50}, 2},
        // The cut of a scale-2 picture is taken in its pixels, so it covers the whole middle.
        {"scale2Picture", 400, 200, 2, {100, 0, 200, 200}, {50, 50}, 1},
    };
    // Each source is green only inside its cut, so green at both corners and the top middle shows
    // the right part was kept: 200x100 filled into 50x50 scales by 0.5 and trims 50 source pixels
    // from each side, keeping x 50 to 150.
    for (const auto& c : cases) {
        ScopedScreenScale screen(c.screenScale);
        auto result = QXCategories::resizeFitToSize(bandedImage(c.w, c.h, c.cut, c.scale), c.target);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->size(), c.target) << c.name;
        // The result takes scale 2 only on a scale-2 screen; a scale-2 source on a scale-1 screen
        // gives scale 1.
        EXPECT_EQ(result->scale(), c.screenScale == 2 ? 2 : 1) << c.name;
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {0, 0}, {result->pixelWidth() - 1, result->pixelHeight() - 1}, {result->pixelWidth() / 2, 0}}) {
            EXPECT_EQ(pixelAt(*result, x, y), (Pixel{0, 255, 0, 255})) << c.name << " " << x << "," << y;
        }
    }
    // A zero target dimension, or no image at all, gives null.
    EXPECT_EQ(QXCategories::resizeFitToSize(bandedImage(10, 10, {}), {0, 10}), nullptr);
    EXPECT_EQ(QXCategories::resizeFitToSize(nullptr, {10, 10}), nullptr);
}

TEST(ImageCategory, snapshotShowsAHiddenViewAtTheScreensScaleRule) {
    const struct {
        double screenScale;
        double imageScale;
    } cases[] = {{1, 1}, {2, 2}, {3, 1}};
    // imageScale is the snapshot scale expected for each screen scale: 1 and 2 carry over, while 3
    // gives 1.
    for (const auto& c : cases) {
        testsupport::VirtualMainLoop loop;
        ScopedScreenScale screen(c.screenScale);
        auto parent = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100});
        auto view = std::make_shared<ui::View>(ui::Rect{30, 40, 20, 10});
        parent->addSubview(view);
        view->setBackgroundColor(ui::Color::redColor());
        auto right = std::make_shared<ui::View>(ui::Rect{10, 0, 10, 10});
        right->setBackgroundColor(ui::Color::greenColor());
        view->addSubview(right);
        // The view is hidden before the snapshot; the checks below expect it drawn anyway and
        // still hidden afterwards.
        view->setHidden(true);

        auto image = QXCategories::imageFromView(*view);
        ASSERT_TRUE(image) << c.screenScale;
        EXPECT_TRUE(view->isHidden());
        EXPECT_EQ(image->scale(), c.imageScale);
        EXPECT_EQ(image->size(), (ui::Size{20, 10}));
        const int s = static_cast<int>(c.imageScale);
        EXPECT_EQ(pixelAt(*image, 1, 1), (Pixel{255, 0, 0, 255})) << c.screenScale;
        // The green subview covers x 10 to 20 of the 20x10 view, so point (15, 5) times the scale
        // falls inside it, e.g. pixel (30, 10) at scale 2.
        EXPECT_EQ(pixelAt(*image, 15 * s, 5 * s), (Pixel{0, 255, 0, 255})) << c.screenScale;

        // At its own size the snapshot is returned as it is; another size resizes it.
        auto same = QXCategories::imageFromView(*view, {20, 10});
        EXPECT_EQ(same->rgba(), image->rgba());
        auto square = QXCategories::imageFromView(*view, {5, 5});
        ASSERT_TRUE(square);
        EXPECT_EQ(square->size(), (ui::Size{5, 5}));
    }
}

TEST(ImageCategory, pngInBase64AndOnDiskCarriesThePixels) {
    auto image = ui::Image::imageWithPixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 128});
    const auto text = QXCategories::encodeToBase64String(*image);
    ASSERT_TRUE(text);
    // The text must be one unbroken line, with no CR or LF anywhere.
    EXPECT_EQ(text->find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(text->substr(0, 4), "iVBO");  // the PNG signature
    auto decoded = QXCategories::decodeBase64ToImage(*text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->rgba(), image->rgba());
    // An image without pixels encodes to no text.
    EXPECT_FALSE(QXCategories::encodeToBase64String(*ui::Image::emptyImage()));

    testsupport::TempDir dir;
    const auto path = (dir.path() / "shot.png").string();
    // No result is checked here; whether a file was written is read back from disk.
    QXCategories::saveAsPNGFile(*image, path);
    auto read = ui::Image::imageWithContentsOfFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rgba(), image->rgba());
    // Nothing is written for an image without pixels, or where the folder is missing.
    QXCategories::saveAsPNGFile(*ui::Image::emptyImage(), (dir.path() / "empty.png").string());
    QXCategories::saveAsPNGFile(*image, (dir.path() / "missing" / "shot.png").string());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

}  // namespace

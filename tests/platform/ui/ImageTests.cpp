#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/ui/Image.h"
#include "tests/support/TestSupport.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// A PNG of w x h pixels, all of one colour, encoded by our own test.
std::vector<std::uint8_t> png(int w, int h, std::uint32_t rgba) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) {
        for (int shift : {24, 16, 8, 0}) pixels.push_back(static_cast<std::uint8_t>(rgba >> shift));
    }
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func([](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }, &out, w, h, 4, pixels.data(), w * 4);
    return out;
}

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

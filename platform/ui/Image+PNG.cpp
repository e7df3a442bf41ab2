// PNG decoding through libpng, row by row into the reduced image.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/ui/ImageDecoders.h"
#include "platform/ui/ImageRows.h"

namespace ui {

namespace {

// Everything the read touches lives here, outside the function that libpng jumps back into on
// an error, so nothing there is left half-changed by the jump.
struct PngJob {
    PngJob(const std::vector<std::uint8_t>& bytes, Size fit) : data(bytes), fitPixels(fit) {}
    const std::vector<std::uint8_t>& data;
    Size fitPixels;
    std::size_t at = 0;
    std::optional<ImageRows> rows;
    std::vector<std::uint8_t> row;
    std::vector<std::uint8_t> whole;  // an interlaced image's picture, its rows come in passes
    std::vector<png_bytep> rowPointers;
};

void readBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (n > job->data.size() - job->at) png_error(png, "cut short");
    std::memcpy(out, job->data.data() + job->at, n);
    job->at += n;
}

void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore(png_structp, png_const_charp) {}

// 8-bit RGBA whatever the file holds: palettes and low depths expanded, 16 bits cut to 8, grey
// made colour, and an opaque alpha added where there is none.
void askForRgba8(png_structp png) {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
}

void readInterlaced(png_structp png, PngJob* job, int width, int height) {
    job->whole.resize(static_cast<std::size_t>(width) * height * 4);
    job->rowPointers.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) job->rowPointers[y] = &job->whole[static_cast<std::size_t>(y) * width * 4];
    png_read_image(png, job->rowPointers.data());
    for (int y = 0; y < height; ++y) job->rows->add(job->rowPointers[y]);
}

void readProgressively(png_structp png, PngJob* job, int width, int height) {
    job->row.resize(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        png_read_row(png, job->row.data(), nullptr);
        job->rows->add(job->row.data());
    }
}

// False when libpng gave up on the data, or the image is past the limit.
bool read(png_structp png, png_infop info, PngJob* job) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, job, readBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || std::uint64_t{width} * height > std::uint64_t(Image::kMaximumPixels)) return false;
    askForRgba8(png);
    const bool interlaced = png_set_interlace_handling(png) > 1;
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4) return false;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    job->rows.emplace(w, h, ImageRows::reductionFor(w, h, job->fitPixels));
    if (interlaced) readInterlaced(png, job, w, h);
    else readProgressively(png, job, w, h);
    return true;
}

}  // namespace

std::optional<DecodedImage> decodePNG(const std::vector<std::uint8_t>& data, Size fitPixels) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    PngJob job(data, fitPixels);
    const bool ok = info && read(png, info, &job);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) return std::nullopt;
    return job.rows->finish();
}

}  // namespace ui

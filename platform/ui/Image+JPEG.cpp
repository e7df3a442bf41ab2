// JPEG decoding through libjpeg-turbo: the library scales down by up to eight while it decodes,
// and the rows stream into the reduced image.
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>

#include "platform/ui/ImageDecoders.h"
#include "platform/ui/ImageRows.h"

namespace ui {

namespace {

// A progressive file may hold any number of scans, each a pass over the whole picture; no
// honest picture needs more (libjpeg-turbo's advice for data from outside).
constexpr int kMaximumScans = 100;
// A progressive file is decoded from all its coefficients at once, two bytes for each of every
// component's pixels: 50 MB for 4096 x 4096 in 4:2:0, 100 MB in 4:4:4. This takes any picture
// up to the pixel limit in the usual 4:2:0, and keeps the few decodes that run at once (one a
// worker) within a few hundred MB.
constexpr long kMaximumDecoderMemory = 64L << 20;

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Everything the read touches lives here, outside the function that an error jumps back into.
struct JpegJob {
    JpegJob(const std::vector<std::uint8_t>& bytes, Size fit) : data(bytes), fitPixels(fit) {}
    const std::vector<std::uint8_t>& data;
    Size fitPixels;
    jpeg_decompress_struct info{};
    JpegError error{};
    jpeg_progress_mgr progress{};
    std::optional<ImageRows> rows;
    std::vector<std::uint8_t> row;
};

[[noreturn]] void fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void ignore(j_common_ptr) {}

// Data that stops early only makes libjpeg warn: it makes up an end and fills the rest of the
// picture with grey. Such bytes are no whole image (a cut transfer, a file a crash left short),
// so that a cache takes them for the bad file they are.
void failWhereTheDataEnds(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) fail(info);
}

void limitScans(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->is_decompressor && info->input_scan_number > kMaximumScans) fail(common);
}

// Lets the library do what it can of the reduction, by 1/2, 1/4 or 1/8, while it decodes.
void scaleWhileDecoding(jpeg_decompress_struct& info, int factor) {
    info.scale_num = 1;
    info.scale_denom = factor >= 8 ? 8 : factor >= 4 ? 4 : factor >= 2 ? 2 : 1;
    jpeg_calc_output_dimensions(&info);
}

void readRows(JpegJob* job) {
    jpeg_decompress_struct& info = job->info;
    const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    job->rows.emplace(w, h, ImageRows::reductionFor(w, h, job->fitPixels));
    job->row.resize(static_cast<std::size_t>(w) * 4);
    JSAMPROW row = job->row.data();
    while (info.output_scanline < info.output_height) {
        if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
        job->rows->add(job->row.data());
    }
}

// False when libjpeg gave up on the data, or the image is past the limit.
bool read(JpegJob* job) {
    jpeg_decompress_struct& info = job->info;
    if (setjmp(job->error.jump)) return false;
    jpeg_create_decompress(&info);
    // Set after the create, which clears every field but the error manager.
    job->progress.progress_monitor = limitScans;
    info.progress = &job->progress;
    info.mem->max_memory_to_use = kMaximumDecoderMemory;
    jpeg_mem_src(&info, job->data.data(), static_cast<unsigned long>(job->data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    const std::uint64_t pixels = std::uint64_t{info.image_width} * info.image_height;
    if (pixels == 0 || pixels > std::uint64_t(Image::kMaximumPixels)) return false;
    const int width = static_cast<int>(info.image_width), height = static_cast<int>(info.image_height);
    scaleWhileDecoding(info, ImageRows::reductionFor(width, height, job->fitPixels));
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    readRows(job);
    jpeg_abort_decompress(&info);
    return true;
}

}  // namespace

std::optional<DecodedImage> decodeJPEG(const std::vector<std::uint8_t>& data, Size fitPixels) {
    JpegJob job(data, fitPixels);
    job.info.err = jpeg_std_error(&job.error.manager);
    job.error.manager.error_exit = fail;
    job.error.manager.output_message = ignore;
    job.error.manager.emit_message = failWhereTheDataEnds;
    const bool ok = read(&job);
    jpeg_destroy_decompress(&job.info);
    if (!ok) return std::nullopt;
    auto image = job.rows->finish();
    // The library's share of the reduction included.
    image.reduction *= job.info.scale_denom;
    return image;
}

}  // namespace ui

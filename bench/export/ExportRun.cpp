// One export or merge through the utility library, as a command, so a script can time it as a
// whole process beside the ffmpeg command that does the same work.
//   export_run make OUT.mp4 SECONDS WIDTH HEIGHT    a clip to export (keyframe every 2 s, B-frames)
//   export_run save SOURCE DIR PRESET               the whole asset into DIR
//   export_run merge PICTURES SOUND DST PRESET SECONDS
//                                                   pictures of one, sound of the other, [0, SECONDS]
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "QXUtility/QXUtility+Export.h"
#include "QXUtility/QXUtility+Merge.h"
#include "platform/av/AssetTrack.h"
#include "platform/foundation/RunLoop.h"
#include "tools/mediagen/TestMp4.h"

namespace {

constexpr ns::Nanos kBound = 3600 * ns::kNanosPerSecond;

std::string presetNamed(const std::string& shortName) { return "AVAssetExportPreset" + shortName; }

int make(const char* path, double seconds, int width, int height) {
    mediagen::TestMp4Options options;
    options.durationSeconds = seconds;
    options.width = width;
    options.height = height;
    options.keyframeSeconds = 2;
    options.bFrames = 2;
    std::string error;
    if (mediagen::writeTestMp4(path, options, &error)) return 0;
    std::fprintf(stderr, "export_run: %s\n", error.c_str());
    return 1;
}

// Runs the main loop until the export reports its end; the exit status says how it ended.
template <typename Start>
int run(Start start) {
    std::optional<bool> succeeded;
    std::string why;
    start([&](const std::string&) { succeeded = true; },
          [&](const std::optional<std::string>&, const std::optional<ns::Error>& error) {
              succeeded = false;
              if (error) why = error->localizedDescription.value_or("");
          });
    ns::RunLoop::main().runUntil([&] { return succeeded.has_value(); }, kBound);
    if (succeeded.value_or(false)) return 0;
    std::fprintf(stderr, "export_run: failed: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 6) return make(argv[2], std::atof(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (command == "save" && argc == 5) {
        return run([&](QXUtility::ExportSuccessBlock success, QXUtility::ExportFailureBlock failure) {
            QXUtility::saveAVAsset(ns::URL::fileURLWithPath(argv[2]), argv[3], presetNamed(argv[4]), ui::Size{}, true, {}, {},
                                   std::move(success), std::move(failure));
        });
    }
    if (command == "merge" && argc == 7) {
        const double seconds = std::atof(argv[6]);
        return run([&](QXUtility::ExportSuccessBlock success, QXUtility::ExportFailureBlock failure) {
            QXUtility::mergeAVAssetWithSrc1(
                QXUtility::QXMergeAssetCell::initWithUrl(ns::URL::fileURLWithPath(argv[2]), av::kMediaTypeVideo, {0, seconds}),
                QXUtility::QXMergeAssetCell::initWithUrl(ns::URL::fileURLWithPath(argv[3]), av::kMediaTypeAudio, {0, seconds}),
                argv[4], presetNamed(argv[5]), true, {}, {}, std::move(success), std::move(failure));
        });
    }
    std::fprintf(stderr,
                 "usage: export_run make OUT.mp4 SECONDS WIDTH HEIGHT\n"
                 "       export_run save SOURCE DIR PRESET\n"
                 "       export_run merge PICTURES SOUND DST PRESET SECONDS\n");
    return 2;
}

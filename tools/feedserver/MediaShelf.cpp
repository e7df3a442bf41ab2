#include "tools/feedserver/MediaShelf.h"

#include <system_error>

#include "tools/feedserver/Catalogue.h"
#include "tools/mediagen/TestMp4.h"

namespace feedserver {

bool MediaShelf::prepare(std::string* error) const {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        if (error) *error = "media directory: " + ec.message();
        return false;
    }
    for (int clip = 0; clip < Catalogue::kClipCount; ++clip) {
        for (bool hd : {false, true}) {
            const auto path = dir_ / Catalogue::clipName(clip, hd);
            if (std::filesystem::exists(path)) continue;
            mediagen::TestMp4Options options;
            options.durationSeconds = Catalogue::clipSeconds(clip);
            options.width = hd ? 640 : 320;
            options.height = hd ? 360 : 180;
            options.toneHz = 440.0 + 110.0 * clip;
            if (!mediagen::writeTestMp4(path, options, error)) return false;
        }
    }
    return true;
}

}  // namespace feedserver

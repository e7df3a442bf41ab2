#include <algorithm>

#include "platform/av/Asset.h"
#include "platform/av/FFmpegSupport.h"

namespace av {

namespace {

// The timescale that media times of a stream are counted in: its own, when it is a whole
// fraction that fits, else microseconds.
std::int32_t timescaleOf(AVRational tb) {
    return tb.num == 1 && tb.den > 0 ? tb.den : 1'000'000;
}

std::vector<MetadataItem> titleItems(const AVDictionary* tags) {
    std::vector<MetadataItem> items;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        // Containers name a language variant "title-eng"; the plain key has no language.
        const std::string key = entry->key;
        if (key == "title") {
            items.push_back({"title", entry->value, std::nullopt});
        } else if (key.rfind("title-", 0) == 0 && key.size() == 9) {
            items.push_back({"title", entry->value, key.substr(6)});
        }
    }
    // A title stored with its language also shows under the plain key: it is one entry.
    std::erase_if(items, [&](const MetadataItem& plain) {
        return !plain.language && std::any_of(items.begin(), items.end(), [&](const MetadataItem& other) {
            return other.language && other.stringValue == plain.stringValue;
        });
    });
    return items;
}

}  // namespace

Asset::Loaded Asset::probe(const ns::URL& url) {
    Loaded loaded{Time::invalid(), {}, {}};
    ffmpeg::FormatPtr format = ffmpeg::openInput(url, nullptr);
    if (!format) return loaded;
    std::int32_t timescale = 1'000'000;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        const bool video = type == AVMEDIA_TYPE_VIDEO;
        if (video) timescale = timescaleOf(stream->time_base);
        const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        const std::int64_t length = stream->duration == AV_NOPTS_VALUE ? 0 : stream->duration;
        const std::int32_t ts = timescaleOf(stream->time_base);
        const auto scale = [&](std::int64_t v) { return av_rescale_q(v, stream->time_base, AVRational{1, ts}); };
        loaded.tracks.push_back({url, static_cast<int>(i), video ? kMediaTypeVideo : kMediaTypeAudio,
                                 TimeRange::make(Time::make(scale(start), ts), Time::make(scale(length), ts))});
    }
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        loaded.duration = Time::make(av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, timescale}),
                                     timescale);
    } else {
        loaded.duration = Time::indefinite();
    }
    loaded.metadata = titleItems(format->metadata);
    return loaded;
}

}  // namespace av

#include <algorithm>

#include "platform/av/Asset.h"
#include "platform/av/MediaError.h"
#include "platform/av/ffmpeg/FFmpegSource.h"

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

Asset::Loaded Asset::probe(const ns::URL& url, std::shared_ptr<std::atomic<bool>> stop) {
    Loaded loaded{Time::invalid(), {}, {}, std::nullopt};
    std::string why;
    std::shared_ptr<ffmpeg::Source> source = ffmpeg::openSource(url, &why, std::move(stop));
    if (!source) {
        loaded.error = mediaError(kMediaErrorFileFormatNotRecognized, why);
        return loaded;
    }
    const AVFormatContext* format = source->format.get();
    // Some containers carry on past a failed read while they are opened: HLS takes a playlist
    // cut off by a stalled or broken connection for a live one, of no known length.
    if (format->pb && format->pb->error < 0) {
        loaded.error = mediaError(kMediaErrorFileFormatNotRecognized, "cannot read the media: " + ffmpeg::errorText(format->pb->error));
        return loaded;
    }
    std::int32_t timescale = 1'000'000;
    // A container without per-stream lengths (Matroska, MPEG-TS, HLS) still knows its own.
    const ns::Nanos containerEnd_ns = format->duration != AV_NOPTS_VALUE && format->duration > 0
                                          ? ffmpeg::toNanos(format->duration, AVRational{1, AV_TIME_BASE})
                                          : -1;
    // The tracks share the open source: the first reader that wants it need not open it again.
    auto opened = std::make_shared<OpenedSource>(source);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        const bool video = type == AVMEDIA_TYPE_VIDEO;
        if (video) timescale = timescaleOf(stream->time_base);
        const std::int32_t ts = timescaleOf(stream->time_base);
        const ns::Nanos start_ns =
            stream->start_time == AV_NOPTS_VALUE ? 0 : std::max<ns::Nanos>(ffmpeg::assetNanos(*source, stream->start_time, stream->time_base), 0);
        ns::Nanos length_ns = stream->duration == AV_NOPTS_VALUE || stream->duration <= 0
                                  ? -1
                                  : ffmpeg::toNanos(stream->duration, stream->time_base);
        if (length_ns < 0) length_ns = containerEnd_ns > start_ns ? containerEnd_ns - start_ns : 0;
        const auto scale = [&](ns::Nanos v) { return av_rescale_q(v, AVRational{1, 1'000'000'000}, AVRational{1, ts}); };
        loaded.tracks.push_back({url, static_cast<int>(i), video ? kMediaTypeVideo : kMediaTypeAudio,
                                 TimeRange::make(Time::make(scale(start_ns), ts), Time::make(scale(length_ns), ts)),
                                 avcodec_get_name(stream->codecpar->codec_id), opened});
    }
    if (containerEnd_ns > 0) {
        loaded.duration = Time::make(av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, timescale}),
                                     timescale);
    } else {
        loaded.duration = Time::indefinite();
    }
    loaded.metadata = titleItems(format->metadata);
    return loaded;
}

}  // namespace av

/*
 * Fills a VideoModel from a JSON object. Each pair goes to setValue, which stores keys found in
 * the static key table and sends the rest to setValueForUndefinedKey, where only "description" is
 * kept, in descriptionDe.
 */
#include "app/VideoModel.h"

#include "app/KeyTable.h"

const KeyTable<VideoModel>& VideoModel::keyTable() {
    // The properties by their JSON keys; "description" is not among them (see setValueForUndefinedKey).
    static const KeyTable<VideoModel> table = {
        {"cover", &VideoModel::cover_},
        {"descriptionDe", &VideoModel::descriptionDe_},
        {"length", &VideoModel::length_},
        {"m3u8_url", &VideoModel::m3u8_url_},
        {"m3u8Hd_url", &VideoModel::m3u8Hd_url_},
        {"mp4_url", &VideoModel::mp4_url_},
        {"mp4_Hd_url", &VideoModel::mp4_Hd_url_},
        {"playCount", &VideoModel::playCount_},
        {"playersize", &VideoModel::playersize_},
        {"ptime", &VideoModel::ptime_},
        {"replyBoard", &VideoModel::replyBoard_},
        {"replyCount", &VideoModel::replyCount_},
        {"replyid", &VideoModel::replyid_},
        {"title", &VideoModel::title_},
        {"vid", &VideoModel::vid_},
        {"videosource", &VideoModel::videosource_},
    };
    return table;
}

void VideoModel::setValuesForKeysWithDictionary(const nlohmann::json& dictionary) {
    // The lambda captures this, so the model must outlive the forEachPair call, which holds for a
    // synchronous walk over the object.
    KeyTable<VideoModel>::forEachPair(dictionary, [this](const nlohmann::json& v, std::string_view k) { setValue(v, k); });
}

void VideoModel::setValue(const nlohmann::json& value, std::string_view key) {
    if (!keyTable().set(*this, key, value)) setValueForUndefinedKey(value, key);
}

void VideoModel::setValueForUndefinedKey(const nlohmann::json& value, std::string_view key) {
    // A description that is neither text nor a number leaves descriptionDe absent. When both
    // "description" and "descriptionDe" arrive, whichever is handled last wins.
    if (key == "description") descriptionDe_ = KeyValueCoding::textValue(value);
}

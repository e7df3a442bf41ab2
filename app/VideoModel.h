/*
 * Declares the feed's video record, filled the same way as SidModel. A private key table maps JSON
 * keys to fields, and the public setters let code assign a field directly without the table.
 * length and playCount are integers starting at 0; every other field is optional text starting
 * absent. descriptionDe can be filled from two different JSON keys.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Only declared here, so KeyTable stays out of this header; the table is defined in
// VideoModel.cpp.
template <typename Record>
class KeyTable;

// One entry of the feed's video list. The screens read cover, title and mp4_url; the other
// properties hold the rest of the entry. Text properties keep "absent" (nullopt) and "" apart.
class VideoModel {
public:
    // Sets each property whose name is a key of the object (key-value coding); other keys go to
    // setValueForUndefinedKey. Anything but an object sets nothing.
    void setValuesForKeysWithDictionary(const nlohmann::json& dictionary);
    // A key that keyTable knows is stored in its field; otherwise the pair goes to
    // setValueForUndefinedKey.
    void setValue(const nlohmann::json& value, std::string_view key);
    // "description" fills descriptionDe; every other unknown key is dropped.
    void setValueForUndefinedKey(const nlohmann::json& value, std::string_view key);

    // The cover address that QZVideoCell loads into the card's image view at each layout.
    const std::optional<std::string>& cover() const { return cover_; }
    void setCover(std::optional<std::string> v) { cover_ = std::move(v); }
    const std::optional<std::string>& descriptionDe() const { return descriptionDe_; }
    void setDescriptionDe(std::optional<std::string> v) { descriptionDe_ = std::move(v); }
    // A 64-bit integer, unlike the text fields.
    std::int64_t length() const { return length_; }
    void setLength(std::int64_t v) { length_ = v; }
    const std::optional<std::string>& m3u8_url() const { return m3u8_url_; }
    void setM3u8_url(std::optional<std::string> v) { m3u8_url_ = std::move(v); }
    const std::optional<std::string>& m3u8Hd_url() const { return m3u8Hd_url_; }
    void setM3u8Hd_url(std::optional<std::string> v) { m3u8Hd_url_ = std::move(v); }
    // The address ViewController hands to the player on a play tap. An absent value reaches the
    // player as nullopt.
    const std::optional<std::string>& mp4_url() const { return mp4_url_; }
    void setMp4_url(std::optional<std::string> v) { mp4_url_ = std::move(v); }
    const std::optional<std::string>& mp4_Hd_url() const { return mp4_Hd_url_; }
    void setMp4_Hd_url(std::optional<std::string> v) { mp4_Hd_url_ = std::move(v); }
    std::int64_t playCount() const { return playCount_; }
    void setPlayCount(std::int64_t v) { playCount_ = v; }
    const std::optional<std::string>& playersize() const { return playersize_; }
    void setPlayersize(std::optional<std::string> v) { playersize_ = std::move(v); }
    const std::optional<std::string>& ptime() const { return ptime_; }
    void setPtime(std::optional<std::string> v) { ptime_ = std::move(v); }
    const std::optional<std::string>& replyBoard() const { return replyBoard_; }
    void setReplyBoard(std::optional<std::string> v) { replyBoard_ = std::move(v); }
    // Held as text while playCount is an integer, so code comparing or summing the two must
    // convert first.
    const std::optional<std::string>& replyCount() const { return replyCount_; }
    void setReplyCount(std::optional<std::string> v) { replyCount_ = std::move(v); }
    const std::optional<std::string>& replyid() const { return replyid_; }
    void setReplyid(std::optional<std::string> v) { replyid_ = std::move(v); }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> v) { title_ = std::move(v); }
    const std::optional<std::string>& vid() const { return vid_; }
    void setVid(std::optional<std::string> v) { vid_ = std::move(v); }
    const std::optional<std::string>& videosource() const { return videosource_; }
    void setVideosource(std::optional<std::string> v) { videosource_ = std::move(v); }

private:
    // One table shared by every VideoModel, built on its first call.
    static const KeyTable<VideoModel>& keyTable();

    std::optional<std::string> cover_;
    // Set either by the "descriptionDe" key through the table or by "description" through
    // setValueForUndefinedKey.
    std::optional<std::string> descriptionDe_;
    // Integer fields default to 0, so a key that never arrives reads the same as an explicit 0.
    std::int64_t length_ = 0;
    std::optional<std::string> m3u8_url_;
    std::optional<std::string> m3u8Hd_url_;
    std::optional<std::string> mp4_url_;
    std::optional<std::string> mp4_Hd_url_;
    std::int64_t playCount_ = 0;
    std::optional<std::string> playersize_;
    std::optional<std::string> ptime_;
    std::optional<std::string> replyBoard_;
    std::optional<std::string> replyCount_;
    std::optional<std::string> replyid_;
    std::optional<std::string> title_;
    std::optional<std::string> vid_;
    // Each optional text field stays nullopt until its key arrives or its setter is called.
    std::optional<std::string> videosource_;
};

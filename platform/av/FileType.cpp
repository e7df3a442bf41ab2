/*
 * A fixed table maps each type identifier to its file-name extension and FFmpeg muxer; lookups
 * scan it by exact string match, and allFileTypes lists the identifiers in table order.
 */
#include "platform/av/FileType.h"

#include <algorithm>

namespace av {

namespace {

struct FileTypeInfo {
    const char* type;
    const char* extension;
    const char* muxer;
};

// Some types share a muxer: m4v and m4a both use "ipod", and AIFC uses "aiff", so a muxer name
// does not identify one type.
constexpr FileTypeInfo kTypes[] = {
    {kFileTypeQuickTimeMovie, "mov", "mov"},   {kFileTypeMPEG4, "mp4", "mp4"},
    {kFileTypeAppleM4V, "m4v", "ipod"},        {kFileType3GPP, "3gp", "3gp"},
    {kFileType3GPP2, "3g2", "3g2"},            {kFileTypeAppleM4A, "m4a", "ipod"},
    {kFileTypeMPEGLayer3, "mp3", "mp3"},       {kFileTypeCoreAudioFormat, "caf", "caf"},
    {kFileTypeWAVE, "wav", "wav"},             {kFileTypeAIFF, "aiff", "aiff"},
    {kFileTypeAIFC, "aifc", "aiff"},           {kFileTypeAMR, "amr", "amr"},
    {kFileTypeSunAU, "au", "au"},              {kFileTypeAC3, "ac3", "ac3"},
};

const FileTypeInfo* find(const std::string& type) {
    // The match is exact and case-sensitive; an unknown type yields null, which both lookups turn
    // into nullopt.
    const auto it = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const FileTypeInfo& i) { return type == i.type; });
    return it == std::end(kTypes) ? nullptr : &*it;
}

}  // namespace

const std::vector<std::string>& allFileTypes() {
    // Built once on the first call and returned by reference, so every caller shares one vector
    // for the rest of the program.
    static const std::vector<std::string> types = [] {
        std::vector<std::string> all;
        for (const auto& info : kTypes) all.emplace_back(info.type);
        return all;
    }();
    return types;
}

std::optional<std::string> preferredFilenameExtension(const std::string& fileType) {
    const auto* info = find(fileType);
    return info ? std::optional<std::string>(info->extension) : std::nullopt;
}

std::optional<std::string> muxerForFileType(const std::string& fileType) {
    const auto* info = find(fileType);
    return info ? std::optional<std::string>(info->muxer) : std::nullopt;
}

}  // namespace av

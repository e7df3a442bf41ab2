#pragma once

#include <optional>
#include <string>
#include <vector>

namespace av {

// Output file types by the platform's type identifiers.
inline constexpr const char* kFileTypeQuickTimeMovie = "com.apple.quicktime-movie";
inline constexpr const char* kFileTypeMPEG4 = "public.mpeg-4";
inline constexpr const char* kFileTypeAppleM4V = "com.apple.m4v-video";
inline constexpr const char* kFileType3GPP = "public.3gpp";
inline constexpr const char* kFileType3GPP2 = "public.3gpp2";
inline constexpr const char* kFileTypeAppleM4A = "com.apple.m4a-audio";
inline constexpr const char* kFileTypeMPEGLayer3 = "public.mp3";
inline constexpr const char* kFileTypeCoreAudioFormat = "com.apple.coreaudio-format";
inline constexpr const char* kFileTypeWAVE = "com.microsoft.waveform-audio";
inline constexpr const char* kFileTypeAIFF = "public.aiff-audio";
inline constexpr const char* kFileTypeAIFC = "public.aifc-audio";
inline constexpr const char* kFileTypeAMR = "org.3gpp.adaptive-multi-rate-audio";
inline constexpr const char* kFileTypeSunAU = "public.au-audio";
inline constexpr const char* kFileTypeAC3 = "public.ac3-audio";

// Every type the layer knows, in a fixed order.
const std::vector<std::string>& allFileTypes();
// The file-name extension for a type ("mov" for a QuickTime movie); nothing for an unknown one.
std::optional<std::string> preferredFilenameExtension(const std::string& fileType);
// The FFmpeg muxer that writes the type; nothing for an unknown one.
std::optional<std::string> muxerForFileType(const std::string& fileType);

}  // namespace av

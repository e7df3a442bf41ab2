// A stand-in for the home-screen services framework, loaded at run time by the device tests.
// It answers only callers that pass the server port it handed out, and records what it was told.
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t kPort = 4242;

// Two pixels, red and blue, as a PNG.
constexpr unsigned char kIconPNG[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00,
    0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x42, 0xff, 0x01, 0x0f, 0xf9, 0x03,
    0xfd, 0x85, 0x11, 0x99, 0x76, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

char* copy(const char* s) {
    char* out = static_cast<char*>(std::malloc(std::strlen(s) + 1));
    std::strcpy(out, s);
    return out;
}

}  // namespace

extern "C" {

int SBStubInverted = -1;
int SBStubLaunchSuspended = -1;

std::uint32_t SBSSpringBoardServerPort() { return kPort; }

char** SBSCopyApplicationDisplayIdentifiers(std::uint32_t port, bool onlyActive, bool debuggable) {
    if (port != kPort || onlyActive || !debuggable) return nullptr;
    char** list = static_cast<char**>(std::malloc(3 * sizeof(char*)));
    list[0] = copy("com.example.first");
    list[1] = copy("com.example.second");
    list[2] = nullptr;
    return list;
}

void SBFrontmostApplicationDisplayIdentifier(std::uint32_t port, char* buffer) {
    if (port == kPort) std::strcpy(buffer, "com.example.front");
}

char* SBSCopyLocalizedApplicationNameForDisplayIdentifier(const char* identifier) {
    return std::strcmp(identifier, "com.example.first") == 0 ? copy("First") : nullptr;
}

unsigned char* SBSCopyIconImagePNGDataForDisplayIdentifier(const char* identifier, std::size_t* length) {
    if (std::strcmp(identifier, "com.example.first") != 0) return nullptr;
    auto* data = static_cast<unsigned char*>(std::malloc(sizeof(kIconPNG)));
    std::memcpy(data, kIconPNG, sizeof(kIconPNG));
    *length = sizeof(kIconPNG);
    return data;
}

// Launches only the first app; anything else fails with code 7.
int SBSLaunchApplicationWithIdentifier(const char* identifier, bool suspended) {
    SBStubLaunchSuspended = suspended;
    return std::strcmp(identifier, "com.example.first") == 0 ? 0 : 7;
}

const char* SBSApplicationLaunchingErrorString(int code) { return code == 7 ? "no such app (7)" : "unknown"; }

void SBSetDisplayColorsInverted(std::uint32_t port, bool inverted) {
    if (port == kPort) SBStubInverted = inverted;
}
}

/*
 * Reaches the home-screen services of a private framework loaded at run time. Every public call
 * builds a Services object: it loads the library and reads the server port through
 * openSpringBoardServicesToHandle, looks functions up by name, and unloads the library in its
 * destructor when the call returns. Texts and arrays handed out by the framework's Copy functions
 * are copied into C++ values and then released with free.
 */
#include <dlfcn.h>

#include <cstdlib>

#include "QXUtility/Categories/Device+QXUtility.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Settings.h"

// The private framework's functions in C terms: texts and arrays that a "Copy" function hands
// out are the caller's to free; an array of texts ends with a null entry.
namespace {

using ServerPortFn = std::uint32_t (*)();
using CopyIdentifiersFn = char** (*)(std::uint32_t port, bool onlyActive, bool debuggable);
using FrontmostFn = void (*)(std::uint32_t port, char* buffer);
using CopyNameFn = char* (*)(const char* identifier);
using CopyIconFn = unsigned char* (*)(const char* identifier, std::size_t* length);
using LaunchFn = int (*)(const char* identifier, bool suspended);
using LaunchErrorFn = const char* (*)(int code);
using InvertColorsFn = void (*)(std::uint32_t port, bool inverted);

// An absent setting and an empty one both fall back to the built-in path.
std::string frameworkPath() {
    auto path = ns::Settings::stringForKey("SPRINGBOARD_SERVICES_PATH");
    return path && !path->empty() ? *path : QXCategories::kSpringBoardServicesPath;
}

// Casts whatever dlsym finds to the requested signature; a missing symbol comes back as a null
// function pointer.
template <typename Fn>
Fn lookUp(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

// Opens the framework for one call and closes it again when the call is done.
class Services {
public:
    // When opening fails, open_ stays false and every lookup through function answers null.
    // Otherwise the handle and port stay valid until destruction.
    Services() { open_ = QXCategories::openSpringBoardServicesToHandle(&handle_, &port_); }
    ~Services() {
        if (open_) QXCategories::closeSpringBoardServicesWithHandle(handle_);
    }
    // Not copyable, because a copy would close the same handle a second time.
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    template <typename Fn>
    Fn function(const char* name) const {
        return open_ ? lookUp<Fn>(handle_, name) : nullptr;
    }
    std::uint32_t port() const { return port_; }

private:
    void* handle_ = nullptr;
    std::uint32_t port_ = 0;
    bool open_ = false;
};

}  // namespace

namespace QXCategories {

bool openSpringBoardServicesToHandle(void** handle, std::uint32_t* port) {
    if (handle) *handle = nullptr;
    if (port) *port = 0;
    // RTLD_LAZY resolves the framework's own symbols only when they are first used.
    void* library = dlopen(frameworkPath().c_str(), RTLD_LAZY);
    if (!library) return false;
    auto serverPort = lookUp<ServerPortFn>(library, "SBSSpringBoardServerPort");
    // A library without the port function is closed at once, so its handle does not leak.
    if (!serverPort) {
        dlclose(library);
        return false;
    }
    const std::uint32_t value = serverPort();
    if (port) *port = value;
    if (handle) {
        *handle = library;
    } else {
        dlclose(library);  // nobody could close it later
    }
    return true;
}

void closeSpringBoardServicesWithHandle(void* handle) {
    if (handle) dlclose(handle);
}

std::optional<std::vector<std::string>> runningAppIdentifiers() {
    Services services;
    auto copy = services.function<CopyIdentifiersFn>("SBSCopyApplicationDisplayIdentifiers");
    if (!copy) return std::nullopt;
    // The flags follow the parameter names of CopyIdentifiersFn: onlyActive is false and
    // debuggable is true.
    char** identifiers = copy(services.port(), false, true);
    if (!identifiers) return std::nullopt;
    std::vector<std::string> list;
    // Each text is copied before it is freed, and the null entry ends the walk. The array itself
    // is freed after its entries.
    for (char** it = identifiers; *it; ++it) {
        list.emplace_back(*it);
        std::free(*it);
    }
    std::free(identifiers);
    return list;
}

std::string frontMostAppIdentifier() {
    Services services;
    auto frontmost = services.function<FrontmostFn>("SBFrontmostApplicationDisplayIdentifier");
    if (!frontmost) return {};
    // The buffer is zero-filled so that a call that writes nothing gives the empty text. Forcing
    // its last byte to zero afterwards keeps the string construction inside the buffer.
    char buffer[256] = {};
    frontmost(services.port(), buffer);
    buffer[sizeof(buffer) - 1] = '\0';
    return buffer;
}

std::optional<std::string> appNameByIdentifier(const std::optional<std::string>& identifier) {
    Services services;
    auto copy = services.function<CopyNameFn>("SBSCopyLocalizedApplicationNameForDisplayIdentifier");
    // The framework is loaded and searched even when the identifier is absent, because the lookup
    // happens first.
    if (!copy || !identifier) return std::nullopt;
    char* name = copy(identifier->c_str());
    if (!name) return std::nullopt;
    std::string text(name);
    std::free(name);
    return text;
}

std::shared_ptr<ui::Image> appIconByIdentifier(const std::optional<std::string>& identifier) {
    Services services;
    auto copy = services.function<CopyIconFn>("SBSCopyIconImagePNGDataForDisplayIdentifier");
    if (!copy || !identifier) return nullptr;
    std::size_t length = 0;
    unsigned char* png = copy(identifier->c_str(), &length);
    if (!png) return nullptr;
    // Copies length bytes out of the framework's buffer before freeing it; ui::Image does the
    // decoding.
    std::vector<std::uint8_t> data(png, png + length);
    std::free(png);
    return ui::Image::imageWithData(data);
}

bool launchAppByIdentifier(const std::optional<std::string>& identifier, sdk::Log& log) {
    Services services;
    auto launch = services.function<LaunchFn>("SBSLaunchApplicationWithIdentifier");
    auto errorText = services.function<LaunchErrorFn>("SBSApplicationLaunchingErrorString");
    // Nothing was launched without the framework, so the answer is no.
    if (!launch || !identifier) return false;
    // false asks for a launch that is not suspended, and a returned 0 means success.
    const int code = launch(identifier->c_str(), false);
    if (code == 0) return true;
    if (errorText) {
        const char* text = errorText(code);
        // The framework's text for the code is formatted into the message, or nothing is when the
        // framework returns null.
        log.log(true, sdk::LogLevelAll, sdk::LogFlagInfo, 0, __FILE__, __func__, __LINE__, std::nullopt,
                ns::stringWithFormat("SB Error: %@", text ? std::optional<std::string>(text) : std::nullopt));
    }
    return false;
}

void setDisplayColorsInverted(bool inverted) {
    Services services;
    // Does nothing when the framework or the function is missing.
    if (auto invert = services.function<InvertColorsFn>("SBSetDisplayColorsInverted")) invert(services.port(), inverted);
}

}  // namespace QXCategories

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/logging/Log.h"
#include "platform/ui/Image.h"

// What the library asks of the device below the app: its running processes, and the
// home-screen services of the private framework, which every call loads and unloads again.
namespace QXCategories {

// "ProcessID" (decimal) and "ProcessName" (the kernel's command name).
using ProcessEntry = std::map<std::string, std::string>;
// The kernel's management-information call, as ns::ProcessTable::sysctl answers it.
using ProcessListCall = std::function<int(const int* name, unsigned nameLength, void* buffer, std::size_t* size)>;

// The running processes, last record first; nothing when the kernel gives no whole list.
std::optional<std::vector<ProcessEntry>> runningProcesses();
std::optional<std::vector<ProcessEntry>> runningProcesses(const ProcessListCall& sysctl);

// Where the framework lives; the SPRINGBOARD_SERVICES_PATH setting may point at a stand-in.
constexpr const char* kSpringBoardServicesPath =
    "/System/Library/PrivateFrameworks/SpringBoardServices.framework/SpringBoardServices";

// Loads the framework and asks its server port; false, with both outputs zero, when either is
// not available. A handle handed out is closed with closeSpringBoardServicesWithHandle.
bool openSpringBoardServicesToHandle(void** handle, std::uint32_t* port);
void closeSpringBoardServicesWithHandle(void* handle);

std::optional<std::vector<std::string>> runningAppIdentifiers();
// The empty text when the framework can't say.
std::string frontMostAppIdentifier();
std::optional<std::string> appNameByIdentifier(const std::optional<std::string>& identifier);
std::shared_ptr<ui::Image> appIconByIdentifier(const std::optional<std::string>& identifier);
// True only when the framework launched the app; a failed launch is logged with the
// framework's text for its code.
bool launchAppByIdentifier(const std::optional<std::string>& identifier, sdk::Log& log = sdk::Log::shared());
void setDisplayColorsInverted(bool inverted);

}  // namespace QXCategories

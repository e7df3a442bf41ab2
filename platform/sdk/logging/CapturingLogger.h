#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/sdk/logging/Logger.h"

namespace sdk {

// Keeps every message and its formatted line in memory, for tests.
class CapturingLogger final : public Logger {
public:
    std::vector<LogMessage> messages() const;
    std::vector<std::string> lines() const;
    void clear();

protected:
    void write(const LogMessage& message, const std::string& line) override;

private:
    mutable std::mutex mutex_;
    std::vector<LogMessage> messages_;
    std::vector<std::string> lines_;
};

}  // namespace sdk

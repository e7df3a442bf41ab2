/*
 * Records each delivered message and its formatted line under one mutex, so the two lists always
 * have equal length and the same index refers to the same message; readers get copies.
 */
#include "platform/sdk/logging/CapturingLogger.h"

namespace sdk {

std::vector<LogMessage> CapturingLogger::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> CapturingLogger::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void CapturingLogger::clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    lines_.clear();
}

void CapturingLogger::write(const LogMessage& message, const std::string& line) {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
    lines_.push_back(line);
}

}  // namespace sdk

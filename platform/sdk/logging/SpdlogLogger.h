#pragma once

#include <memory>

#include "platform/sdk/logging/Logger.h"

namespace spdlog {
class logger;
}

namespace sdk {

// Writes formatted lines through spdlog; spdlog adds nothing of its own to a line.
class SpdlogLogger final : public Logger {
public:
    // Standard error, when no spdlog logger is given.
    SpdlogLogger();
    explicit SpdlogLogger(std::shared_ptr<spdlog::logger> output);

    void flush() override;

protected:
    void write(const LogMessage& message, const std::string& line) override;

private:
    std::shared_ptr<spdlog::logger> output_;
};

}  // namespace sdk
